/*
 * Tests contentCoding, which maps a Content-Encoding header to identity, compressed, or nullopt
 * for codings it refuses. It also tests ContentDecoder, which decodes a body piece by piece into
 * an output capped at a limit, records a failure and says whether the stream ended. The compressed
 * bodies come from testing::compressed.
 */
#include "content_decoder.hpp"

#include <gtest/gtest.h>

#include "compressed.hpp"
#include "qt_printers.hpp"

namespace quillex::host {
namespace {

using testing::compressed;
using testing::Wrapper;

const QByteArray kManifest = R"({"version":"2.1.0","package":{"url":"https://example.test/setup.exe"}})";

struct CodingCase {
  const char* header;
  std::optional<ContentCoding> expected;
};

class ContentCodingName : public ::testing::TestWithParam<CodingCase> {};

TEST_P(ContentCodingName, IsRecognised) {
  EXPECT_EQ(contentCoding(GetParam().header), GetParam().expected) << GetParam().header;
}

// Case and surrounding spaces are ignored, and identity before one compression counts as
// compressed. Two compressions, or any coding outside gzip, x-gzip and deflate, give nullopt.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentCodingName,
    ::testing::Values(CodingCase{"", ContentCoding::Identity}, CodingCase{"identity", ContentCoding::Identity},
                      CodingCase{"gzip", ContentCoding::Compressed}, CodingCase{" GZIP ", ContentCoding::Compressed},
                      CodingCase{"x-gzip", ContentCoding::Compressed}, CodingCase{"deflate", ContentCoding::Compressed},
                      CodingCase{"identity, gzip", ContentCoding::Compressed}, CodingCase{"br", std::nullopt},
                      CodingCase{"zstd", std::nullopt}, CodingCase{"compress", std::nullopt},
                      CodingCase{"gzip, gzip", std::nullopt}, CodingCase{"gzip, br", std::nullopt}));

// Decodes in pieces of the given size, as the bytes may arrive.
QByteArray decodeInPieces(ContentDecoder& decoder, const QByteArray& encoded, qsizetype piece, qsizetype limit) {
  QByteArray decoded;
  // The last slice is shortened: 10 bytes in pieces of 4 gives slices of 4, 4 and 2.
  for (qsizetype at = 0; at < encoded.size(); at += piece) {
    EXPECT_TRUE(decoder.decode(QByteArrayView(encoded).sliced(at, qMin(piece, encoded.size() - at)), decoded, limit))
        << decoder.error().toStdString();
  }
  return decoded;
}

TEST(ContentDecoder, DecodesGzipAndZlibWholeOrByteByByte) {
  for (const Wrapper wrapper : {Wrapper::Gzip, Wrapper::Zlib}) {
    const QByteArray encoded = compressed(kManifest, 0, 0, {}, wrapper);
    // The body goes in whole and then byte by byte, so the decoder must carry its state across
    // calls.
    for (const qsizetype piece : {encoded.size(), qsizetype(1)}) {
      ContentDecoder decoder(ContentCoding::Compressed);
      EXPECT_EQ(decodeInPieces(decoder, encoded, piece, 65536), kManifest) << piece;
      EXPECT_TRUE(decoder.complete());
    }
  }
}

TEST(ContentDecoder, StopsABombAtTheLimit) {
  // 64 MiB of spaces in about 64 KiB.
  const QByteArray bomb = compressed("[", ' ', 64 << 20, "]");
  ASSERT_LT(bomb.size(), 100'000);
  ContentDecoder decoder(ContentCoding::Compressed);
  QByteArray decoded;
  ASSERT_TRUE(decoder.decode(bomb, decoded, 65536));
  EXPECT_EQ(decoded.size(), 65536);
  EXPECT_LT(decoded.capacity(), 1 << 20) << "never held the bomb's 64 MiB";
  // Once the limit is reached, more input is still accepted but adds nothing, and the stream never
  // reached its end, so complete() stays false.
  EXPECT_TRUE(decoder.decode(bomb.right(10), decoded, 65536));
  EXPECT_EQ(decoded.size(), 65536) << "a full body takes no more";
  EXPECT_FALSE(decoder.complete());
}

TEST(ContentDecoder, IdentityStopsAtTheLimitToo) {
  ContentDecoder decoder(ContentCoding::Identity);
  // The limit counts bytes already in `decoded`: "ab" plus "cde" reaches 5. An identity body is
  // complete with no end marker to wait for.
  QByteArray decoded = "ab";
  ASSERT_TRUE(decoder.decode("cdefgh", decoded, 5));
  EXPECT_EQ(decoded, "abcde");
  EXPECT_TRUE(decoder.complete());
}

TEST(ContentDecoder, RefusesBytesThatAreNotCompressed) {
  ContentDecoder decoder(ContentCoding::Compressed);
  QByteArray decoded;
  EXPECT_FALSE(decoder.decode(kManifest, decoded, 65536));
  EXPECT_EQ(decoder.error().toStdString(), "Invalid compressed body (incorrect header check)");
  EXPECT_FALSE(decoder.decode(compressed(kManifest), decoded, 65536)) << "stays failed";
}

TEST(ContentDecoder, RefusesACorruptStream) {
  QByteArray encoded = compressed(kManifest);
  // Byte 12 lies past gzip's 10-byte header, in the deflate data. zlib's error text depends on
  // where it fails, so only the prefix is checked.
  encoded[12] = static_cast<char>(encoded[12] ^ 0x55);
  ContentDecoder decoder(ContentCoding::Compressed);
  QByteArray decoded;
  EXPECT_FALSE(decoder.decode(encoded, decoded, 65536));
  EXPECT_TRUE(decoder.error().startsWith("Invalid compressed body (")) << decoder.error().toStdString();
}

TEST(ContentDecoder, TellsACutStreamFromAWholeOne) {
  const QByteArray encoded = compressed(kManifest);
  ContentDecoder cut(ContentCoding::Compressed);
  QByteArray decoded;
  // The cut body is not an error for decode(); only complete() tells it apart.
  ASSERT_TRUE(cut.decode(encoded.left(encoded.size() - 4), decoded, 65536));
  EXPECT_FALSE(cut.complete()) << "the length at the end of the gzip stream is missing";
}

TEST(ContentDecoder, IgnoresBytesAfterTheStream) {
  ContentDecoder decoder(ContentCoding::Compressed);
  QByteArray decoded;
  ASSERT_TRUE(decoder.decode(compressed(kManifest) + "trailing junk", decoded, 65536));
  EXPECT_EQ(decoded, kManifest);
  EXPECT_TRUE(decoder.complete());
}

}  // namespace
}  // namespace quillex::host
