#include "content_decoder.hpp"

#include <zlib.h>

#include <QList>

namespace quillex::host {
namespace {

// Decoded bytes are produced in steps of this size, so that reaching the
// limit never needs more than one step of room.
constexpr qsizetype kStepBytes = 16 * 1024;

// zlib's window bits for a 32 KiB window, plus 32: read a gzip or a zlib
// header, whichever the stream starts with.
constexpr int kGzipOrZlibWindow = 15 + 32;

}  // namespace

std::optional<ContentCoding> contentCoding(QByteArrayView contentEncoding) {
  QList<QByteArray> codings;
  for (const QByteArray& part : contentEncoding.toByteArray().split(',')) {
    const QByteArray name = part.trimmed().toLower();
    if (!name.isEmpty() && name != "identity") codings.append(name);
  }
  if (codings.isEmpty()) return ContentCoding::Identity;
  if (codings.size() == 1 && (codings[0] == "gzip" || codings[0] == "x-gzip" || codings[0] == "deflate")) {
    return ContentCoding::Compressed;
  }
  return std::nullopt;
}

ContentDecoder::ContentDecoder(ContentCoding coding) {
  if (coding == ContentCoding::Identity) return;
  stream_ = std::make_unique<z_stream>();
  if (inflateInit2(stream_.get(), kGzipOrZlibWindow) != Z_OK) {
    stream_.reset();
    error_ = QStringLiteral("Cannot start the decompressor");
  }
}

ContentDecoder::~ContentDecoder() {
  if (stream_) inflateEnd(stream_.get());
}

bool ContentDecoder::decode(QByteArrayView encoded, QByteArray& decoded, qsizetype limit) {
  if (!error_.isEmpty()) return false;
  if (!stream_) {
    decoded.append(encoded.first(qMin(encoded.size(), qMax<qsizetype>(0, limit - decoded.size()))));
    return true;
  }
  stream_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(encoded.data()));
  stream_->avail_in = static_cast<uInt>(encoded.size());
  while (!ended_ && stream_->avail_in > 0 && decoded.size() < limit) {
    const qsizetype before = decoded.size();
    const qsizetype room = qMin(limit - before, kStepBytes);
    decoded.resize(before + room);
    stream_->next_out = reinterpret_cast<Bytef*>(decoded.data() + before);
    stream_->avail_out = static_cast<uInt>(room);
    const int result = inflate(stream_.get(), Z_NO_FLUSH);
    decoded.resize(before + room - static_cast<qsizetype>(stream_->avail_out));
    if (result == Z_STREAM_END) {
      ended_ = true;
    } else if (result == Z_BUF_ERROR) {
      break;  // nothing more to do with these bytes
    } else if (result != Z_OK) {
      error_ = QStringLiteral("Invalid compressed body (%1)")
                   .arg(stream_->msg ? QString::fromLatin1(stream_->msg) : QString::number(result));
      return false;
    }
  }
  stream_->next_in = nullptr;
  stream_->avail_in = 0;
  return true;
}

}  // namespace quillex::host
