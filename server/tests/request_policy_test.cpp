// Who may call the relay: configured origins and the server's own pages,
// one answer per origin and never "*"; and how many requests an address may send.
#include <gtest/gtest.h>

#include "quillex_server/memory_store.hpp"
#include "quillex_server/request_handler.hpp"
#include "rate_limiter.hpp"

using namespace quillex::server;

namespace {

// A presence read that succeeds on its own, so any other status below comes from the origin check
// or the rate limit.
constexpr char kTarget[] = "/api/overlay/presence?channel=0123456789abcdef0123456789abcdef";

// Builds an HTTP/1.1 request (version 11); an empty origin leaves the Origin header out entirely,
// modelling callers that send none.
Request requestFrom(http::verb method, const std::string& origin, const std::string& host = "127.0.0.1:47321") {
  Request request(method, kTarget, 11);
  request.set(http::field::host, host);
  if (!origin.empty()) request.set(http::field::origin, origin);
  return request;
}

// 50 requests per second with a burst of 200 apply unless a test passes other values.
HandlerOptions handlerOptions(std::vector<std::string> origins, double perSecond = 50, double burst = 200) {
  HandlerOptions options;
  options.allowedOrigins = std::move(origins);
  options.requestsPerSecond = perSecond;
  options.requestBurst = burst;
  return options;
}

// maxAddresses caps how many client addresses the limiter tracks at once; 65,536 unless a test
// sets it.
RateLimit rateLimit(double perSecond, double burst, std::size_t maxAddresses = 65'536) {
  RateLimit limit;
  limit.perSecond = perSecond;
  limit.burst = burst;
  limit.maxAddresses = maxAddresses;
  return limit;
}

class CorsTest : public ::testing::Test {
 protected:
  MemoryStore store;
  RequestHandler handler{store, nullptr, handlerOptions({"quillex://app.quillex.local", "https://Board.Example.com/"})};
};

}  // namespace

TEST_F(CorsTest, EchoesAnAllowedOriginAndRefusesOthers) {
  struct Case {
    std::string origin;
    std::string host;
    http::status status;
    std::string allowOrigin;
  };
  // Each case gives origin, Host, expected status and the expected Allow-Origin value, where empty
  // means the header is absent.
  const Case cases[] = {
      {"quillex://app.quillex.local", "127.0.0.1:47321", http::status::ok, "quillex://app.quillex.local"},
      {"https://board.example.com", "relay.example.com", http::status::ok, "https://board.example.com"},
      {"", "127.0.0.1:47321", http::status::ok, ""},                        // OBS's GET, curl
      {"http://127.0.0.1:47321", "127.0.0.1:47321", http::status::ok, ""},  // a page this server serves
      {"https://relay.example.com", "Relay.Example.com", http::status::ok, ""},
      {"https://evil.example", "127.0.0.1:47321", http::status::forbidden, ""},
      {"http://127.0.0.1:47322", "127.0.0.1:47321", http::status::forbidden, ""},
      {"https://board.example.com.evil.example", "relay.example.com", http::status::forbidden, ""},
      {"null", "127.0.0.1:47321", http::status::forbidden, ""},
  };
  // An origin whose host and port equal the Host header, compared without regard to case, passes
  // without an echo; a different port, a suffixed host or "null" gets 403.
  for (const Case& c : cases) {
    const Response answer = handler.handle(requestFrom(http::verb::get, c.origin, c.host), "127.0.0.1");
    EXPECT_EQ(answer.result(), c.status) << c.origin;
    EXPECT_EQ(answer[http::field::access_control_allow_origin], c.allowOrigin) << c.origin;
    // Credentials are never allowed, for any origin in the table.
    EXPECT_EQ(answer.count(http::field::access_control_allow_credentials), 0u) << c.origin;
  }
}

// A preflight from an allowed origin gets 204 with the methods, the header name in canonical case,
// private network access and Vary: Origin, since the answer differs per origin.
TEST_F(CorsTest, AnswersThePreflightOfAnAllowedOriginOnly) {
  Request preflight = requestFrom(http::verb::options, "quillex://app.quillex.local");
  preflight.set(http::field::access_control_request_method, "POST");
  preflight.set(http::field::access_control_request_headers, "content-type");
  preflight.set("Access-Control-Request-Private-Network", "true");
  const Response allowed = handler.handle(preflight, "127.0.0.1");
  EXPECT_EQ(allowed.result(), http::status::no_content);
  EXPECT_EQ(allowed[http::field::access_control_allow_origin], "quillex://app.quillex.local");
  EXPECT_EQ(allowed[http::field::access_control_allow_methods], "GET, POST");
  EXPECT_EQ(allowed[http::field::access_control_allow_headers], "Content-Type");
  EXPECT_EQ(allowed["Access-Control-Allow-Private-Network"], "true");
  EXPECT_EQ(allowed[http::field::vary], "Origin");

  // Only the Origin changes on the same preflight, so the refusal comes from the origin alone: 403
  // and no CORS headers at all.
  preflight.set(http::field::origin, "https://evil.example");
  const Response refused = handler.handle(preflight, "127.0.0.1");
  EXPECT_EQ(refused.result(), http::status::forbidden);
  EXPECT_EQ(refused.count(http::field::access_control_allow_origin), 0u);
  EXPECT_EQ(refused.count(http::field::access_control_allow_methods), 0u);
}

