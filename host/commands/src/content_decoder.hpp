// Undoes the content coding of a response body (gzip, deflate or none) under
// a cap on what it produces: a small compressed body can expand a
// thousandfold, so the cap applies to the decoded bytes, as they come out.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>

struct z_stream_s;

namespace quillex::host {

enum class ContentCoding { Identity, Compressed };

// The coding named by a Content-Encoding value: none or "identity", or one of
// "gzip", "x-gzip" and "deflate" (zlib tells these apart by their header).
// nullopt for any other coding and for more than one.
std::optional<ContentCoding> contentCoding(QByteArrayView contentEncoding);

class ContentDecoder {
 public:
  explicit ContentDecoder(ContentCoding coding);
  ~ContentDecoder();
  ContentDecoder(const ContentDecoder&) = delete;
  ContentDecoder& operator=(const ContentDecoder&) = delete;

  // Appends what `encoded` decodes to, until `decoded` holds `limit` bytes;
  // the rest is not decoded at all. False when the bytes are not valid in
  // their coding (error() says why). Bytes after the end of a compressed
  // stream are ignored, as browsers do.
  bool decode(QByteArrayView encoded, QByteArray& decoded, qsizetype limit);

  // Whether a compressed stream has reached its end (always, without one):
  // a body that stops before that was cut short.
  bool complete() const { return !stream_ || ended_; }
  const QString& error() const { return error_; }

 private:
  std::unique_ptr<z_stream_s> stream_;  // null for the identity coding
  bool ended_ = false;
  QString error_;
};

}  // namespace quillex::host
