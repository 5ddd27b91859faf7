#include "upload_server.hpp"

#include <QTcpServer>
#include <QTcpSocket>

#include "upload_connection.hpp"

namespace quillex::host {

// Lives on the endpoint's own thread, so disk writes never stall the window.
class UploadListener : public QTcpServer {
 public:
  UploadListener(std::shared_ptr<WriteTickets> tickets, QByteArray origin)
      : tickets_(std::move(tickets)), origin_(std::move(origin)) {
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        new UploadConnection(socket, tickets_, origin_);
      }
    });
  }

 private:
  std::shared_ptr<WriteTickets> tickets_;
  QByteArray origin_;
};

UploadServer::UploadServer(QString allowedOrigin, QObject* parent)
    : QObject(parent), origin_(std::move(allowedOrigin)), tickets_(std::make_shared<WriteTickets>()) {
  thread_.setObjectName(QStringLiteral("quillex-uploads"));
}

UploadServer::~UploadServer() {
  thread_.quit();
  thread_.wait();
}

bool UploadServer::start(QString* error) {
  if (listener_) {
    if (port_ == 0 && error) *error = QStringLiteral("the file endpoint is not available");
    return port_ != 0;
  }
  listener_ = new UploadListener(tickets_, origin_.toUtf8());
  listener_->moveToThread(&thread_);
  // Deleting the listener on the endpoint's thread also drops unfinished
  // uploads, whose temporary files are then removed.
  connect(&thread_, &QThread::finished, listener_, &QObject::deleteLater);
  thread_.start();
  QString failure;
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
  const QByteArray id = tickets_->issue(ticket);
  return QUrl(QStringLiteral("http://127.0.0.1:%1/upload/%2").arg(port_).arg(QString::fromLatin1(id)));
}

}  // namespace quillex::host
