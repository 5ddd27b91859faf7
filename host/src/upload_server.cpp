/*
 * Runs the loopback upload endpoint on its own thread, started lazily by the first beginWrite.
 * UploadListener accepts connections, answers a 503 to any beyond maxConnections, and attaches an
 * UploadConnection to each of the others. UploadServer listens on an ephemeral port and issues a
 * ticket, then builds the one-time address from the port and the ticket id.
 */
#include "upload_server.hpp"

#include <QTcpServer>
#include <QTcpSocket>

#include "upload_connection.hpp"

namespace quillex::host {

// Lives on the endpoint's own thread, so disk writes never stall the window.
class UploadListener : public QTcpServer {
 public:
  UploadListener(std::shared_ptr<WriteTickets> tickets, QByteArray origin, UploadLimits limits)
      : tickets_(std::move(tickets)), origin_(std::move(origin)), limits_(limits) {
    // Drains every pending socket per signal; each socket, refused ones included, deletes itself
    // once disconnected.
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // With maxConnections 16, a 17th concurrent socket gets the 503 and is never counted.
        if (open_ >= limits_.maxConnections) {
          refuse(socket);
          continue;
        }
        ++open_;
        // The socket's destruction also takes its child UploadConnection, so open_ tracks live
        // connections.
        connect(socket, &QObject::destroyed, this, [this] { --open_; });
        new UploadConnection(socket, tickets_, origin_, limits_.headDeadline);
      }
    });
  }

 private:
  // Content-Length 21 is the body text including its trailing newline.
  static void refuse(QTcpSocket* socket) {
    socket->write(
        "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Type: text/plain; charset=utf-8\r\n"
        "Content-Length: 21\r\n\r\ntoo many connections\n");
    socket->disconnectFromHost();
  }

  std::shared_ptr<WriteTickets> tickets_;
  QByteArray origin_;
  UploadLimits limits_;
  int open_ = 0;
};

UploadServer::UploadServer(QString allowedOrigin, UploadLimits limits, QObject* parent)
    : QObject(parent), origin_(std::move(allowedOrigin)), limits_(limits), tickets_(std::make_shared<WriteTickets>()) {
  thread_.setObjectName(QStringLiteral("quillex-uploads"));
}

// quit stops the thread's loop, and its finished signal schedules the listener's deletion there;
// wait blocks until the thread has ended.
UploadServer::~UploadServer() {
  thread_.quit();
  thread_.wait();
}

bool UploadServer::start(QString* error) {
  // Later calls repeat the first outcome: a failed listen leaves port_ at 0 and is not retried,
  // because listener_ stays set.
  if (listener_) {
    if (port_ == 0 && error) *error = QStringLiteral("the file endpoint is not available");
    return port_ != 0;
  }
  listener_ = new UploadListener(tickets_, origin_.toUtf8(), limits_);
  listener_->moveToThread(&thread_);
  // Deleting the listener on the endpoint's thread also drops unfinished
  // uploads, whose temporary files are then removed.
  connect(&thread_, &QThread::finished, listener_, &QObject::deleteLater);
  thread_.start();
  QString failure;
  // Runs listen on the endpoint thread and blocks until it returns, so port_ and failure are set
  // before they are read below.
  QMetaObject::invokeMethod(
      listener_,
      [this, &failure] {
        if (listener_->listen(QHostAddress::LocalHost, 0)) {
          port_ = listener_->serverPort();
        } else {
          failure = listener_->errorString();
        }
      },
      Qt::BlockingQueuedConnection);
  if (port_ == 0 && error) *error = QStringLiteral("the file endpoint cannot listen: %1").arg(failure);
  return port_ != 0;
}

QUrl UploadServer::beginWrite(const WriteTicket& ticket, QString* error) {
  if (!start(error)) return {};
  // The ticket id becomes the path segment after "/upload/", which the connection later takes
  // back.
  const QByteArray id = tickets_->issue(ticket);
  return QUrl(QStringLiteral("http://127.0.0.1:%1/upload/%2").arg(port_).arg(QString::fromLatin1(id)));
}

}  // namespace quillex::host
