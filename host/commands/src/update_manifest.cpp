// The update manifest request: one HTTPS GET with a deadline for the whole
// exchange, caps on the head, the body as sent and the body decoded, and the
// error texts the page turns into its messages.
//
// It speaks HTTP/1.1 over its own TLS socket rather than through
// QNetworkAccessManager: Qt 6.4's client keeps a response head in memory
// whatever its size and inflates a compressed body before anyone may read
// it, so a hostile server could fill the memory before a cap here saw a byte.
#include "quillex_host/update_manifest.hpp"

#include <QNetworkProxy>
#include <QSslSocket>
#include <QTimer>
#include <memory>

#include "content_decoder.hpp"
#include "http_response_reader.hpp"

namespace quillex::host {
namespace {

const QString kReadFailedPrefix = QStringLiteral("读取更新信息失败：");
const QString kFormatErrorPrefix = QStringLiteral("更新信息格式错误：");

// Bytes taken from the socket at a time; the socket buffers no more than
// four of these ahead of us.
constexpr qsizetype kReadChunkBytes = 16 * 1024;

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QByteArray requestFor(const QUrl& url) {
  QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
  if (target.isEmpty()) target = "/";
  if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
  QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
  if (host.contains(':')) host = '[' + host + ']';  // an IPv6 address
  if (url.port() != -1 && url.port() != 443) host += ':' + QByteArray::number(url.port());
  // Always the server's current manifest, never a cached one; one request
  // per connection, so the end of the connection is never a surprise.
  return "GET " + target + " HTTP/1.1\r\nHost: " + host +
         "\r\nAccept: application/json\r\nAccept-Encoding: gzip, deflate\r\nCache-Control: no-cache\r\n"
         "User-Agent: Mozilla/5.0\r\nConnection: close\r\n\r\n";
}

// One request, from the call to its one answer. A child of the network
// manager: deleting the manager cancels it.
class ManifestFetch : public QObject {
 public:
  ManifestFetch(QNetworkAccessManager& network, ManifestCallback done, const ManifestFetchOptions& options)
      : QObject(&network), done_(std::move(done)), options_(options), proxy_(network.proxy()) {
    deadline_.setSingleShot(true);
    deadline_.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire a little early
    connect(&deadline_, &QTimer::timeout, this,
            [this] { failWith(QStringLiteral("Request timed out after %1 ms").arg(options_.deadline.count())); });
  }

  // The manager is being deleted, or the request has answered already.
  ~ManifestFetch() override { fail(QStringLiteral("NETWORK Operation canceled")); }

  void start(const QUrl& url) {
    deadline_.start(options_.deadline);
    // The manifest decides what the user downloads and runs: never over
    // plain HTTP. Answered from the event loop, like every other outcome.
    if (url.scheme() != QLatin1String("https")) {
      QTimer::singleShot(
          0, this, [this, url] { fail(QStringLiteral("NETWORK Protocol \"%1\" is not allowed").arg(url.scheme())); });
      return;
    }
    open(url);
  }

 private:
  void open(const QUrl& url) {
    dropConnection();
    url_ = url;
    reader_ = std::make_unique<HttpResponseReader>(kManifestMaxHeadBytes);
    decoder_.reset();
    counts_ = {};
    encodedBytes_ = 0;
    body_.clear();

    socket_ = new QSslSocket(this);
    socket_->setProxy(proxy_);
    socket_->setReadBufferSize(4 * kReadChunkBytes);
    if (options_.tls) socket_->setSslConfiguration(*options_.tls);
    connect(socket_, &QSslSocket::encrypted, this, [this] { socket_->write(requestFor(url_)); });
    connect(socket_, &QSslSocket::readyRead, this, [this] { readAvailable(); });
    connect(socket_, &QSslSocket::disconnected, this, [this] { readEnd(); });
    connect(socket_, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
      if (error == QAbstractSocket::RemoteHostClosedError) return;  // disconnected() follows
      if (error == QAbstractSocket::SslHandshakeFailedError) {
        return fail(QStringLiteral("NETWORK SSL handshake failed: ") + socket_->errorString());
      }
      failWith(socket_->errorString());
    });
    socket_->connectToHostEncrypted(url.host(), static_cast<quint16>(url.port(443)));
  }

  void readAvailable() {
    while (!finished_ && socket_ && socket_->bytesAvailable() > 0) {
      const QByteArray bytes = socket_->read(qMin(kReadChunkBytes, reader_->room()));
      if (bytes.isEmpty()) return;
      counts_.received += bytes.size();
      QByteArray encoded;
      reader_->read(bytes, encoded);
      take(encoded);
      if (options_.onRead) options_.onRead(counts_);
    }
  }

