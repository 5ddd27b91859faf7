// The manifest request against servers that send compressed, chunked,
// oversized or bottomless responses: it reads what a manifest can be and
// stops at its caps without holding more.
#include <gtest/gtest.h>

#include <QJsonObject>

#include "compressed.hpp"
#include "manifest_fetch.hpp"
#include "qt_printers.hpp"
#include "quillex_host/update_manifest.hpp"
#include "tls_test_server.hpp"

namespace quillex::host {
namespace {

using testing::compressed;
using testing::fetch;
using testing::Outcome;
using testing::RawResponse;
using testing::TlsTestServer;
using testing::trusting;
using testing::Wrapper;

const QString kManifestPath = QStringLiteral("/updates/whiteboard/windows/stable/latest.json");
const QByteArray kManifest = R"({"version":"2.1.0","package":{"url":"https://example.test/setup.exe"}})";

// Builds a 200 response whose Content-Length matches the body. Each extra header must end in CRLF.
RawResponse withHeaders(const QByteArray& headers, const QByteArray& body) {
  return {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + headers +
              "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body,
          true};
}

RawResponse encoded(const QByteArray& encoding, const QByteArray& body) {
  return withHeaders("Content-Encoding: " + encoding + "\r\n", body);
}

// A new server answers every path with the same response and is destroyed when this function
// returns.
Outcome fetchFrom(const RawResponse& response) {
  TlsTestServer server([response](const QByteArray&) { return response; });
  return fetch(server.url(kManifestPath), trusting());
}

TEST(UpdateManifestCoding, AsksForGzipAndReadsIt) {
  TlsTestServer server([](const QByteArray&) { return encoded("gzip", compressed(kManifest)); });
  const Outcome outcome = fetch(server.url(kManifestPath), trusting());
  EXPECT_EQ(outcome.error, QString());
  EXPECT_EQ(outcome.value["version"].toString(), QStringLiteral("2.1.0"));
  ASSERT_EQ(server.requests().size(), 1);
  // The request must offer both gzip and deflate in exactly this form.
  EXPECT_TRUE(server.requests().front().contains("\r\nAccept-Encoding: gzip, deflate\r\n"));
}

struct CodingCase {
  QByteArray encoding;
  QByteArray body;
  const char* error;  // empty: the manifest is read
};

void PrintTo(const CodingCase& c, std::ostream* out) { *out << c.encoding.toStdString(); }

class EncodedBody : public ::testing::TestWithParam<CodingCase> {};

TEST_P(EncodedBody, IsDecodedOrRefused) {
  const Outcome outcome = fetchFrom(encoded(GetParam().encoding, GetParam().body));
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.error.toStdString(), GetParam().error);
  // An empty expected error marks the cases where decoding must succeed and the manifest's fields
  // must be readable.
  if (*GetParam().error == 0) {
    EXPECT_EQ(outcome.value["version"].toString(), QStringLiteral("2.1.0"));
  }
}

// x-gzip is accepted like gzip, deflate arrives zlib-wrapped, and identity passes through
// unchanged. Stacked codings are refused rather than decoded twice. A gzip header check fails on
// plain text, and cutting 4 bytes off the end of a gzip stream is reported as a body that ends
// early.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodedBody,
    ::testing::Values(
        CodingCase{"x-gzip", compressed(kManifest), ""},
        CodingCase{"deflate", compressed(kManifest, 0, 0, {}, Wrapper::Zlib), ""},
        CodingCase{"identity", kManifest, ""},
        CodingCase{"br", kManifest, "读取更新信息失败：Unsupported content coding \"br\""},
        CodingCase{"gzip, gzip", compressed(compressed(kManifest)),
                   "读取更新信息失败：Unsupported content coding \"gzip, gzip\""},
        CodingCase{"gzip", kManifest, "读取更新信息失败：Invalid compressed body (incorrect header check)"},
        CodingCase{"gzip", compressed(kManifest).chopped(4), "读取更新信息失败：Compressed body ends early"}));

