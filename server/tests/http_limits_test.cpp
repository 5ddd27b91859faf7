// What one client can make the server hold: bodies, heads, connections and
// time, spoken to over raw sockets.
#include <gtest/gtest.h>

#include "http_client.hpp"
#include "live_server.hpp"

using namespace quillex::server;
using namespace quillex::server::test_support;

namespace {

// Small limits keep the cases cheap: 1,024 bytes for presence and signal, 64 KiB for frames.
HandlerOptions smallBodies() {
  HandlerOptions options = LiveServer::defaultOptions();
  options.limits.smallBodyBytes = 1024;
  options.limits.frameBodyBytes = 64 * 1024;
  return options;
}

// Builds a raw POST. The caller's headers must end in CRLF, and the added CRLF ends the head
// before the body.
std::string post(const std::string& path, const std::string& headers, const std::string& body = {}) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + headers + "\r\n" +
         body;
}

// Everything before the first CRLF, or the whole answer when there is none, as with an empty
// answer.
std::string statusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

}  // namespace

// Each case declares one byte over its limit but sends no body, so the test gets its 413 only if
// the server judges Content-Length before reading the body.
TEST(HttpLimits, RefusesABodyPastItsLimitWithoutWaitingForIt) {
  ServerLimits limits;
  limits.bodyTimeout = std::chrono::minutes(10);  // a server waiting for the body would hang the test
  LiveServer live(Backend::memory, smallBodies(), limits);
  const std::pair<std::string, std::size_t> cases[] = {
      {"/api/overlay/presence", 1025}, {"/api/overlay/signal", 1025}, {"/api/overlay/frame", 64 * 1024 + 1}};
  for (const auto& [path, length] : cases) {
    const std::string answer =
        HttpConnection(live.port).exchangeRaw(post(path, "Content-Length: " + std::to_string(length) + "\r\n"));
    EXPECT_EQ(statusLine(answer), "HTTP/1.1 413 Payload Too Large") << path;
  }
  // A frame the size of the small limit is fine.
  const std::string frame =
      R"({"channel":"0123456789abcdef0123456789abcdef","payload":{"x":")" + std::string(2000, 'x') + "\"}}";
  EXPECT_EQ(postJson(live.port, "/api/overlay/frame", frame).result(), http::status::ok);
}

TEST(HttpLimits, CountsAChunkedBodyAsItComes) {
  LiveServer live(Backend::memory, smallBodies());
  std::string chunks;
  // The chunk size "200" is hex for 512, so three chunks total 1,536 bytes, over the 1,024 limit,
  // with no Content-Length for the server to check in advance.
  for (int i = 0; i < 3; ++i) chunks += "200\r\n" + std::string(512, ' ') + "\r\n";  // 1,536 bytes
  const std::string answer = HttpConnection(live.port).exchangeRaw(
      post("/api/overlay/presence", "Transfer-Encoding: chunked\r\n", chunks + "0\r\n\r\n"));
  EXPECT_EQ(statusLine(answer), "HTTP/1.1 413 Payload Too Large");
}

TEST(HttpLimits, RefusesOversizedAndMalformedHeads) {
  LiveServer live(Backend::memory);
  // A 20 KiB header line is expected to exceed the server's head limit and get 431 rather than a
  // generic 400.
  const std::string huge = "GET / HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(20 * 1024, 'a') + "\r\n\r\n";
  EXPECT_EQ(statusLine(HttpConnection(live.port).exchangeRaw(huge)), "HTTP/1.1 431 Request Header Fields Too Large");
  EXPECT_EQ(statusLine(HttpConnection(live.port).exchangeRaw("GET / HTTP/9\r\n\r\n")), "HTTP/1.1 400 Bad Request");
  EXPECT_EQ(statusLine(HttpConnection(live.port).exchangeRaw("\x01\x02\x03 / HTTP/1.1\r\n\r\n")),
            "HTTP/1.1 400 Bad Request");
}

TEST(HttpLimits, ClosesAConnectionThatDoesNotFinishItsHead) {
  ServerLimits limits;
  // 200 ms keeps the test short; both connections below must end with no answer bytes at all.
  limits.headerTimeout = std::chrono::milliseconds(200);
  LiveServer live(Backend::memory, LiveServer::defaultOptions(), limits);
  // Idle after connecting, and trickling a head: both end with the server closing.
  EXPECT_EQ(HttpConnection(live.port).exchangeRaw(""), "");
  EXPECT_EQ(HttpConnection(live.port).exchangeRaw("GET / HTTP/1.1\r\nHost: x\r\n"), "");
}

TEST(HttpLimits, AnswersConnectionsPastTheCapWith503) {
  ServerLimits limits;
  limits.maxConnections = 2;
  LiveServer live(Backend::memory, LiveServer::defaultOptions(), limits);
  HttpConnection first(live.port);
  HttpConnection second(live.port);
  // Each answered once, so the server counts both as open.
  EXPECT_EQ(first.send(http::verb::get, "/").result(), http::status::ok);
  EXPECT_EQ(second.send(http::verb::get, "/").result(), http::status::ok);
  // The connection past the cap gets a full 503 answer that names the reason, not a silent close.
  const std::string third = HttpConnection(live.port).exchangeRaw("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(statusLine(third), "HTTP/1.1 503 Service Unavailable");
  EXPECT_NE(third.find("too many connections"), std::string::npos);
  // The first connection, kept alive, is still served after the third was refused.
  EXPECT_EQ(first.send(http::verb::get, "/").result(), http::status::ok);
}
