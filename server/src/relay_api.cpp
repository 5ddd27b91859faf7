/*
 * Serves the relay's three resources (presence, frame and signal) over GET and POST, turning JSON
 * bodies and query strings into RelayStore calls and the results into JSON answers. handle wraps
 * dispatch so that a full or unreachable store becomes a 503. dispatch chooses the handler by verb
 * and name, and requires a JSON content type on every POST. Each handler checks the channel first
 * and then its own fields, answering 400 with a message at the first failure. Reads that find
 * nothing answer 204.
 */
#include "relay_api.hpp"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/serialize.hpp>
#include <charconv>

#include "channel_id.hpp"
#include "http_answers.hpp"
#include "json_body.hpp"
#include "url_text.hpp"

namespace quillex::server {
namespace {

// Source ids are UUIDs and session ids 24 hexadecimal digits; the bound
// leaves room for other forms and keeps a heartbeat small.
constexpr std::size_t kMaxIdLength = 128;

constexpr std::string_view kBadChannel = "the channel id must be 16 to 64 hexadecimal digits";

Response badRequest(std::string_view message) { return errorAnswer(http::status::bad_request, message); }

// Compares the media type with its parameters and trailing blanks removed, ignoring ASCII case:
// "Application/JSON; charset=utf-8" matches, while "application/json-seq" does not.
bool isJsonContentType(std::string_view value) {
  value = value.substr(0, value.find(';'));
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  constexpr std::string_view kJson = "application/json";
  if (value.size() != kJson.size()) return false;
  for (std::size_t i = 0; i < kJson.size(); ++i) {
    const char c = value[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kJson[i]) return false;
  }
  return true;
}

// The store receives the string that canonicalChannelId returns, not the text as it was sent.
std::optional<std::string> channelOf(const boost::json::object& body) {
  const auto text = stringMember(body, "channel");
  return text ? canonicalChannelId(*text) : std::nullopt;
}

std::optional<std::string> channelOfQuery(std::string_view query) {
  const auto text = queryValue(query, "channel");
  return text ? canonicalChannelId(*text) : std::nullopt;
}

// The view points into body, so it is valid only while the parsed object lives.
std::optional<std::string_view> idMember(const boost::json::object& body, std::string_view name) {
  const auto id = stringMember(body, name);
  if (!id || id->empty() || id->size() > kMaxIdLength) return std::nullopt;
  return id;
}

std::optional<SignalType> signalTypeOf(std::string_view text) {
  if (text == "offer") return SignalType::offer;
  if (text == "answer") return SignalType::answer;
  return std::nullopt;
}

// Produces a quoted and escaped JSON string literal, for the session id that is spliced into a
// hand-built answer.
std::string jsonString(std::string_view text) { return boost::json::serialize(boost::json::string_view(text)); }

}  // namespace

RelayApi::RelayApi(RelayStore& store, RelayLimits limits) : store_(store), limits_(limits) {}

Response RelayApi::handle(const Request& request, std::string_view name, std::string_view query) {
  try {
    return dispatch(request, name, query);
  } catch (const StoreFull& full) {
    return errorAnswer(http::status::service_unavailable, full.what());
  } catch (const StoreUnavailable& unavailable) {
    return errorAnswer(http::status::service_unavailable, unavailable.what());
  }
}

Response RelayApi::dispatch(const Request& request, std::string_view name, std::string_view query) {
  // Unknown names answer 404 before the method is checked, so a bad name never yields a 405.
  if (name != "presence" && name != "frame" && name != "signal") {
    return errorAnswer(http::status::not_found, "unknown relay request");
  }
  if (request.method() == http::verb::get) {
    if (name == "presence") return getPresence(query);
    if (name == "frame") return getFrame(query);
    return getSignal(query);
  }
  if (request.method() != http::verb::post) {
    Response answer = errorAnswer(http::status::method_not_allowed, "the relay takes GET and POST");
    answer.set(http::field::allow, "GET, POST, OPTIONS");
    return answer;
  }
  // Only JSON: a page elsewhere cannot send that without the CORS preflight
  // the relay refuses it.
  if (!isJsonContentType(request[http::field::content_type])) {
    return errorAnswer(http::status::unsupported_media_type, "the body must be application/json");
  }
  if (name == "presence") return postPresence(request);
  if (name == "frame") return postFrame(request);
  return postSignal(request);
}

Response RelayApi::postPresence(const Request& request) {
  std::string error;
  // Passing {} uses the default memory resource; only frames are parsed into an arena.
  const auto body = parseObject(request.body(), limits_.jsonDepth, {}, &error);
  if (!body) return badRequest(error);
  const auto channel = channelOf(*body);
  if (!channel) return badRequest(kBadChannel);
  const auto sourceId = idMember(*body, "sourceId");
  if (!sourceId) return badRequest("sourceId must be a string of 1 to 128 characters");
  store_.recordHeartbeat(*channel, *sourceId);
  return emptyAnswer(http::status::no_content);
}

Response RelayApi::getPresence(std::string_view query) {
  const auto channel = channelOfQuery(query);
  if (!channel) return badRequest(kBadChannel);
  const Presence presence = store_.presence(*channel);
  // Answers 200 even when nobody is present, with active taken from the store.
  return jsonAnswer(http::status::ok, boost::json::serialize(boost::json::object{{"active", presence.active},
                                                                                 {"receiverId", presence.receiverId}}));
}

Response RelayApi::postFrame(const Request& request) {
  // A frame can be tens of MB: its parsed form lives in one arena dropped at
  // once, and only its text is kept.
  boost::json::monotonic_resource arena;
  std::string error;
  const auto body = parseObject(request.body(), limits_.jsonDepth, &arena, &error);
  if (!body) return badRequest(error);
  const auto channel = channelOf(*body);
  if (!channel) return badRequest(kBadChannel);
  const boost::json::value* payload = body->if_contains("payload");
  if (!payload || !payload->is_object()) return badRequest("payload must be an object");
  // Only the payload is stored, re-serialized from the parsed value, so the body's other members
  // and its original spacing are not kept.
  const std::int64_t revision = store_.putFrame(*channel, boost::json::serialize(*payload));
  return jsonAnswer(http::status::ok, boost::json::serialize(boost::json::object{{"revision", revision}}));
}

Response RelayApi::getFrame(std::string_view query) {
  const auto channel = channelOfQuery(query);
  if (!channel) return badRequest(kBadChannel);
  // A missing or empty since means 0, which asks for any held frame with a revision above 0.
  std::int64_t since = 0;
  if (const auto text = queryValue(query, "since"); text && !text->empty()) {
    // from_chars must consume the whole value: "12" passes, "12a" and "+12" are refused, and "-1"
    // parses but fails the check for a negative number.
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), since);
    if (error != std::errc() || end != text->data() + text->size() || since < 0) {
      return badRequest("since must be a revision (a whole number from 0)");
    }
  }
  const auto frame = store_.frameSince(*channel, since);
  if (!frame) return emptyAnswer(http::status::no_content);
  // The stored payload is already JSON text, so the answer is built by joining strings instead of
  // parsing it again: revision 42 gives {"revision":42,"payload":...}.
  std::string body = "{\"revision\":" + std::to_string(frame->revision) + ",\"payload\":";
  // Reserving first means the possibly large payload is copied into the string only once.
  body.reserve(body.size() + frame->payload->size() + 1);
  body.append(*frame->payload).append("}");
  return jsonAnswer(http::status::ok, std::move(body));
}

