/*
 * Tests the HTTP request-head helpers. They find where the head ends and split the request line
 * and headers. They also decide which Content-Length values count as a byte count.
 */
#include "http_head.hpp"

#include <gtest/gtest.h>

using namespace quillex::host;

TEST(HttpHead, FindsTheEndOfTheHead) {
  EXPECT_EQ(headEnd("PUT / HTTP/1.1\r\nHost: x\r\n"), -1);
  // 18 is just past the blank line: 16 bytes for the request line with its CRLF, plus 2 for the
  // empty line. The body starts there.
  EXPECT_EQ(headEnd("PUT / HTTP/1.1\r\n\r\nbody"), 18);
}

TEST(HttpHead, ReadsRequestLineAndHeaders) {
  const auto head = parseHttpHead(
      "PUT /upload/abc HTTP/1.1\r\nOrigin: quillex://app.quillex.local\r\n"
      "content-length:  42 \r\nX-Empty:\r\n\r\n");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->method, "PUT");
  EXPECT_EQ(head->target, "/upload/abc");
  // Header names match in any letter case, and values lose the spaces around them, so " 42 " reads
  // as 42. An empty header and a missing one both read as an empty string.
  EXPECT_EQ(head->header("origin"), "quillex://app.quillex.local");
  EXPECT_EQ(head->header("content-length"), "42");
  EXPECT_EQ(head->header("x-empty"), "");
  EXPECT_EQ(head->header("missing"), "");
}

TEST(HttpHead, RefusesMalformedHeads) {
  EXPECT_FALSE(parseHttpHead(""));
  // Refused are a request line with no version, a target not starting with /, a protocol other
  // than HTTP, a header line with no colon, and a header with an empty name.
  EXPECT_FALSE(parseHttpHead("PUT /x\r\n\r\n"));
  EXPECT_FALSE(parseHttpHead("PUT x HTTP/1.1\r\n\r\n"));
  EXPECT_FALSE(parseHttpHead("PUT /x SPDY/3\r\n\r\n"));
  EXPECT_FALSE(parseHttpHead("PUT /x HTTP/1.1\r\nno colon here\r\n\r\n"));
  EXPECT_FALSE(parseHttpHead("PUT /x HTTP/1.1\r\n: empty name\r\n\r\n"));
}

TEST(HttpHead, ReadsContentLength) {
  EXPECT_EQ(parseContentLength("0"), 0);
  EXPECT_EQ(parseContentLength("524288000"), 524288000);
  EXPECT_FALSE(parseContentLength(""));
  EXPECT_FALSE(parseContentLength("-1"));
  EXPECT_FALSE(parseContentLength("12 34"));
  EXPECT_FALSE(parseContentLength("1e6"));
  // A number past the qint64 range is refused.
  EXPECT_FALSE(parseContentLength("9999999999999999999"));
}

TEST(HttpHead, CountsEveryValueOfARepeatedHeader) {
  const auto head = parseHttpHead("PUT /x HTTP/1.1\r\nContent-Length: 3\r\ncontent-length: 4\r\nOrigin: o\r\n\r\n");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->headerCount("content-length"), 2);
  // header gives the last of repeated values, while headerCount reports every occurrence, so two
  // Content-Length lines can be noticed.
  EXPECT_EQ(head->header("content-length"), "4");
  EXPECT_EQ(head->headerCount("origin"), 1);
  EXPECT_EQ(head->headerCount("missing"), 0);
}
