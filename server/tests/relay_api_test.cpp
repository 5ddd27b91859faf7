// The six relay requests through the request handler, without a network:
// what each answers, and every way a request is refused.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "quillex_server/memory_store.hpp"
#include "quillex_server/request_handler.hpp"

using namespace quillex::server;
namespace json = boost::json;

namespace {

constexpr char kChannel[] = "0123456789abcdef0123456789abcdef";
// The three relay paths; each takes GET and POST, six requests in all.
const std::string kPresence = "/api/overlay/presence";
const std::string kFrame = "/api/overlay/frame";
const std::string kSignal = "/api/overlay/signal";

// Calls RequestHandler::handle directly, so status, headers and body are checked without a socket.
class RelayApiTest : public ::testing::Test {
 protected:
  // Builds an HTTP/1.1 request; an empty contentType leaves the header out, and prepare_payload
  // sets Content-Length from the body.
  Response send(http::verb method, const std::string& target, const std::string& body = {},
                const std::string& contentType = "application/json") {
    Request request(method, target, 11);
    request.set(http::field::host, "relay.test");
    if (!contentType.empty()) request.set(http::field::content_type, contentType);
    request.body() = body;
    request.prepare_payload();
    // Every request comes from the same client address.
    return handler.handle(request, "192.0.2.1");
  }
  Response post(const std::string& target, const json::object& body) {
    return send(http::verb::post, target, json::serialize(body));
  }
  // GETs carry neither a body nor a Content-Type.
  Response get(const std::string& target) { return send(http::verb::get, target, {}, {}); }

  MemoryStore store;
  // Declared after store, so the store exists before the handler takes it; no folder assets, and
  // default-constructed options.
  RequestHandler handler{store, nullptr, {}};
};

// json::parse throws on a body that is not JSON, which gtest reports as a failure of the test.
json::value bodyOf(const Response& response) { return json::parse(response.body()); }

// A session description with a type and a short SDP text, built equal on each call so posted and
// returned values compare.
json::object description(const char* type) { return {{"type", type}, {"sdp", "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\n"}}; }

}  // namespace

TEST_F(RelayApiTest, PresenceReportsTheReceiverWhoseHeartbeatsArrive) {
  // Before any heartbeat the channel is inactive with an empty receiverId.
  EXPECT_EQ(bodyOf(get(kPresence + "?channel=" + kChannel)), json::parse(R"({"active":false,"receiverId":""})"));
  const Response beat = post(kPresence, {{"channel", kChannel}, {"sourceId", "receiver-7"}});
  EXPECT_EQ(beat.result(), http::status::no_content);
  // A 204 answer carries no Content-Length header.
  EXPECT_EQ(beat.count(http::field::content_length), 0u);
  const Response presence = get(kPresence + "?channel=" + kChannel);
  EXPECT_EQ(presence.result(), http::status::ok);
  EXPECT_EQ(presence[http::field::content_type], "application/json");
  // Presence is served as JSON with no-store, so no cache keeps an old answer.
  EXPECT_EQ(presence[http::field::cache_control], "no-store");
  EXPECT_EQ(bodyOf(presence), json::parse(R"({"active":true,"receiverId":"receiver-7"})"));
}

TEST_F(RelayApiTest, FramesComeBackOnceWithGrowingRevisions) {
  EXPECT_EQ(get(kFrame + "?channel=" + kChannel + "&since=0").result(), http::status::no_content);
  const json::object payload = {
      {"sequence", 4}, {"activePage", 0}, {"page", {{"id", "p1"}, {"strokes", json::array{}}}}};
  const Response posted = post(kFrame, {{"channel", kChannel}, {"payload", payload}});
  ASSERT_EQ(posted.result(), http::status::ok);
  const std::int64_t revision = bodyOf(posted).at("revision").as_int64();

  const Response got = get(kFrame + "?channel=" + kChannel + "&since=0");
  ASSERT_EQ(got.result(), http::status::ok);
  EXPECT_EQ(bodyOf(got), (json::object{{"revision", revision}, {"payload", payload}}));
  // since equal to the revision answers 204; the frame comes back only while since is below it.
  EXPECT_EQ(get(kFrame + "?channel=" + kChannel + "&since=" + std::to_string(revision)).result(),
            http::status::no_content);
  EXPECT_EQ(get(kFrame + "?channel=" + kChannel).result(), http::status::ok);  // no since: from 0

  const Response next = post(kFrame, {{"channel", kChannel}, {"payload", {{"page", {{"id", "p2"}}}}}});
  EXPECT_GT(bodyOf(next).at("revision").as_int64(), revision);
}

