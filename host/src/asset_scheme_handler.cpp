#include "asset_scheme_handler.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "asset_origin.hpp"
#include "content_security_policy.hpp"
#include "mime_types.hpp"

namespace quillex::host {

void registerAssetScheme() {
  QWebEngineUrlScheme scheme(kAssetScheme);
  // Host syntax gives the page a real origin (location.hostname is the asset
  // host); SecureScheme makes it a secure context, which IndexedDB with blobs,
  // MediaRecorder and WebRTC require; CorsEnabled lets module scripts, module
  // workers and fetch() load from it.
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

QString resourcePathForRequest(const QString& urlPath) {
  QString path = urlPath.isEmpty() || urlPath == QLatin1String("/") ? QStringLiteral("/index.html") : urlPath;
  if (!path.startsWith(QLatin1Char('/')) || path.contains(QLatin1String("/../")) ||
      path.endsWith(QLatin1String("/.."))) {
    return {};
  }
  const QString resource = QStringLiteral(":/ui") + QDir::cleanPath(path);
  return QFileInfo(resource).isFile() ? resource : QString();
}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (!isAssetOrigin(url)) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const QByteArray method = job->requestMethod();
  if (method != "GET" && method != "HEAD") {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const QString resource = resourcePathForRequest(url.path(QUrl::FullyDecoded));
  if (resource.isEmpty()) {
    // The web engine of Qt 6.4 cannot answer with a status code; "not found"
    // reaches the page as a failed load, the equivalent of a 404.
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The job owns the file: it is read while the engine streams the answer.
  auto* file = new QFile(resource, job);
  if (!file->open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
  // The page's policy as a header as well (the web engine before Qt 6.6 can
  // send no headers; the meta element in the page then stands alone).
  if (resource.endsWith(QLatin1String(".html"))) {
    static const QByteArray policy = [] {
      QFile page(QStringLiteral(":/ui/index.html"));
      return page.open(QIODevice::ReadOnly) ? contentSecurityPolicyOf(page.readAll()) : QByteArray();
    }();
    if (!policy.isEmpty()) {
      job->setAdditionalResponseHeaders({{QByteArrayLiteral("Content-Security-Policy"), policy}});
    }
  }
#endif
  job->reply(mimeTypeForPath(resource), file);
}

}  // namespace quillex::host
