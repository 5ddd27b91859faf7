/*
 * Checks the incremental HTTP/1.x response reader. readResponse feeds a response in slices no
 * larger than the reader's room(), can then report the end of the connection, and records the
 * stage, the final status, the body and the error text. The parameterised suite runs every case
 * once in a single read and once a byte at a time, so a result may not depend on where the input
 * is split. The limit tests show that a head of exactly the limit is accepted, that one byte more
 * fails, and that chunk framing counts against the same limit. The last test shows how repeated
 * headers are joined.
 */
#include "http_response_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "qt_printers.hpp"

namespace quillex::host {
namespace {

using Stage = HttpResponseReader::Stage;

// Snapshot of the reader once feeding stops; a status of 0 means hasHead() was false, because no
// head ever completed.
struct Result {
  Stage stage;
  int status;  // of the final response, once its head is complete
  QByteArray body;
  std::string error;
};

// Feeds the response in pieces of the given size, never more than room()
// at once, then reports the end of the connection when asked to.
Result readResponse(const QByteArray& response, qsizetype piece, bool thenEnd, qsizetype limit = 1000) {
  // The default limit of 1000 bytes is what the limit tests below measure against.
  HttpResponseReader reader(limit);
  QByteArray body;
  qsizetype at = 0;
  // Feeding stops once the reader reports no room. The limit test shows this happens right after a
  // failure, so any bytes left in the response are never offered.
  while (at < response.size() && reader.room() > 0) {
    // The smallest of the three values. With piece set to size + 1, the whole response goes in one
    // call unless room() is smaller.
    const qsizetype take = std::min({piece, reader.room(), response.size() - at});
    // read appends decoded body bytes to body, which is never cleared between calls. The body
    // therefore holds everything delivered so far, even on failure (for example "hel" before a
    // close).
    reader.read(QByteArrayView(response).sliced(at, take), body);
    at += take;
  }
  // readEnd finishes a body that runs to the close, so the HTTP/1.0 case reaches Done. A head or
  // counted body that is still incomplete becomes Failed instead.
  if (thenEnd) reader.readEnd();
  return {reader.stage(), reader.hasHead() ? reader.head().status : 0, body, reader.error().toStdString()};
}

struct ResponseCase {
  QByteArray response;
  bool thenEnd;
  Result expected;
};

// Names a failing parameter by its raw response bytes only.
void PrintTo(const ResponseCase& c, std::ostream* out) { PrintTo(c.response, out); }

class ReadsResponse : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(ReadsResponse, WholeAndByteByByte) {
  // Two passes: response.size() + 1 feeds everything at once, and 1 feeds byte by byte.
  for (const qsizetype piece : {GetParam().response.size() + 1, qsizetype(1)}) {
    const Result result = readResponse(GetParam().response, piece, GetParam().thenEnd);
    EXPECT_EQ(result.stage, GetParam().expected.stage) << "pieces of " << piece;
    EXPECT_EQ(result.status, GetParam().expected.status) << "pieces of " << piece;
    EXPECT_EQ(result.body, GetParam().expected.body) << "pieces of " << piece;
    EXPECT_EQ(result.error, GetParam().expected.error) << "pieces of " << piece;
  }
}

// Extra bytes past Content-Length stay out of the body: with a length of 2 and "hello", the body
// is "he". Chunk sizes are hex, so "A" carries the ten bytes "0123456789"; extensions after ';'
// and trailers are skipped, and chunked wins over Content-Length. A 103 head is passed over and
// the 200 after it counts. Heads refused during header lines leave status 0, because no head
// completed. Content-Length and transfer-coding errors keep 200, so the status line had already
// been accepted.
INSTANTIATE_TEST_SUITE_P(
    Framings, ReadsResponse,
    ::testing::Values(
        ResponseCase{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, {Stage::Done, 200, "hello", ""}},
        ResponseCase{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhello", false, {Stage::Done, 200, "he", ""}},
        ResponseCase{"HTTP/1.1 200\r\ncontent-length: 0\r\n\r\n", false, {Stage::Done, 200, "", ""}},
        ResponseCase{"HTTP/1.1 200 OK\nContent-Length: 1\n\nx", false, {Stage::Done, 200, "x", ""}},
        ResponseCase{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=value\r\nhello\r\n6\r\n "
                     "world\r\nA\r\n0123456789\r\n0\r\nX-Trailer: t\r\n\r\n",
                     false,
                     {Stage::Done, 200, "hello world0123456789", ""}},
        ResponseCase{"HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\nContent-Length: 99\r\n\r\n2\r\nok\r\n0\r\n\r\n",
                     false,
                     {Stage::Done, 200, "ok", ""}},
        ResponseCase{"HTTP/1.0 200 OK\r\n\r\nto the end", true, {Stage::Done, 200, "to the end", ""}},
        ResponseCase{"HTTP/1.0 200 OK\r\n\r\nto the end", false, {Stage::Body, 200, "to the end", ""}},
        ResponseCase{"HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx",
                     false,
                     {Stage::Done, 200, "x", ""}},
        ResponseCase{"HTTP/1.1 204 No Content\r\n\r\n", false, {Stage::Done, 204, "", ""}},
        ResponseCase{"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnot", false, {Stage::Done, 404, "not", ""}},
        ResponseCase{"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\nabc",
                     false,
                     {Stage::Done, 200, "abc", ""}},
        ResponseCase{"HTTP/1.1 200 OK\r\nContent-Length: 3, 3\r\n\r\nabc", false, {Stage::Done, 200, "abc", ""}},
        // Refused heads.
        ResponseCase{"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
                     false,
                     {Stage::Failed, 200, "", "Invalid Content-Length"}},
        ResponseCase{
            "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, {Stage::Failed, 200, "", "Invalid Content-Length"}},
        ResponseCase{"HTTP/1.1 200 OK\r\nContent-Length: 1e3\r\n\r\n",
                     false,
                     {Stage::Failed, 200, "", "Invalid Content-Length"}},
        ResponseCase{"HTTP/2 200 OK\r\n\r\n", false, {Stage::Failed, 0, "", "Malformed status line"}},
        ResponseCase{"HTTP/1.1 20 OK\r\n\r\n", false, {Stage::Failed, 0, "", "Malformed status line"}},
        ResponseCase{"HTTP/1.1 200OK\r\n\r\n", false, {Stage::Failed, 0, "", "Malformed status line"}},
        ResponseCase{"ICY 200 OK\r\n\r\n", false, {Stage::Failed, 0, "", "Malformed status line"}},
        ResponseCase{"HTTP/1.1 200 OK\r\nno colon\r\n\r\n", false, {Stage::Failed, 0, "", "Malformed header line"}},
        ResponseCase{"HTTP/1.1 200 OK\r\nBad Name: x\r\n\r\n", false, {Stage::Failed, 0, "", "Malformed header line"}},
        ResponseCase{
            "HTTP/1.1 200 OK\r\nA: b\r\n folded\r\n\r\n", false, {Stage::Failed, 0, "", "Malformed header line"}},
        ResponseCase{"HTTP/1.1 200 OK\r\n: empty\r\n\r\n", false, {Stage::Failed, 0, "", "Malformed header line"}},
        ResponseCase{"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n",
                     false,
                     {Stage::Failed, 200, "", "Unsupported transfer coding \"gzip, chunked\""}},
        ResponseCase{"HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n\r\n",
                     false,
                     {Stage::Failed, 0, "", "Unexpected protocol switch"}},
        // Broken chunks.
        ResponseCase{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
                     false,
                     {Stage::Failed, 200, "", "Malformed chunk"}},
        ResponseCase{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nokk\r\n",
                     false,
                     {Stage::Failed, 200, "ok", "Malformed chunk"}},
        ResponseCase{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-1\r\n",
                     false,
                     {Stage::Failed, 200, "", "Malformed chunk"}},
        // The connection ends too early.
        ResponseCase{"HTTP/1.1 200 OK\r\nContent-Len", true, {Stage::Failed, 0, "", "Connection closed"}},
        ResponseCase{"", true, {Stage::Failed, 0, "", "Connection closed"}},
        ResponseCase{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel",
                     true,
                     {Stage::Failed, 200, "hel", "Connection closed before the body ended"}},
        ResponseCase{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
                     true,
                     {Stage::Failed, 200, "hello", "Connection closed before the body ended"}}));

// Header lines of the given total size (0, or 9 bytes or more).
QByteArray headerLines(qsizetype size) {
  // Each full line is "X-Pad: " (7) + 91 + CRLF (2) = 100 bytes. Full lines are added while at
  // least 200 bytes remain, so the final line takes the rest, 100 to 199 bytes. For example, 350
  // gives two full lines and one line of 150 with 141 pad bytes.
  QByteArray lines;
  while (size - lines.size() >= 200) lines += "X-Pad: " + QByteArray(91, 'p') + "\r\n";
  const qsizetype last = size - lines.size();
  // A last line needs at least 9 bytes (its name, colon, space and CRLF), hence the size rule
  // above.
  if (last > 0) lines += "X-Pad: " + QByteArray(last - 9, 'p') + "\r\n";
  return lines;
}

TEST(HttpResponseReaderLimit, AHeadAsLongAsTheLimitIsRead) {
  const QByteArray start = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n";
  // The start is 17 + 19 = 36 bytes and the closing "X-End: e" line plus the empty line is 12, so
  // padding of 952 brings the head to exactly 1000.
  const QByteArray head = start + headerLines(1000 - start.size() - 12) + "X-End: e\r\n\r\n";
  ASSERT_EQ(head.size(), 1000);
  // One body byte follows the head; reaching Done with "x" shows a head at the limit is not
  // refused.
  const Result result = readResponse(head + "x", 1, false);
  EXPECT_EQ(result.stage, Stage::Done) << result.error;
  EXPECT_EQ(result.body, "x");
}

// Covers both floods: many complete lines, and a single line that never ends.
TEST(HttpResponseReaderLimit, ALongerHeadFailsOneBytePastTheLimit) {
  // Many lines, or one line without end: neither is held past the limit.
  for (const QByteArray& flood :
       {"HTTP/1.1 200 OK\r\n" + headerLines(1'000'000), "HTTP/1.1 200 OK\r\nX-Pad: " + QByteArray(1'000'000, 'p')}) {
    HttpResponseReader reader(1000);
    QByteArray body;
    qsizetype taken = 0;
    while (reader.room() > 0 && taken < flood.size()) {
      // Slices of 300 shrink to room() near the limit, so the reader is never handed more than it
      // can take.
      const qsizetype take = std::min<qsizetype>({reader.room(), 300, flood.size() - taken});
      reader.read(QByteArrayView(flood).sliced(taken, take), body);
      taken += take;
    }
    EXPECT_EQ(reader.stage(), Stage::Failed);
    EXPECT_EQ(reader.error().toStdString(), "Response head exceeds 1000 bytes");
    // Only byte 1001 was read before failing: the reader did not hold the flood, and room()
    // offered exactly one byte past the limit.
    EXPECT_EQ(taken, 1001);
  }
}

TEST(HttpResponseReaderLimit, ChunkLinesCountTowardsTheSameLimit) {
  QByteArray response = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Each chunk adds 5 framing bytes ("1\r\n" and the CRLF after the data) for 1 body byte. 300
  // chunks carry 1500 framing bytes against the 1000 limit.
  for (int i = 0; i < 300; ++i) response += "1\r\nx\r\n";
  const Result result = readResponse(response + "0\r\n\r\n", 64, false, 1000);
  EXPECT_EQ(result.stage, Stage::Failed);
  EXPECT_EQ(result.error, "Chunk framing exceeds 1000 bytes");
  // Fewer than the 300 body bytes arrive, because framing runs out of room before the last chunks.
  EXPECT_LT(result.body.size(), 300);
}

TEST(HttpResponseHead, JoinsRepeatedHeaders) {
  HttpResponseReader reader(1000);
  QByteArray body;
  // One call with the whole response; Content-Length: 0 lets it reach Done without readEnd.
  reader.read("HTTP/1.1 200 OK\r\nVary: Origin\r\nX-Other: 1\r\nVARY:  Accept \r\nContent-Length: 0\r\n\r\n", body);
  ASSERT_EQ(reader.stage(), Stage::Done);
  // The lookup ignores case, trims surrounding spaces ("  Accept "), joins repeats with ", " in
  // arrival order, and returns an empty value for an absent name.
  EXPECT_EQ(reader.head().header("vary"), "Origin, Accept");
  EXPECT_EQ(reader.head().header("missing"), "");
}

}  // namespace
}  // namespace quillex::host