TEST_F(RelayApiTest, SignalsPassTheNewestOfferAndAnswer) {
  for (const char* type : {"offer", "answer"}) {
    EXPECT_EQ(get(kSignal + "?channel=" + kChannel + "&signalType=" + type).result(), http::status::no_content);
  }
  const Response posted = post(kSignal, {{"channel", kChannel},
                                         {"signalType", "offer"},
                                         {"sessionId", "a1b2c3d4e5f6a1b2c3d4e5f6"},
                                         {"description", description("offer")}});
  EXPECT_EQ(posted.result(), http::status::no_content);
  const Response offer = get(kSignal + "?channel=" + kChannel + "&signalType=offer");
  ASSERT_EQ(offer.result(), http::status::ok);
  EXPECT_EQ(bodyOf(offer),
            (json::object{{"sessionId", "a1b2c3d4e5f6a1b2c3d4e5f6"}, {"description", description("offer")}}));
  // Posting an offer leaves the answer slot empty.
  EXPECT_EQ(get(kSignal + "?channel=" + kChannel + "&signalType=answer").result(), http::status::no_content);
}

TEST_F(RelayApiTest, ChannelIdsInEitherCaseNameOneChannel) {
  std::string upper = kChannel;
  // toupper leaves digits alone and turns a to f into A to F, so the POST names the channel in
  // upper case and the GET in lower.
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  post(kPresence, {{"channel", upper}, {"sourceId", "r"}});
  EXPECT_EQ(bodyOf(get(kPresence + "?channel=" + kChannel)).at("active"), true);
}

TEST_F(RelayApiTest, RefusesMalformedRequestsSayingWhy) {
  // 65 arrays opened and closed inside the "x" member, one level past 64 even before the outer
  // object is counted.
  const std::string deep = std::string(65, '[') + std::string(65, ']');
  struct Case {
    http::verb method;
    std::string target;
    std::string body;
    http::status status;
    std::string error;
  };
  // The valid channel member, spliced into bodies that are wrong in some other field.
  const std::string channel = std::string("\"channel\":\"") + kChannel + "\"";
  // Shared by short, long, non-hex, non-string and missing channels, in the body and in the query.
  const std::string badChannel = "the channel id must be 16 to 64 hexadecimal digits";
  // A short "0123", 65 characters, a "g" among the digits, a number and no channel all give the
  // channel error; since must parse as a non-negative whole number, and 99999999999999999999 has
  // 20 digits, past the largest int64 of 19; PUT and DELETE give 405, and paths past or short of
  // the three give 404.
  const Case cases[] = {
      {http::verb::post, kPresence, "{\"channel\":", http::status::bad_request, "the body is not valid JSON"},
      {http::verb::post, kPresence, "", http::status::bad_request, "the body is not valid JSON"},
      {http::verb::post, kPresence, "[1]", http::status::bad_request, "the body is not a JSON object"},
      {http::verb::post, kPresence, "{\"x\":" + deep + "}", http::status::bad_request,
       "the body nests deeper than 64 levels"},
      {http::verb::post, kPresence, "{\"channel\":\"0123\",\"sourceId\":\"r\"}", http::status::bad_request, badChannel},
      {http::verb::post, kPresence, "{\"channel\":\"" + std::string(65, 'a') + "\",\"sourceId\":\"r\"}",
       http::status::bad_request, badChannel},
      {http::verb::post, kPresence, "{\"channel\":\"0123456789abcdeg0123456789abcdef\",\"sourceId\":\"r\"}",
       http::status::bad_request, badChannel},
      {http::verb::post, kPresence, "{\"channel\":12,\"sourceId\":\"r\"}", http::status::bad_request, badChannel},
      {http::verb::post, kPresence, "{\"sourceId\":\"r\"}", http::status::bad_request, badChannel},
      {http::verb::post, kPresence, "{" + channel + "}", http::status::bad_request,
       "sourceId must be a string of 1 to 128 characters"},
      {http::verb::post, kPresence, "{" + channel + ",\"sourceId\":\"\"}", http::status::bad_request,
       "sourceId must be a string of 1 to 128 characters"},
      {http::verb::post, kPresence, "{" + channel + ",\"sourceId\":\"" + std::string(129, 'r') + "\"}",
       http::status::bad_request, "sourceId must be a string of 1 to 128 characters"},
      {http::verb::post, kFrame, "{" + channel + "}", http::status::bad_request, "payload must be an object"},
      {http::verb::post, kFrame, "{" + channel + ",\"payload\":[]}", http::status::bad_request,
       "payload must be an object"},
      {http::verb::post, kSignal, "{" + channel + ",\"signalType\":\"candidate\",\"sessionId\":\"s\"}",
       http::status::bad_request, "signalType must be \"offer\" or \"answer\""},
      {http::verb::post, kSignal,
       "{" + channel + ",\"signalType\":\"offer\",\"description\":{\"type\":\"offer\",\"sdp\":\"\"}}",
       http::status::bad_request, "sessionId must be a string of 1 to 128 characters"},
      {http::verb::post, kSignal, "{" + channel + ",\"signalType\":\"answer\",\"sessionId\":\"s\"}",
       http::status::bad_request, "description must be a session description {type, sdp}"},
      {http::verb::post, kSignal,
       "{" + channel + ",\"signalType\":\"answer\",\"sessionId\":\"s\",\"description\":{\"type\":\"answer\"}}",
       http::status::bad_request, "description must be a session description {type, sdp}"},
      {http::verb::get, kPresence, "", http::status::bad_request, badChannel},
      {http::verb::get, kPresence + "?channel=xyz", "", http::status::bad_request, badChannel},
      {http::verb::get, kFrame + "?channel=" + kChannel + "&since=-1", "", http::status::bad_request,
       "since must be a revision (a whole number from 0)"},
      {http::verb::get, kFrame + "?channel=" + kChannel + "&since=1.5", "", http::status::bad_request,
       "since must be a revision (a whole number from 0)"},
      {http::verb::get, kFrame + "?channel=" + kChannel + "&since=99999999999999999999", "", http::status::bad_request,
       "since must be a revision (a whole number from 0)"},
      {http::verb::get, kSignal + "?channel=" + kChannel, "", http::status::bad_request,
       "signalType must be \"offer\" or \"answer\""},
      {http::verb::put, kFrame, "{}", http::status::method_not_allowed, "the relay takes GET and POST"},
      {http::verb::delete_, kPresence, "", http::status::method_not_allowed, "the relay takes GET and POST"},
      {http::verb::get, "/api/overlay/frames", "", http::status::not_found, "unknown relay request"},
      {http::verb::get, "/api/overlay/", "", http::status::not_found, "unknown relay request"},
      {http::verb::get, "/api/other", "", http::status::not_found, "unknown relay request"},
  };
  for (const Case& c : cases) {
    // Bodies go through send with its default JSON content type, so only the case's own fault is
    // tested.
    const Response answer = send(c.method, c.target, c.body);
    // The first 80 characters of the body label a failure, keeping the deep-nesting case readable.
    EXPECT_EQ(answer.result(), c.status) << c.target << " " << c.body.substr(0, 80);
    EXPECT_EQ(bodyOf(answer), (json::object{{"error", c.error}})) << c.target << " " << c.body.substr(0, 80);
  }
  // A 405 answer lists the methods the relay takes in its Allow header, OPTIONS included.
  EXPECT_EQ(send(http::verb::put, kFrame)[http::field::allow], "GET, POST, OPTIONS");
  // None of the refused heartbeats reached the store.
  EXPECT_FALSE(bodyOf(get(kPresence + "?channel=" + kChannel)).at("active").as_bool());
}

