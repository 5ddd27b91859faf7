/*
 * An incremental reader of one HTTP/1.x response: read() takes bytes as they arrive from the
 * connection, appends body bytes to the caller's buffer and moves through the parts: status line,
 * header lines, then a body framed by Content-Length, by chunks or by the connection's end.
 * Status, header, chunk-size, chunk-end and trailer lines together count against one framing cap
 * for the whole response, and room() tells the caller how much to offer next. readEnd() must be
 * called when the connection closes, since a body without a length only ends there. The first
 * failure stops all further reading and keeps its message.
 */
#include "http_response_reader.hpp"

#include <limits>
#include <optional>
#include <utility>

namespace quillex::host {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The characters of a header name (an HTTP token).
bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c)) return true;
  return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// At most 18 digits, so value * 10 + digit stays below the qint64 maximum; signs, spaces and empty
// text are refused.
std::optional<qint64> decimal(const QByteArray& text) {
  if (text.isEmpty() || text.size() > 18) return std::nullopt;
  qint64 value = 0;
  for (const char c : text) {
    if (!isDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// At most 15 hex digits (below 2^60), so the value always fits in qint64; the characters are
// checked first, so toLongLong never sees a prefix or spaces.
std::optional<qint64> hexadecimal(const QByteArray& text) {
  if (text.isEmpty() || text.size() > 15) return std::nullopt;
  for (const char c : text) {
    if (!isDigit(c) && !((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return std::nullopt;
  }
  return text.toLongLong(nullptr, 16);
}

}  // namespace

// Repeated fields are joined with ", " in arrival order. Keys are stored lower-cased, so name must
// be lower case. Absent fields and empty values both give empty text.
QByteArray HttpResponseHead::header(QByteArrayView name) const {
  QByteArray joined;
  for (const auto& [key, value] : headers) {
    if (key != name) continue;
    if (!joined.isEmpty()) joined += ", ";
    joined += value;
  }
  return joined;
}

HttpResponseReader::HttpResponseReader(qsizetype maxFramingBytes) : maxFramingBytes_(maxFramingBytes) {}

bool HttpResponseReader::readsLines() const {
  return part_ == Part::StatusLine || part_ == Part::HeaderLine || part_ == Part::ChunkSize ||
         part_ == Part::ChunkEnd || part_ == Part::Trailer;
}

// Body parts take any amount; line parts take what is left under the cap plus one, so one more
// byte crosses it and fails. Example: cap 65536 with 65500 used gives 37.
qsizetype HttpResponseReader::room() const {
  if (stage_ == Stage::Done || stage_ == Stage::Failed) return 0;
  if (!readsLines()) return std::numeric_limits<qsizetype>::max();
  return maxFramingBytes_ - framingBytes_ + 1;
}

void HttpResponseReader::read(QByteArrayView bytes, QByteArray& body) {
  qsizetype at = 0;
  // Bytes after Done or Failed are dropped unread.
  while (at < bytes.size() && (stage_ == Stage::Head || stage_ == Stage::Body)) {
    const QByteArrayView rest = bytes.sliced(at);
    if (part_ == Part::Length || part_ == Part::ChunkData) {
      const auto take = static_cast<qsizetype>(qMin<qint64>(remaining_, rest.size()));
      body.append(rest.first(take));
      at += take;
      remaining_ -= take;
      if (remaining_ > 0) continue;
      if (part_ == Part::ChunkData) {
        part_ = Part::ChunkEnd;
      } else {
        stage_ = Stage::Done;
      }
    } else if (part_ == Part::UntilEnd) {
      body.append(rest);
      at = bytes.size();
    } else {
      // A partial line waits in line_ across calls. The newline counts toward the framing cap too.
      const qsizetype newline = rest.indexOf('\n');
      const qsizetype take = newline < 0 ? rest.size() : newline + 1;
      line_.append(rest.first(take));
      at += take;
      framingBytes_ += take;
      if (framingBytes_ > maxFramingBytes_) {
        const bool inHead = stage_ == Stage::Head;
        return fail(QStringLiteral("%1 exceeds %2 bytes")
                        .arg(inHead ? QStringLiteral("Response head") : QStringLiteral("Chunk framing"))
                        .arg(maxFramingBytes_));
      }
      if (newline < 0) continue;
      QByteArray line = std::exchange(line_, {});
      // Drops the "\n", then an optional "\r", so bare LF line ends are accepted.
      line.chop(1);
      if (line.endsWith('\r')) line.chop(1);
      takeLine(line);
    }
  }
}

void HttpResponseReader::readEnd() {
  if (stage_ == Stage::Body && part_ == Part::UntilEnd) {
    stage_ = Stage::Done;
  } else if (stage_ == Stage::Head) {
    fail(QStringLiteral("Connection closed"));
  } else if (stage_ == Stage::Body) {
    fail(QStringLiteral("Connection closed before the body ended"));
  }
}

void HttpResponseReader::takeLine(QByteArray line) {
  switch (part_) {
    case Part::StatusLine:
      return takeStatusLine(line);
    case Part::HeaderLine:
      return line.isEmpty() ? endHead() : takeHeaderLine(line);
    case Part::ChunkSize:
      return takeChunkSize(line);
    case Part::ChunkEnd:
      if (!line.isEmpty()) return fail(QStringLiteral("Malformed chunk"));
      part_ = Part::ChunkSize;
      return;
    case Part::Trailer:
      // Trailer fields say nothing the manifest needs; the empty line ends them.
      if (line.isEmpty()) stage_ = Stage::Done;
      return;
    default:
      return;
  }
}

void HttpResponseReader::takeStatusLine(const QByteArray& line) {
  // "HTTP/1.x 200" and an optional reason phrase after a space.
  const bool wellFormed = line.startsWith("HTTP/1.") && line.size() >= 12 && isDigit(line[7]) && line[8] == ' ' &&
                          isDigit(line[9]) && isDigit(line[10]) && isDigit(line[11]) &&
                          (line.size() == 12 || line[12] == ' ');
  if (!wellFormed) return fail(QStringLiteral("Malformed status line"));
  head_ = HttpResponseHead{line.mid(9, 3).toInt(), {}};
  part_ = Part::HeaderLine;
}

void HttpResponseReader::takeHeaderLine(const QByteArray& line) {
  // A line starting with white space would continue the previous one
  // (obsolete line folding), which a client may refuse.
  const qsizetype colon = line.indexOf(':');
  bool wellFormed = colon > 0;
  for (qsizetype i = 0; wellFormed && i < colon; ++i) wellFormed = isTokenChar(line[i]);
  if (!wellFormed) return fail(QStringLiteral("Malformed header line"));
  head_.headers.append({line.left(colon).toLower(), line.mid(colon + 1).trimmed()});
}

void HttpResponseReader::endHead() {
  const int status = head_.status;
  if (status == 101) return fail(QStringLiteral("Unexpected protocol switch"));
  if (status < 200) {
    // An interim response (such as 103 Early Hints); the final one follows.
    part_ = Part::StatusLine;
    return;
  }
  // Set only for a final response, never for an interim one.
  hasHead_ = true;
  stage_ = Stage::Body;
  // These statuses carry no body, whatever the headers say.
  if (status == 204 || status == 304) {
    stage_ = Stage::Done;
    return;
  }
  // A transfer coding takes precedence over any Content-Length.
  const QByteArray transfer = head_.header("transfer-encoding").trimmed().toLower();
  if (!transfer.isEmpty()) {
    // Chunks are the only transfer coding a server may send unasked.
    if (transfer != "chunked") {
      return fail(QStringLiteral("Unsupported transfer coding \"%1\"").arg(QString::fromLatin1(transfer)));
    }
    part_ = Part::ChunkSize;
    return;
  }
  const QByteArray lengths = head_.header("content-length");
  // Neither header: the body runs until readEnd().
  if (lengths.isEmpty()) {
    part_ = Part::UntilEnd;
    return;
  }
  // Repeated lengths are only tolerable when they agree; otherwise the body's
  // end is ambiguous.
  std::optional<qint64> length;
  // "10, 10" gives 10; "10, 12", an empty item or a non-digit fails.
  for (const QByteArray& value : lengths.split(',')) {
    const std::optional<qint64> one = decimal(value.trimmed());
    if (!one || (length && *length != *one)) return fail(QStringLiteral("Invalid Content-Length"));
    length = one;
  }
  remaining_ = *length;
  part_ = Part::Length;
  // Zero length finishes at once, since no body byte will arrive to end it.
  if (remaining_ == 0) stage_ = Stage::Done;
}

void HttpResponseReader::takeChunkSize(const QByteArray& line) {
  const qsizetype extension = line.indexOf(';');
  // Chunk extensions after ';' are ignored. A size of 0 starts the trailer instead of chunk data.
  const std::optional<qint64> size = hexadecimal(line.left(extension < 0 ? line.size() : extension).trimmed());
  if (!size) return fail(QStringLiteral("Malformed chunk"));
  remaining_ = *size;
  part_ = *size == 0 ? Part::Trailer : Part::ChunkData;
}

// Afterwards room() is 0 and read() and readEnd() do nothing, so the first error stays.
void HttpResponseReader::fail(const QString& error) {
  stage_ = Stage::Failed;
  error_ = error;
}

}  // namespace quillex::host