  void readEnd() {
    readAvailable();
    if (finished_ || !reader_) return;
    reader_->readEnd();
    take({});
  }

  // What the reader made of the latest bytes.
  void take(const QByteArray& encoded) {
    if (finished_) return;
    if (!decoder_ && reader_->hasHead() && !takeHead()) return;
    if (reader_->stage() == HttpResponseReader::Stage::Failed) return failWith(reader_->error());
    if (!decoder_) return;  // the head is still arriving
    takeBody(encoded);
    if (finished_ || reader_->stage() != HttpResponseReader::Stage::Done) return;
    if (!decoder_->complete()) return failWith(QStringLiteral("Compressed body ends early"));
    complete();
  }

  // False when this response is not the one to read: an error or a redirect.
  bool takeHead() {
    const HttpResponseHead& head = reader_->head();
    const QByteArray location = head.header("location");
    if (isRedirect(head.status) && !location.isEmpty()) {
      followRedirect(url_.resolved(QUrl::fromEncoded(location)));
      return false;
    }
    if (head.status >= 400) {
      fail(QStringLiteral("HTTP %1").arg(head.status));
      return false;
    }
    responded_ = true;
    const QByteArray encoding = head.header("content-encoding");
    const std::optional<ContentCoding> coding = contentCoding(encoding);
    if (!coding) {
      failWith(QStringLiteral("Unsupported content coding \"%1\"").arg(QString::fromLatin1(encoding)));
      return false;
    }
    decoder_ = std::make_unique<ContentDecoder>(*coding);
    return true;
  }

  // Qt's texts for the same failures, which the page has always seen.
  void followRedirect(const QUrl& next) {
    if (++redirects_ > kManifestMaxRedirects) return fail(QStringLiteral("NETWORK Too many redirects"));
    if (!next.isValid()) return fail(QStringLiteral("NETWORK Invalid redirect address"));
    if (next.scheme() != QLatin1String("https")) return fail(QStringLiteral("NETWORK Insecure redirect"));
    open(next);
  }

  void takeBody(QByteArray encoded) {
    encoded.truncate(kManifestMaxEncodedBytes - encodedBytes_);
    encodedBytes_ += encoded.size();
    if (!decoder_->decode(encoded, body_, kManifestMaxBytes)) return failWith(decoder_->error());
    counts_.body = body_.size();
    // Reading stops at either cap as if the body had ended there; a cut
    // document fails as a format error.
    if (body_.size() >= kManifestMaxBytes || encodedBytes_ >= kManifestMaxEncodedBytes) complete();
  }

  void complete() {
    const JsonParseResult parsed = parseJsonValue(body_);
    if (!parsed.error.isEmpty()) return fail(kFormatErrorPrefix + parsed.error);
    finish(parsed.value, QString());
  }

  // The client's description prefixed by what the user was waiting for:
  // before the response it is a connection problem, after it a read problem.
  void failWith(const QString& description) {
    fail((responded_ ? kReadFailedPrefix : QStringLiteral("NETWORK ")) + description);
  }

  void fail(const QString& error) { finish(QJsonValue(QJsonValue::Undefined), error); }

  // Every path ends here, which answers once and lets go of the connection.
  void finish(const QJsonValue& value, const QString& error) {
    if (finished_) return;
    finished_ = true;
    deadline_.stop();
    dropConnection();
    ManifestCallback done = std::move(done_);
    deleteLater();  // has no effect when the manager is deleting this already
    done(value, error);
  }

  void dropConnection() {
    if (!socket_) return;
    socket_->disconnect(this);
    socket_->abort();
    socket_->deleteLater();
    socket_ = nullptr;
  }

  ManifestCallback done_;
  ManifestFetchOptions options_;
  QNetworkProxy proxy_;
  QTimer deadline_;
  QUrl url_;
  int redirects_ = 0;
  QSslSocket* socket_ = nullptr;
  std::unique_ptr<HttpResponseReader> reader_;
  std::unique_ptr<ContentDecoder> decoder_;  // set once the response to read has its head
  qsizetype encodedBytes_ = 0;
  QByteArray body_;
  ManifestReadCounts counts_;
  bool responded_ = false;
  bool finished_ = false;
};

}  // namespace

void fetchUpdateManifest(QNetworkAccessManager& network, const QUrl& url, ManifestCallback done,
                         const ManifestFetchOptions& options) {
  (new ManifestFetch(network, std::move(done), options))->start(url);
}

void fetchUpdateManifest(QNetworkAccessManager& network, const QUrl& url, ManifestCallback done) {
  fetchUpdateManifest(network, url, std::move(done), ManifestFetchOptions{});
}

}  // namespace quillex::host
