/*
 * Finds where a request head ends, splits it into method, target and lower-cased headers, and
 * reads Content-Length as plain digits; callers cut the buffer at headEnd before parsing.
 */
#include "http_head.hpp"

#include <QList>

namespace quillex::host {

qsizetype headEnd(const QByteArray& buffer) {
  const qsizetype at = buffer.indexOf("\r\n\r\n");
  // The result counts the four bytes of the blank line: for "GET / HTTP/1.1\r\n\r\n" the match is
  // at 14, so the head ends at 18.
  return at < 0 ? -1 : at + 4;
}

std::optional<HttpHead> parseHttpHead(const QByteArray& head) {
  QList<QByteArray> lines = head.split('\n');
  for (QByteArray& line : lines) {
    if (line.endsWith('\r')) line.chop(1);
  }
  while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  if (lines.isEmpty()) return std::nullopt;

  const QList<QByteArray> request = lines.front().split(' ');
  if (request.size() != 3 || request[0].isEmpty() || !request[1].startsWith('/') || !request[2].startsWith("HTTP/1.")) {
    return std::nullopt;
  }
  HttpHead parsed{request[0], request[1], {}};
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    // A line with no colon, or one that starts with a colon, makes the whole head malformed.
    if (colon <= 0) return std::nullopt;
    const QByteArray name = lines[i].left(colon).trimmed().toLower();
    if (name.isEmpty() || name.contains(' ')) return std::nullopt;
    parsed.headers.insert(name, lines[i].mid(colon + 1).trimmed());
  }
  return parsed;
}

std::optional<qint64> parseContentLength(const QByteArray& value) {
  // At most 18 digits keeps the value under 10^18, below qint64's limit, so the running total
  // cannot overflow.
  if (value.isEmpty() || value.size() > 18) return std::nullopt;
  qint64 length = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    length = length * 10 + (c - '0');
  }
  return length;
}

}  // namespace quillex::host
