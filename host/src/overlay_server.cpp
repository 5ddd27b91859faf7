/*
 * Runs the loopback relay: a memory store, the page's files read from Qt resources, a request
 * handler over both, and an HTTP server over the handler, all built together in Parts. The
 * constructor binds and starts the server, then builds the origin from the port it bound. If any
 * step throws, it keeps the message instead and the origin stays empty, which is how callers tell
 * that it failed.
 */
#include "overlay_server.hpp"

#include <QFile>
#include <QFileInfo>
#include <exception>

#include "quillex_server/http_server.hpp"
#include "quillex_server/memory_store.hpp"
#include "quillex_server/request_handler.hpp"

namespace quillex::host {
namespace {

// The static site's files read from Qt resources; QFile decompresses them.
class ResourceAssets final : public server::AssetSource {
 public:
  explicit ResourceAssets(QString root) : root_(std::move(root)) {}

  // Joins root and path with a slash, so root R and path "index.html" read "R/index.html". A
  // missing entry, a folder or a file that cannot be opened all answer nullopt, and a hit answers
  // its whole content.
  std::optional<std::string> read(std::string_view path) const override {
    const QString resource =
        root_ + QLatin1Char('/') + QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    if (!QFileInfo(resource).isFile()) return std::nullopt;
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }

 private:
  QString root_;
};

}  // namespace

// Members are built in declaration order, which the constructor relies on: handler takes store and
// assets, and http takes handler, so each exists first. Destruction runs in reverse, removing http
// before what it uses.
struct OverlayServer::Parts {
  server::MemoryStore store;
  ResourceAssets assets;
  server::RequestHandler handler;
  server::HttpServer http;

  Parts(const QString& allowedOrigin, const QString& resourceRoot)
      : assets(resourceRoot), handler(store, &assets, options(allowedOrigin)), http(handler) {}

  static server::HandlerOptions options(const QString& allowedOrigin) {
    server::HandlerOptions options;
    options.allowedOrigins = {allowedOrigin.toStdString()};
    return options;
  }
};

OverlayServer::OverlayServer(const QString& allowedOrigin, const QString& resourceRoot, quint16 port) {
  try {
    auto parts = std::make_unique<Parts>(allowedOrigin, resourceRoot);
    // The origin is built from the port listen answers, not from the one asked for.
    const std::uint16_t bound = parts->http.listen("127.0.0.1", port, true);
    // One thread: a board and one overlay view send a few requests a second.
    parts->http.start(1);
    // parts_ is set only after listen and start have succeeded, so a failure leaves it null.
    parts_ = std::move(parts);
    origin_ = QStringLiteral("http://127.0.0.1:%1").arg(bound);
  } catch (const std::exception& failure) {
    error_ = QString::fromUtf8(failure.what());
  }
}

OverlayServer::~OverlayServer() = default;

QString OverlayServer::origin() const { return origin_; }

QString OverlayServer::error() const { return error_; }

}  // namespace quillex::host
