// The update manifest request: one HTTPS GET with a deadline for the whole
// exchange, a cap on the bytes read and the error texts the page turns into
// its messages.
#include "quillex_host/update_manifest.hpp"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace quillex::host {
namespace {

const QString kReadFailedPrefix = QStringLiteral("读取更新信息失败：");
const QString kFormatErrorPrefix = QStringLiteral("更新信息格式错误：");

// Everything one request needs after the call returns. Every path ends in
// finish(), which answers once and lets go of the reply.
struct ManifestRequest {
  ManifestCallback done;
  QPointer<QNetworkReply> reply;
  QTimer* deadline = nullptr;  // owned by the reply
  std::chrono::milliseconds deadlineLength{};
  QByteArray body;
  bool responded = false;  // the final response's status line has arrived
  bool finished = false;
  bool abortOnFinish = true;

  void finish(const QJsonValue& value, const QString& error) {
    if (finished) return;
    finished = true;
    ManifestCallback callback = std::move(done);
    if (QNetworkReply* current = reply.data()) {
      reply.clear();
      deadline->stop();
      if (abortOnFinish) current->abort();  // emits finished(), which now returns at once
      current->deleteLater();
    }
    callback(value, error);
  }

  void fail(const QString& error) { finish(QJsonValue(QJsonValue::Undefined), error); }

  // The client's description prefixed by what the user was waiting for:
  // before any response it is a connection problem, after one a read problem.
  void failWith(const QString& description) {
    fail((responded ? kReadFailedPrefix : QStringLiteral("NETWORK ")) + description);
  }

  void onMetaData() {
    if (finished || !reply) return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isRedirect(status.toInt())) return;
    if (status.toInt() >= 400) return failWithStatus(status.toInt());
    responded = true;
  }

  // Qt records an error status as the reply's error on its own, sometimes
  // only after the body; aborting as well would make it report two errors.
  // Deleting the reply ends the transfer all the same.
  void failWithStatus(int status) {
    abortOnFinish = false;
    fail(QStringLiteral("HTTP %1").arg(status));
  }

  // A redirect is not the answer yet: Qt follows it, or fails the request
  // when it may not, which is a connection problem for the user.
  bool isRedirect(int status) const { return status >= 300 && status < 400 && reply->hasRawHeader("Location"); }

  void onReadyRead() {
    if (finished || !reply || !responded) return;
    body += reply->read(kManifestMaxBytes - body.size());
    // Whatever follows the cap is not read at all: the manifest ends here,
    // and a cut document fails as a format error.
    if (body.size() >= kManifestMaxBytes) complete();
  }

  void onFinished() {
    if (finished || !reply) return;
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::TooManyRedirectsError || error == QNetworkReply::InsecureRedirectError) {
      return fail(QStringLiteral("NETWORK ") + reply->errorString());
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() >= 400) return failWithStatus(status.toInt());
    if (error != QNetworkReply::NoError) return failWith(reply->errorString());
    if (!responded) onMetaData();
    if (finished) return;
    responded = true;
    onReadyRead();
    complete();
  }

  void onDeadline() { failWith(QStringLiteral("Request timed out after %1 ms").arg(deadlineLength.count())); }

  void complete() {
    const JsonParseResult parsed = parseJsonValue(body);
    if (!parsed.error.isEmpty()) return fail(kFormatErrorPrefix + parsed.error);
    finish(parsed.value, QString());
  }
};

}  // namespace

void fetchUpdateManifest(QNetworkAccessManager& network, const QUrl& url, ManifestCallback done,
                         const ManifestFetchOptions& options) {
  auto request = std::make_shared<ManifestRequest>();
  request->done = std::move(done);
  request->deadlineLength = options.deadline;

  // The manifest decides what the user downloads and runs: never over plain
  // HTTP, and (through the redirect policy) never redirected to it.
  if (url.scheme() != QLatin1String("https")) {
    // Answered from the event loop like every other outcome; without a
    // context object so that it is delivered even if network goes first.
    QTimer::singleShot(0, [request, url] {
      request->fail(QStringLiteral("NETWORK Protocol \"%1\" is not allowed").arg(url.scheme()));
    });
    return;
  }

  QNetworkRequest get(url);
  get.setRawHeader("Accept", "application/json");
  get.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  get.setMaximumRedirectsAllowed(kManifestMaxRedirects);
  // Always the server's current manifest, never a cached one.
  get.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  get.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  if (options.tls) get.setSslConfiguration(*options.tls);

  QNetworkReply* reply = network.get(get);
  request->reply = reply;
  // Bounds what Qt buffers ahead of us when a server sends far more than
  // the manifest may hold.
  reply->setReadBufferSize(kManifestMaxBytes);
  request->deadline = new QTimer(reply);
  request->deadline->setSingleShot(true);
  request->deadline->setTimerType(Qt::PreciseTimer);  // a coarse timer may fire a little early
  QObject::connect(request->deadline, &QTimer::timeout, reply, [request] { request->onDeadline(); });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [request] { request->onMetaData(); });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [request] { request->onReadyRead(); });
  QObject::connect(reply, &QNetworkReply::finished, reply, [request] { request->onFinished(); });
  // Deleting the manager deletes its replies; the caller still gets its one
  // answer.
  QObject::connect(reply, &QObject::destroyed, [request] {
    request->reply.clear();
    request->fail(QStringLiteral("NETWORK Operation canceled"));
  });
  request->deadline->start(options.deadline);
}

void fetchUpdateManifest(QNetworkAccessManager& network, const QUrl& url, ManifestCallback done) {
  fetchUpdateManifest(network, url, std::move(done), ManifestFetchOptions{});
}

}  // namespace quillex::host
