// One request to the loopback file endpoint: a CORS preflight, or a PUT of a
// file's bytes against a write ticket.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

#include "http_head.hpp"
#include "staged_file.hpp"
#include "write_tickets.hpp"

class QTcpSocket;

namespace quillex::host {

class UploadConnection : public QObject {
  Q_OBJECT
 public:
  // Becomes a child of the socket and goes with it. The whole request head
  // must arrive within headDeadline of now.
  UploadConnection(QTcpSocket* socket, std::shared_ptr<WriteTickets> tickets, QByteArray allowedOrigin,
                   std::chrono::milliseconds headDeadline);

 private:
  enum class Stage { Head, Body, Done };

  void readHead();
  void handle(const HttpHead& head);
  void beginBody(const HttpHead& head);
  void readBody();
  void finishBody();
  void respond(int status, const QByteArray& body);
  QString writeFailure() const;

  QTcpSocket* socket_;
  std::shared_ptr<WriteTickets> tickets_;
  QByteArray allowedOrigin_;
  bool originAllowed_ = false;
  Stage stage_ = Stage::Head;
  QByteArray head_;
  std::function<void(const QString&)> written_;
  std::unique_ptr<StagedFile> file_;
  qint64 remaining_ = 0;
  qint64 length_ = 0;  // the whole body's size
  // The first failure while writing. The rest of the body is still read (and
  // dropped) so that the page receives this text instead of a reset.
  QString error_;
  // Re-armed by every read: while the page streams a long body, only silence
  // ends the connection.
  QTimer idle_;
  // Not re-armed: a client sending one byte now and then cannot hold the
  // connection before it has shown a write ticket.
  QTimer headDeadline_;
};

}  // namespace quillex::host
