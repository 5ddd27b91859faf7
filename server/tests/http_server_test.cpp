// The real server on a loopback port, spoken to over HTTP, over the memory
// store and a real Redis alike.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "http_client.hpp"
#include "live_server.hpp"

using namespace quillex::server;
using namespace quillex::server::test_support;
namespace json = boost::json;

namespace {

// Thirty-two hexadecimal digits, inside the 16 to 64 the relay accepts, so every request in the
// file names a valid channel.
constexpr char kChannel[] = "0123456789abcdef0123456789abcdef";
const std::string kQuery = std::string("?channel=") + kChannel;
// The one origin LiveServer::defaultOptions allows; requests carrying it get it echoed in
// Access-Control-Allow-Origin, while requests with no Origin header, as the overlay's here, are
// still served.
const Headers kFromBoard = {{"Origin", "quillex://app.quillex.local"}};

// Parameterized on Backend and instantiated at the end of the file for both stores, so each TEST_P
// runs once over memory and once over Redis.
class HttpServerTest : public ::testing::TestWithParam<Backend> {
 protected:
  // A new server for each test; over Redis, openStore goes through freshRedis, which flushes every
  // key first, so no test sees another's channels.
  LiveServer live{GetParam()};
};

// Copies rest and sets "channel" on the copy, overwriting any channel it held; json::serialize
// writes the object compactly.
std::string channelBody(const json::object& rest) {
  json::object body = rest;
  body["channel"] = kChannel;
  return json::serialize(body);
}

}  // namespace

TEST_P(HttpServerTest, CarriesPresenceFramesAndSignalsBetweenBoardAndOverlay) {
  // The overlay view beats; the board sees it.
  EXPECT_EQ(postJson(live.port, "/api/overlay/presence", channelBody({{"sourceId", "obs"}})).result(),
            http::status::no_content);
  const Answer presence = request(live.port, http::verb::get, "/api/overlay/presence" + kQuery, {}, kFromBoard);
  EXPECT_EQ(presence[http::field::access_control_allow_origin], "quillex://app.quillex.local");
  // Parsed on both sides, so member order and spacing in the answer do not matter.
  EXPECT_EQ(json::parse(presence.body()), json::parse(R"({"active":true,"receiverId":"obs"})"));

  // The board posts a frame; the overlay polls it once.
  const json::object payload = {{"receiverId", "obs"}, {"page", {{"id", "p"}, {"strokes", json::array{1, 2}}}}};
  const Answer posted = postJson(live.port, "/api/overlay/frame", channelBody({{"payload", payload}}), kFromBoard);
  ASSERT_EQ(posted.result(), http::status::ok);
  const std::int64_t revision = json::parse(posted.body()).at("revision").as_int64();
  const Answer frame = request(live.port, http::verb::get, "/api/overlay/frame" + kQuery + "&since=0");
  EXPECT_EQ(json::parse(frame.body()), (json::object{{"revision", revision}, {"payload", payload}}));
  // Polling with since equal to the frame's own revision answers 204: a frame is returned only to
  // a receiver whose since is below its revision, so each frame is seen once.
  EXPECT_EQ(request(live.port, http::verb::get, "/api/overlay/frame" + kQuery + "&since=" + std::to_string(revision))
                .result(),
            http::status::no_content);

  // Offer from the board, answer from the overlay.
  const json::object offer = {{"type", "offer"}, {"sdp", "v=0"}};
  const json::object answer = {{"type", "answer"}, {"sdp", "v=0"}};
  // Nothing has been posted yet, so the answer slot answers 204.
  EXPECT_EQ(request(live.port, http::verb::get, "/api/overlay/signal" + kQuery + "&signalType=answer").result(),
            http::status::no_content);
  postJson(live.port, "/api/overlay/signal",
           channelBody({{"signalType", "offer"}, {"sessionId", "s1"}, {"description", offer}}), kFromBoard);
  const Answer gotOffer = request(live.port, http::verb::get, "/api/overlay/signal" + kQuery + "&signalType=offer");
  EXPECT_EQ(json::parse(gotOffer.body()), (json::object{{"sessionId", "s1"}, {"description", offer}}));
  postJson(live.port, "/api/overlay/signal",
           channelBody({{"signalType", "answer"}, {"sessionId", "s1"}, {"description", answer}}));
  const Answer gotAnswer =
      request(live.port, http::verb::get, "/api/overlay/signal" + kQuery + "&signalType=answer", {}, kFromBoard);
  EXPECT_EQ(json::parse(gotAnswer.body()), (json::object{{"sessionId", "s1"}, {"description", answer}}));
}

