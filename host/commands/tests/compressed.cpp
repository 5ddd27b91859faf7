/*
 * Builds a compressed test body by streaming `start`, `count` fill bytes in 1 MiB blocks, and
 * `end` through one zlib deflate stream. Deflater owns the z_stream and collects its output;
 * compressed() feeds it with Z_NO_FLUSH until the last piece, which finishes the stream.
 */
#include "compressed.hpp"

#include <zlib.h>

#include <stdexcept>

namespace quillex::host::testing {
namespace {

class Deflater {
 public:
  explicit Deflater(Wrapper wrapper) {
    // A window of 15 bits gives a zlib header; adding 16 makes zlib write a gzip header and
    // trailer instead.
    const int windowBits = wrapper == Wrapper::Gzip ? 15 + 16 : 15;
    if (deflateInit2(&stream_, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::runtime_error("deflateInit2 failed");
    }
  }
  ~Deflater() { deflateEnd(&stream_); }

  void add(const QByteArray& bytes, int flush) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream_.avail_in = static_cast<uInt>(bytes.size());
    int result = Z_OK;
    // Deflate runs again while it fills the whole 16 KiB buffer, as output may still be pending,
    // and under Z_FINISH until Z_STREAM_END.
    do {
      char buffer[16384];
      stream_.next_out = reinterpret_cast<Bytef*>(buffer);
      stream_.avail_out = sizeof buffer;
      result = deflate(&stream_, flush);
      out_.append(buffer, static_cast<qsizetype>(sizeof buffer - stream_.avail_out));
    } while (stream_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  }

  const QByteArray& output() const { return out_; }

 private:
  z_stream stream_{};
  QByteArray out_;
};

}  // namespace

QByteArray compressed(const QByteArray& start, char fill, qint64 count, const QByteArray& end, Wrapper wrapper) {
  Deflater deflater(wrapper);
  deflater.add(start, Z_NO_FLUSH);
  const QByteArray block(1 << 20, fill);
  // With count 3,000,000 this feeds two whole 1 MiB blocks, then block.left(902,848).
  for (qint64 left = count; left > 0; left -= block.size())
    deflater.add(block.left(qMin<qint64>(left, block.size())), Z_NO_FLUSH);
  deflater.add(end, Z_FINISH);
  return deflater.output();
}

}  // namespace quillex::host::testing
