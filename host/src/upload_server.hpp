// The loopback endpoint that takes large files from the page. A recording of
// hundreds of MB cannot travel as one JSON message through the web channel;
// instead the page PUTs the blob to http://127.0.0.1:<port>/upload/<ticket>,
// Chromium streams it from its blob store, and the endpoint writes it straight
// to a temporary file beside the target that replaces the target only once
// every byte is on disk.
#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <memory>

#include "write_tickets.hpp"

namespace quillex::host {

class UploadListener;

// What one local program may hold of the endpoint: any of them can reach the
// port, and only a request with a write ticket earns more.
struct UploadLimits {
  // From accepting a connection to the end of its request head, however
  // slowly the bytes come.
  std::chrono::milliseconds headDeadline{10'000};
  // Connections open at once; one more is answered 503 and closed.
  int maxConnections = 16;
};

class UploadServer : public QObject {
  Q_OBJECT
 public:
  // allowedOrigin: the only Origin whose requests are served (CORS included).
  explicit UploadServer(QString allowedOrigin, UploadLimits limits = {}, QObject* parent = nullptr);
  ~UploadServer() override;

  // The one-time address for writing `path`; starts the endpoint on first
  // use. On failure answers an empty URL and sets *error.
  QUrl beginWrite(const WriteTicket& ticket, QString* error);

 private:
  bool start(QString* error);

  QString origin_;
  UploadLimits limits_;
  std::shared_ptr<WriteTickets> tickets_;
  QThread thread_;
  UploadListener* listener_ = nullptr;
  quint16 port_ = 0;
};

}  // namespace quillex::host
