// The head of an HTTP/1.1 request, as the loopback upload endpoint reads it.
#pragma once

#include <QByteArray>
#include <QMultiMap>
#include <optional>

namespace quillex::host {

// Heads longer than this are refused (431) before they are parsed.
inline constexpr qsizetype kMaxHeadBytes = 16 * 1024;

struct HttpHead {
  QByteArray method;
  QByteArray target;
  QMultiMap<QByteArray, QByteArray> headers;  // lower-case names, each value of a repeated one

  // The value of a header; of a repeated one, the last value.
  QByteArray header(const QByteArray& name) const { return headers.value(name); }
  qsizetype headerCount(const QByteArray& name) const { return headers.count(name); }
};

// Offset just past the blank line that ends the head, or -1 while incomplete.
qsizetype headEnd(const QByteArray& buffer);

// Parses "METHOD target HTTP/1.x" and the header lines; nullopt when malformed.
std::optional<HttpHead> parseHttpHead(const QByteArray& head);

// A Content-Length value: decimal digits only, nullopt otherwise.
std::optional<qint64> parseContentLength(const QByteArray& value);

}  // namespace quillex::host