TEST_F(RelayApiTest, PostsOnlyJson) {
  const std::string body = json::serialize(json::object{{"channel", kChannel}, {"sourceId", "r"}});
  // No type, other types, and "application/jsonp", which begins with the JSON type but is a
  // different type, each answer 415.
  for (const char* type : {"", "text/plain", "application/x-www-form-urlencoded", "application/jsonp"}) {
    const Response answer = send(http::verb::post, kPresence, body, type);
    EXPECT_EQ(answer.result(), http::status::unsupported_media_type) << type;
  }
  // The refused posts left no heartbeat.
  EXPECT_FALSE(bodyOf(get(kPresence + "?channel=" + kChannel)).at("active").as_bool());
  // The type is matched ignoring case and any parameters after the semicolon.
  for (const char* type : {"application/json", "Application/JSON; charset=utf-8"}) {
    EXPECT_EQ(send(http::verb::post, kPresence, body, type).result(), http::status::no_content) << type;
  }
}

// A store of its own with a 10-byte bound; the payload's JSON {"page":"0123456789"} alone is 21
// characters, so the store refuses it and the handler answers 503.
TEST_F(RelayApiTest, AFullStoreAnswers503) {
  StoreOptions options;
  options.maxStoredBytes = 10;
  MemoryStore tiny(options);
  RequestHandler small(tiny, nullptr, {});
  // Built by hand because the fixture's send goes to the fixture's handler, not this one.
  Request request(http::verb::post, kFrame, 11);
  request.set(http::field::content_type, "application/json");
  request.body() = json::serialize(json::object{{"channel", kChannel}, {"payload", {{"page", "0123456789"}}}});
  request.prepare_payload();
  const Response answer = small.handle(request, "192.0.2.1");
  EXPECT_EQ(answer.result(), http::status::service_unavailable);
  EXPECT_EQ(bodyOf(answer), (json::object{{"error", "the relay holds as many bytes as it may"}}));
}

TEST_F(RelayApiTest, ReadsFrameBodiesUpToTheFrameLimitAndOthersUpToTheSmallOne) {
  // 64 MiB, 67,108,864 bytes, for frame posts, chosen by path with the query ignored; every other
  // target, relay or not, gets 64 KiB, 65,536.
  EXPECT_EQ(handler.bodyLimit("/api/overlay/frame"), 64u * 1024 * 1024);
  EXPECT_EQ(handler.bodyLimit("/api/overlay/frame?channel=x"), 64u * 1024 * 1024);
  EXPECT_EQ(handler.bodyLimit("/api/overlay/presence"), 64u * 1024);
  EXPECT_EQ(handler.bodyLimit("/api/overlay/signal"), 64u * 1024);
  EXPECT_EQ(handler.bodyLimit("/index.html"), 64u * 1024);
}