Response RelayApi::postSignal(const Request& request) {
  std::string error;
  const auto body = parseObject(request.body(), limits_.jsonDepth, {}, &error);
  if (!body) return badRequest(error);
  const auto channel = channelOf(*body);
  if (!channel) return badRequest(kBadChannel);
  const auto typeText = stringMember(*body, "signalType");
  const auto type = typeText ? signalTypeOf(*typeText) : std::nullopt;
  if (!type) return badRequest("signalType must be \"offer\" or \"answer\"");
  const auto sessionId = idMember(*body, "sessionId");
  if (!sessionId) return badRequest("sessionId must be a string of 1 to 128 characters");
  const boost::json::value* description = body->if_contains("description");
  // description must be an object with string members type and sdp; any other members are allowed
  // and stay in the stored text.
  if (!description || !description->is_object() || !stringMember(description->get_object(), "type") ||
      !stringMember(description->get_object(), "sdp")) {
    return badRequest("description must be a session description {type, sdp}");
  }
  store_.putSignal(*channel, *type, *sessionId, boost::json::serialize(*description));
  return emptyAnswer(http::status::no_content);
}

Response RelayApi::getSignal(std::string_view query) {
  const auto channel = channelOfQuery(query);
  if (!channel) return badRequest(kBadChannel);
  const auto typeText = queryValue(query, "signalType");
  const auto type = typeText ? signalTypeOf(*typeText) : std::nullopt;
  if (!type) return badRequest("signalType must be \"offer\" or \"answer\"");
  const auto signal = store_.signal(*channel, *type);
  if (!signal) return emptyAnswer(http::status::no_content);
  // description is stored JSON text and goes in unchanged, while the session id is quoted through
  // jsonString.
  return jsonAnswer(http::status::ok, "{\"sessionId\":" + jsonString(signal->sessionId) +
                                          ",\"description\":" + signal->description + "}");
}

}  // namespace quillex::server