// Presence is posted on kChannel only, so a different valid channel must see an inactive presence
// with an empty receiverId, and 204 for both frame and signal.
TEST_P(HttpServerTest, AnUnknownChannelAnswersEmpty) {
  const std::string other = "?channel=fedcba9876543210fedcba9876543210";
  postJson(live.port, "/api/overlay/presence", channelBody({{"sourceId", "obs"}}));
  EXPECT_EQ(json::parse(request(live.port, http::verb::get, "/api/overlay/presence" + other).body()),
            json::parse(R"({"active":false,"receiverId":""})"));
  EXPECT_EQ(request(live.port, http::verb::get, "/api/overlay/frame" + other + "&since=0").result(),
            http::status::no_content);
  EXPECT_EQ(request(live.port, http::verb::get, "/api/overlay/signal" + other + "&signalType=offer").result(),
            http::status::no_content);
}

// Over the memory store only: the store suite already takes a 12 MB value
// through Redis, and the page is slow to parse in the sanitized build.
TEST(HttpServer, TakesAFrameOfTwentyMegabytes) {
  // A page of 2,000 strokes of 150 samples, written as the relay writes
  // JSON back (compact, members in order), so the text must come back as sent.
  LiveServer live(Backend::memory);
  // Written by hand as compact JSON with members in a fixed order, so the exact text can be
  // compared with what the relay sends back.
  std::string payload = R"({"page":{"id":"p","strokes":[)";
  // 2,000 strokes times 150 points is 300,000 points of about 73 characters each, roughly 21.9
  // million characters, which clears the 20 MiB check below.
  for (int i = 0; i < 2000; ++i) {
    payload += (i ? ",{\"id\":\"stroke-" : "{\"id\":\"stroke-") + std::to_string(i) + "\",\"points\":[";
    for (int j = 0; j < 150; ++j) {
      payload += (j ? ",{\"x\":" : "{\"x\":") + std::to_string(i * 10 + j) + ",\"y\":" + std::to_string(j * 3) +
                 R"(,"pressure":512,"tiltX":-12,"tiltY":30,"t":)" + std::to_string(1700000000 + j) + "}";
    }
    payload += "]}";
  }
  payload += "]}}";
  const std::string body = std::string("{\"channel\":\"") + kChannel + "\",\"payload\":" + payload + "}";
  // 20 * 1024 * 1024 is 20,971,520; failing here stops the test if smaller loops would no longer
  // send a body of this size.
  ASSERT_GT(body.size(), 20u * 1024 * 1024);
  const Answer posted = postJson(live.port, "/api/overlay/frame", body);
  ASSERT_EQ(posted.result(), http::status::ok) << posted.body();
  const Answer frame = request(live.port, http::verb::get, "/api/overlay/frame" + kQuery);
  const std::string revision = json::serialize(json::parse(posted.body()).at("revision"));
  // EXPECT_TRUE on the comparison, because EXPECT_EQ would print both 20 MB texts on a mismatch.
  EXPECT_TRUE(frame.body() == "{\"revision\":" + revision + ",\"payload\":" + payload + "}");
}