TEST(RateLimit, AnAddressGetsItsBurstThenItsRate) {
  std::int64_t clock = 0;
  // 10 tokens per second, a bucket of 5, and a clock the test moves by hand in milliseconds.
  RateLimiter limiter(rateLimit(10, 5), [&clock] { return clock; });
  // A new address starts with a full bucket, so exactly 5 requests pass and the sixth is refused.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(limiter.allow("192.0.2.1")) << i;
  EXPECT_FALSE(limiter.allow("192.0.2.1"));
  EXPECT_TRUE(limiter.allow("192.0.2.2"));  // another address has its own bucket
  // 100 ms at 10 per second refills 0.1 * 10 = 1 token, enough for one request and no more.
  clock += 100;                             // one token back
  EXPECT_TRUE(limiter.allow("192.0.2.1"));
  EXPECT_FALSE(limiter.allow("192.0.2.1"));
  // A minute would add 600 tokens, but the bucket caps at 5, so again five pass and the sixth
  // fails.
  clock += 60'000;  // refills to the burst, no further
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(limiter.allow("192.0.2.1")) << i;
  EXPECT_FALSE(limiter.allow("192.0.2.1"));
}

TEST(RateLimit, TheDefaultsCarryABoardAndItsOverlayOnOneAddress) {
  // A receiver polls frames and offers every 750 ms and beats every 5 s; a
  // publisher posts a frame every 220 ms and polls presence and answers;
  // both load their page (a dozen files) at the start. Ten minutes of it.
  std::int64_t clock = 0;
  RateLimiter limiter(RateLimit{}, [&clock] { return clock; });
  // Two pages of a dozen files each: 24 requests at clock 0, all of which must fit in the starting
  // bucket.
  for (int file = 0; file < 24; ++file) ASSERT_TRUE(limiter.allow("127.0.0.1"));
  int refused = 0;
  // Steps of 10 ms over 600,000 ms; 750, 5000 and 220 are all multiples of 10, so every due
  // instant is hit.
  for (clock = 0; clock < 600'000; clock += 10) {
    const bool receiverPoll = clock % 750 == 0;
    // Receiver polls add 3 every 750 ms (4 per second), beats 2 every 5 s (0.4 per second), frame
    // posts 1 every 220 ms (about 4.5 per second): about 9 per second on average, and at clock 0
    // all three coincide, adding 6 to the 24 page loads.
    const int due = (receiverPoll ? 3 : 0) + (clock % 5000 == 0 ? 2 : 0) + (clock % 220 == 0 ? 1 : 0);
    for (int i = 0; i < due; ++i) refused += limiter.allow("127.0.0.1") ? 0 : 1;
  }
  EXPECT_EQ(refused, 0);
}

TEST(RateLimit, TheHandlerAnswers429PastTheLimit) {
  MemoryStore store;
  // At 0.001 per second a token comes back only after 1000 s, so after the burst of 3 the address
  // stays limited for the rest of the test.
  RequestHandler handler(store, nullptr, handlerOptions({}, 0.001, 3));
  const Request request = requestFrom(http::verb::get, "");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(handler.handle(request, "192.0.2.1").result(), http::status::ok);
  const Response limited = handler.handle(request, "192.0.2.1");
  EXPECT_EQ(limited.result(), http::status::too_many_requests);
  EXPECT_EQ(limited[http::field::retry_after], "1");
  // The second argument of handle is the address the limit is kept for, so another address still
  // gets 200.
  EXPECT_EQ(handler.handle(request, "192.0.2.2").result(), http::status::ok);
}

TEST(RateLimit, ForgetsAddressesPastItsTableSize) {
  std::int64_t clock = 0;
  // Rate 1, burst 1 and room for 4 addresses, so each address has one request before its bucket is
  // empty.
  RateLimiter limiter(rateLimit(1, 1, 4), [&clock] { return clock; });
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(limiter.allow("192.0.2." + std::to_string(i)));
  // Every bucket is empty and the table full: the next address still gets
  // in, and the table is emptied rather than grown.
  EXPECT_TRUE(limiter.allow("192.0.2.9"));
  EXPECT_TRUE(limiter.allow("192.0.2.0"));
}