TEST(UpdateManifestCoding, ReadsAChunkedCompressedBody) {
  const QByteArray gzip = compressed(kManifest);
  const qsizetype half = gzip.size() / 2;
  // The gzip stream is split over two chunks with hex size lines; for a 90-byte stream both lines
  // read 2d. The second line carries a chunk extension, ";part=2", which must be skipped. Chunks
  // are joined before the gzip layer is decoded.
  const QByteArray chunks = QByteArray::number(half, 16) + "\r\n" + gzip.left(half) + "\r\n" +
                            QByteArray::number(gzip.size() - half, 16) + ";part=2\r\n" + gzip.mid(half) +
                            "\r\n0\r\n\r\n";
  const Outcome outcome =
      fetchFrom({"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks, true});
  EXPECT_EQ(outcome.error, QString());
  EXPECT_EQ(outcome.value["version"].toString(), QStringLiteral("2.1.0"));
}

struct FramingCase {
  QByteArray response;  // sent as it is, then the connection closes
  const char* error;    // empty: the manifest is read
};

void PrintTo(const FramingCase& c, std::ostream* out) { PrintTo(c.response, out); }

class Framing : public ::testing::TestWithParam<FramingCase> {};

TEST_P(Framing, IsReadOrRefusedWithTheRightKindOfError) {
  const Outcome outcome = fetchFrom({GetParam().response, true});
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.error.toStdString(), GetParam().error);
  if (*GetParam().error == 0) {
    EXPECT_EQ(outcome.value["version"].toString(), QStringLiteral("2.1.0"));
  }
}

// With neither Content-Length nor chunking the body runs until close, and an interim 103 response
// is skipped. A 404 is reported before its broken chunked body is read, while a bad chunk on a 200
// is a read failure. A Content-Length with two values is refused. A header name with a space, a
// status line that is not HTTP, and a close inside the head are NETWORK errors.
INSTANTIATE_TEST_SUITE_P(
    Cases, Framing,
    ::testing::Values(
        FramingCase{"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n" + kManifest, ""},
        FramingCase{"HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\nHTTP/1.1 200 OK\r\n\r\n" + kManifest, ""},
        FramingCase{"HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "HTTP 404"},
        FramingCase{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "读取更新信息失败：Malformed chunk"},
        FramingCase{"HTTP/1.1 200 OK\r\nContent-Length: 1, 2\r\n\r\n{}", "读取更新信息失败：Invalid Content-Length"},
        FramingCase{"HTTP/1.1 200 OK\r\nBad Name: x\r\n\r\n{}", "NETWORK Malformed header line"},
        FramingCase{"SSH-2.0-OpenSSH_9.2\r\n", "NETWORK Malformed status line"},
        FramingCase{"HTTP/1.1 200 OK\r\nContent-Le", "NETWORK Connection closed"}));

TEST(UpdateManifestLimits, AGzipBombIsCutAtTheCapAsItIsDecoded) {
  // A valid JSON string of 64 MiB, sent as about 64 KiB: the manifest
  // ends at the cap, where the string is unfinished.
  const QByteArray bomb = compressed("\"", 'a', 64 << 20, "\"");
  const Outcome outcome = fetchFrom(encoded("gzip", bomb));
  EXPECT_EQ(outcome.calls, 1);
  // Column 65537 is one past the 65536-byte cap: the parser ran out of input inside the string
  // exactly at the cap.
  EXPECT_EQ(outcome.error.toStdString(),
            "更新信息格式错误：syntax error while parsing value - invalid string: missing closing quote at line 1 "
            "column 65537");
  EXPECT_EQ(outcome.most.body, kManifestMaxBytes) << "never held more of the body than the cap";
}

TEST(UpdateManifestLimits, AnEncodedBodyIsReadUpToTwiceTheCap) {
  // A gzip header whose comment field never ends decodes to nothing at all.
  const QByteArray endlessComment = QByteArray("\x1f\x8b\x08\x10\0\0\0\0\0\xff", 10) + QByteArray(4 << 20, 'c');
  const Outcome outcome = fetchFrom(encoded("gzip", endlessComment));
  EXPECT_EQ(outcome.error.toStdString(),
            "更新信息格式错误：syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
            "literal at line 1 column 1");
  // Although 4 MiB were sent, received bytes, head included, must stay below the encoded cap plus
  // the head cap. The test's name puts the encoded cap at twice the body cap.
  EXPECT_LT(outcome.most.received, kManifestMaxEncodedBytes + kManifestMaxHeadBytes);
}

// Header lines of the given total size (0, or 9 bytes or more).
QByteArray headerLines(qsizetype size) {
  QByteArray lines;
  while (size - lines.size() >= 2000) lines += "X-Pad: " + QByteArray(991, 'p') + "\r\n";
  const qsizetype last = size - lines.size();
  if (last > 0) lines += "X-Pad: " + QByteArray(last - 9, 'p') + "\r\n";
  return lines;
}

TEST(UpdateManifestLimits, AHeadOfTheCapIsRead) {
  const QByteArray start = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
  // The head is exactly the cap: the status and Content-Length lines, padding, and the 2-byte
  // blank line.
  const QByteArray head = start + headerLines(kManifestMaxHeadBytes - start.size() - 2) + "\r\n";
  ASSERT_EQ(head.size(), kManifestMaxHeadBytes);
  const Outcome outcome = fetchFrom({head + "{}", true});
  EXPECT_EQ(outcome.error, QString());
  EXPECT_TRUE(outcome.value.isObject());
}

TEST(UpdateManifestLimits, ALongerHeadEndsTheRequestOneBytePastTheCap) {
  // 8 MiB of headers before a valid manifest: many lines, or one.
  const QByteArray start = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
  // Both shapes must stop at the same byte: many 1000-byte lines, or one 8 MiB line with no CRLF
  // until its end.
  for (const QByteArray& headers : {headerLines(8 << 20), "X-Pad: " + QByteArray(8 << 20, 'p') + "\r\n"}) {
    const Outcome outcome = fetchFrom({start + headers + "\r\n{}", true});
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.error, QStringLiteral("NETWORK Response head exceeds 65536 bytes"));
    // Reading one byte past the cap is enough to know the head is too long.
    EXPECT_EQ(outcome.most.received, kManifestMaxHeadBytes + 1) << "read no further than the cap";
  }
}

}  // namespace
}  // namespace quillex::host
