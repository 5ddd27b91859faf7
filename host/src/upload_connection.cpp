#include "upload_connection.hpp"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTcpSocket>

namespace quillex::host {
namespace {

constexpr qint64 kChunkBytes = 1 << 20;
// Bounds what the socket buffers ahead of the disk; TCP flow control holds
// the sender back beyond it.
constexpr qint64 kSocketBufferBytes = 4 << 20;
constexpr int kIdleMilliseconds = 30'000;

QByteArray reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 411:
      return "Length Required";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    default:
      return "Error";
  }
}

}  // namespace

UploadConnection::UploadConnection(QTcpSocket* socket, std::shared_ptr<WriteTickets> tickets, QByteArray allowedOrigin,
                                   std::chrono::milliseconds headDeadline)
    : QObject(socket), socket_(socket), tickets_(std::move(tickets)), allowedOrigin_(std::move(allowedOrigin)) {
  socket_->setReadBufferSize(kSocketBufferBytes);
  idle_.setSingleShot(true);
  idle_.setInterval(kIdleMilliseconds);
  connect(&idle_, &QTimer::timeout, socket_, &QTcpSocket::abort);
  headDeadline_.setSingleShot(true);
  connect(&headDeadline_, &QTimer::timeout, this, [this] {
    if (stage_ != Stage::Head) return;
    socket_->readAll();  // closing with unread bytes would reset the connection before the client reads why
    respond(408, "request head not received in time");
  });
  connect(socket_, &QTcpSocket::readyRead, this, [this] {
    idle_.start();
    if (stage_ == Stage::Head) readHead();
    if (stage_ == Stage::Body) readBody();
  });
  idle_.start();
  headDeadline_.start(headDeadline);
}

void UploadConnection::readHead() {
  head_ += socket_->read(kMaxHeadBytes + 1 - head_.size());
  const qsizetype end = headEnd(head_);
  if (end < 0) {
    if (head_.size() > kMaxHeadBytes) respond(431, "request head too large");
    return;
  }
  headDeadline_.stop();
  const std::optional<HttpHead> head = parseHttpHead(head_.left(end));
  const QByteArray early = head_.mid(end);
  head_.clear();
  if (!head) return respond(400, "malformed request");
  handle(*head);
  // Body bytes that arrived together with the head come first.
  if (stage_ == Stage::Body && !early.isEmpty()) {
    // The socket still holds the rest; write what was read with the head.
    const qint64 take = qMin<qint64>(early.size(), remaining_);
    if (file_ && error_.isEmpty() && file_->write(early.constData(), take) != take) error_ = writeFailure();
    remaining_ -= take;
    if (remaining_ == 0) finishBody();
  }
}

void UploadConnection::handle(const HttpHead& head) {
  originAllowed_ = head.header("origin") == allowedOrigin_;
  if (head.method == "OPTIONS") {
    // CORS preflight of the page's PUT.
    return originAllowed_ ? respond(204, {}) : respond(403, "origin not allowed");
  }
  if (head.method != "PUT") return respond(405, "only PUT is accepted");
  if (!originAllowed_) return respond(403, "origin not allowed");
  beginBody(head);
}

void UploadConnection::beginBody(const HttpHead& head) {
  if (!head.target.startsWith("/upload/")) return respond(404, "unknown address");
  const std::optional<WriteTicket> ticket = tickets_->take(head.target.mid(8));
  if (!ticket) return respond(403, "unknown or expired write ticket");
  if (!head.header("transfer-encoding").isEmpty()) return respond(501, "chunked bodies are not accepted");
  // Two lengths leave it to chance which one decides where the body ends.
  if (head.headerCount("content-length") > 1) return respond(400, "more than one Content-Length");
  const std::optional<qint64> length = parseContentLength(head.header("content-length"));
  if (!length) return respond(411, "a Content-Length is required");
  if (ticket->size >= 0 && ticket->size != *length) return respond(400, "the body does not have the announced size");

  // The bytes go to a temporary file in the target's folder and replace the
  // target only at commit: a failed or interrupted write leaves any existing
  // file untouched.
  length_ = *length;
  written_ = ticket->written;
  file_ = std::make_unique<StagedFile>(ticket->path, ticket->journal);
  if (!file_->open()) {
    error_ = writeFailure();
    file_.reset();
  }
  remaining_ = *length;
  stage_ = Stage::Body;
  if (remaining_ == 0) finishBody();
}

void UploadConnection::readBody() {
  while (remaining_ > 0 && socket_->bytesAvailable() > 0) {
    const QByteArray chunk = socket_->read(qMin(remaining_, kChunkBytes));
    if (chunk.isEmpty()) break;
    remaining_ -= chunk.size();
    if (file_ && error_.isEmpty() && file_->write(chunk) != chunk.size()) error_ = writeFailure();
  }
  if (remaining_ == 0) finishBody();
}

void UploadConnection::finishBody() {
  if (stage_ != Stage::Body) return;
  if (file_ && error_.isEmpty() && !file_->commit()) error_ = writeFailure();
  const QString target = file_ ? file_->target() : QString();
  file_.reset();  // drops the staged bytes unless they were committed
  if (error_.isEmpty() && written_) written_(target);
  error_.isEmpty() ? respond(204, {}) : respond(500, error_.toUtf8());
}

// What the user reads when the bytes could not be written. A full disk is
// named as such: the system's own words for it are terse and in English.
QString UploadConnection::writeFailure() const {
  const QString path = QDir::toNativeSeparators(file_->target());
  const QStorageInfo storage(QFileInfo(file_->target()).absolutePath());
  if (storage.isValid() && storage.bytesAvailable() < qMax<qint64>(length_, 1)) {
    return QStringLiteral("磁盘空间不足，文件未保存：%1").arg(path);
  }
  return QStringLiteral("无法写入 %1：%2").arg(path, file_->errorString());
}

void UploadConnection::respond(int status, const QByteArray& body) {
  stage_ = Stage::Done;
  idle_.stop();
  headDeadline_.stop();
  QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
  if (originAllowed_) {
    response += "Access-Control-Allow-Origin: " + allowedOrigin_ + "\r\n";
    response += "Access-Control-Allow-Methods: PUT\r\n";
    response += "Access-Control-Allow-Headers: content-type\r\n";
    // Chromium asks before a secure page reaches a loopback address.
    response += "Access-Control-Allow-Private-Network: true\r\n";
    response += "Access-Control-Max-Age: 600\r\n";
  }
  response += "Vary: Origin\r\nCache-Control: no-store\r\nConnection: close\r\n";
  response += "Content-Type: text/plain; charset=utf-8\r\n";
  response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
  socket_->write(response);
  socket_->disconnectFromHost();
}

}  // namespace quillex::host