// A heartbeat from an origin outside the allowed list is refused with 403, and the GET after it
// shows nothing was recorded.
TEST_P(HttpServerTest, RefusesAnotherOriginAndAnswersThePreflightOfTheBoard) {
  const Answer refused = postJson(live.port, "/api/overlay/presence", channelBody({{"sourceId", "x"}}),
                                  {{"Origin", "https://evil.example"}});
  EXPECT_EQ(refused.result(), http::status::forbidden);
  EXPECT_FALSE(
      json::parse(request(live.port, http::verb::get, "/api/overlay/presence" + kQuery).body()).at("active").as_bool());
  // A CORS preflight from the board for a JSON POST: the relay answers 204 and names the allowed
  // origin and the Content-Type header.
  const Answer preflight = request(live.port, http::verb::options, "/api/overlay/frame", {},
                                   {{"Origin", "quillex://app.quillex.local"},
                                    {"Access-Control-Request-Method", "POST"},
                                    {"Access-Control-Request-Headers", "content-type"}});
  EXPECT_EQ(preflight.result(), http::status::no_content);
  EXPECT_EQ(preflight[http::field::access_control_allow_origin], "quillex://app.quillex.local");
  EXPECT_EQ(preflight[http::field::access_control_allow_headers], "Content-Type");
}

TEST_P(HttpServerTest, AnswersBadJsonAndBadChannelsWith400) {
  const Answer bad = postJson(live.port, "/api/overlay/frame", "{\"channel\":");
  EXPECT_EQ(bad.result(), http::status::bad_request);
  EXPECT_EQ(json::parse(bad.body()), json::parse(R"({"error":"the body is not valid JSON"})"));
  EXPECT_EQ(request(live.port, http::verb::get, "/api/overlay/frame?channel=../../etc").result(),
            http::status::bad_request);
}

TEST_P(HttpServerTest, ServesThePageForOverlayLinks) {
  // A path of "/" with overlay query parameters gets the index.html written by builtPageFolder,
  // marked no-cache.
  const Answer page = request(live.port, http::verb::get, std::string("/?mode=overlay&channel=") + kChannel);
  EXPECT_EQ(page.result(), http::status::ok);
  EXPECT_EQ(page.body(), "<!doctype html><title>overlay</title>");
  EXPECT_EQ(page[http::field::cache_control], "no-cache");
  const Answer wasm = request(live.port, http::verb::get, "/engine.wasm");
  EXPECT_EQ(wasm[http::field::content_type], "application/wasm");
  EXPECT_EQ(wasm.body().size(), 8u);
  // HEAD returns headers only; a Content-Length of 10 matches the 10 characters of "export {};"
  // written for this asset, which is cached for 31,536,000 seconds, 365 days, as immutable.
  const Answer script = request(live.port, http::verb::head, "/assets/index-DW97bPXV.js");
  EXPECT_EQ(script[http::field::content_type], "text/javascript; charset=utf-8");
  EXPECT_EQ(script[http::field::cache_control], "public, max-age=31536000, immutable");
  EXPECT_EQ(script[http::field::content_length], "10");
  // A plain parent step, the dots percent-encoded, and the slashes percent-encoded inside assets;
  // each must answer 400 and never return the SECRET text builtPageFolder put one level above the
  // served folder.
  for (const char* path : {"/../secret.txt", "/%2e%2e/secret.txt", "/assets/..%2F..%2Fsecret.txt"}) {
    const Answer answer = request(live.port, http::verb::get, path);
    EXPECT_EQ(answer.result(), http::status::bad_request) << path;
    EXPECT_EQ(answer.body().find("SECRET"), std::string::npos) << path;
  }
}

TEST_P(HttpServerTest, KeepsAConnectionForManyRequests) {
  // One HttpConnection reused for 21 requests, so each answer must leave the connection open for
  // the next.
  HttpConnection connection(live.port);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(connection.send(http::verb::get, "/api/overlay/frame" + kQuery).result(), http::status::no_content);
  }
  EXPECT_EQ(connection.send(http::verb::get, "/").result(), http::status::ok);
}

// Names the instances "memory" and "redis"; gtest accepts only letters, digits and underscores in
// these names.
INSTANTIATE_TEST_SUITE_P(Stores, HttpServerTest, ::testing::Values(Backend::memory, Backend::redis),
                         [](const auto& info) { return info.param == Backend::memory ? "memory" : "redis"; });
