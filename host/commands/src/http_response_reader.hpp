// Reads one HTTP/1.1 response as its bytes arrive: the status line and
// headers, then the body in its framing (a Content-Length, chunks, or
// everything up to the end of the connection). Everything that is not body
// (the head, chunk lines and trailers) shares one limit, and the reader never
// takes more than one byte past it, so a server cannot make it hold a head of
// any size.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

namespace quillex::host {

struct HttpResponseHead {
  int status = 0;
  QList<QPair<QByteArray, QByteArray>> headers;  // names in lower case, in the order received

  // The values of every header of that (lower-case) name, joined by ", ".
  QByteArray header(QByteArrayView name) const;
};

class HttpResponseReader {
 public:
  enum class Stage { Head, Body, Done, Failed };

  explicit HttpResponseReader(qsizetype maxFramingBytes);

  // The most bytes read() takes now: while a line is being read, the rest of
  // the limit and one more, which tells a line too long.
  qsizetype room() const;

  // Takes bytes from the connection, at most room(); the body's bytes,
  // framing removed, are appended to body. An interim (1xx) response is
  // read and skipped.
  void read(QByteArrayView bytes, QByteArray& body);

  // The connection ended: that completes a body that runs to the end of the
  // connection and cuts short anything else.
  void readEnd();

  Stage stage() const { return stage_; }
  // Whether the final response's head is complete; it may still fail for
  // its framing, and its status may matter more than that.
  bool hasHead() const { return hasHead_; }
  const HttpResponseHead& head() const { return head_; }
  const QString& error() const { return error_; }

 private:
  enum class Part { StatusLine, HeaderLine, Length, ChunkSize, ChunkData, ChunkEnd, Trailer, UntilEnd, None };

  bool readsLines() const;
  void takeLine(QByteArray line);
  void takeStatusLine(const QByteArray& line);
  void takeHeaderLine(const QByteArray& line);
  void endHead();
  void takeChunkSize(const QByteArray& line);
  void fail(const QString& error);

  qsizetype maxFramingBytes_;
  qsizetype framingBytes_ = 0;  // taken by line reading so far, the unfinished line included
  Stage stage_ = Stage::Head;
  bool hasHead_ = false;
  Part part_ = Part::StatusLine;
  QByteArray line_;       // the line being read
  qint64 remaining_ = 0;  // body bytes left in the length or the chunk
  HttpResponseHead head_;
  QString error_;
};

}  // namespace quillex::host
