/*
 * Turns each parsed request into a complete response. RequestHandler::handle asks Parts::route for
 * an answer, then sets the version, keep-alive and payload length, and applies the HEAD and
 * 204/304 rules. Parts holds the relay API, an optional static site, the CORS policy and the
 * per-peer rate limiter. route splits the target, and answer applies the rate limit before
 * anything else, then sends paths under "/api/" through relayRequest and all others to the site.
 * Every answer from route gets relay headers or page headers by path, including errors such as
 * 429.
 */
#include "quillex_server/request_handler.hpp"

#include <optional>

#include "cors.hpp"
#include "http_answers.hpp"
#include "rate_limiter.hpp"
#include "relay_api.hpp"
#include "security_headers.hpp"
#include "static_site.hpp"
#include "url_text.hpp"

namespace quillex::server {
namespace {

constexpr std::string_view kRelayPrefix = "/api/overlay/";

// Answers a CORS preflight with 204. A refused origin never gets here, because relayRequest
// returns 403 first, and the allowed origin itself is added afterwards only for a crossOrigin
// verdict.
Response preflight(const Request& request) {
  Response response = emptyAnswer(http::status::no_content);
  response.set(http::field::access_control_allow_methods, "GET, POST");
  response.set(http::field::access_control_allow_headers, "Content-Type");
  // Browsers may cache this preflight answer for 600 seconds before asking again.
  response.set(http::field::access_control_max_age, "600");
  // Chromium asks before a public page may reach a loopback server.
  if (request["Access-Control-Request-Private-Network"] == "true") {
    response.set("Access-Control-Allow-Private-Network", "true");
  }
  return response;
}

}  // namespace

struct RequestHandler::Parts {
  RelayApi relay;
  std::optional<StaticSite> site;
  CorsPolicy cors;
  RateLimiter limiter;

  Response route(const Request& request, std::string_view peer);
  Response answer(const Request& request, const SplitTarget& target, bool relayPath, std::string_view peer);
  Response relayRequest(const Request& request, std::string_view path, std::string_view query);
};

// The site is built only when assets are given; without it every non-"/api/" path answers 404.
// limits_ is kept outside Parts so bodyLimit can read it without routing.
RequestHandler::RequestHandler(RelayStore& store, const AssetSource* assets, HandlerOptions options)
    : parts_(new Parts{RelayApi(store, options.limits), std::nullopt, CorsPolicy(options.allowedOrigins),
                       RateLimiter(RateLimit{options.requestsPerSecond, options.requestBurst})}),
      limits_(options.limits) {
  if (assets) parts_->site.emplace(*assets);
}

RequestHandler::~RequestHandler() = default;

std::size_t RequestHandler::bodyLimit(std::string_view target) const {
  // Compares the still-encoded path with the query cut off, so "/api/overlay/frame?channel=a" gets
  // frameBodyBytes and every other target, static paths and GETs included, gets smallBodyBytes.
  return splitTarget(target).path == "/api/overlay/frame" ? limits_.frameBodyBytes : limits_.smallBodyBytes;
}

Response RequestHandler::handle(const Request& request, std::string_view peer) {
  Response response = parts_->route(request, peer);
  response.version(request.version());
  response.keep_alive(request.keep_alive());
  // prepare_payload sets Content-Length from the body before the HEAD step clears the body, which
  // is how a HEAD answer keeps the length GET would have sent.
  response.prepare_payload();
  // 204 and 304 never carry a body, nor a length of one.
  const auto status = response.result();
  if (status == http::status::no_content || status == http::status::not_modified) {
    response.erase(http::field::content_length);
  }
  // HEAD: the headers of GET, Content-Length included, without the body.
  if (request.method() == http::verb::head) response.body().clear();
  return response;
}

Response RequestHandler::Parts::route(const Request& request, std::string_view peer) {
  const SplitTarget target = splitTarget(request.target());
  // Any "/api/" path counts as relay, even one outside "/api/overlay/"; such a path still passes
  // the CORS check and then gets 404 from relayRequest.
  const bool relayPath = target.path.starts_with("/api/");
  Response response = answer(request, target, relayPath, peer);
  if (relayPath)
    addRelayHeaders(response);
  else
    addPageHeaders(response);
  return response;
}

Response RequestHandler::Parts::answer(const Request& request, const SplitTarget& target, bool relayPath,
                                       std::string_view peer) {
  // Rate limiting comes first, so a refused peer costs no CORS, relay or file work; Retry-After
  // asks it to wait one second.
  if (!limiter.allow(peer)) {
    Response answer = errorAnswer(http::status::too_many_requests, "too many requests");
    answer.set(http::field::retry_after, "1");
    return answer;
  }
  if (relayPath) return relayRequest(request, target.path, target.query);
  if (!site) return errorAnswer(http::status::not_found, "not found");
  return site->handle(request, target.path);
}

Response RequestHandler::Parts::relayRequest(const Request& request, std::string_view path, std::string_view query) {
  const std::string_view origin = request[http::field::origin];
  const CorsPolicy::Verdict verdict = cors.judge(origin, request[http::field::host]);
  if (verdict == CorsPolicy::Verdict::refused) {
    return errorAnswer(http::status::forbidden, "this origin may not use the relay");
  }
  // The CORS verdict is applied before the path is looked at, so a refused origin gets 403 even
  // for an unknown relay path. OPTIONS on any "/api/overlay/" name is a preflight and never
  // reaches RelayApi.
  Response response = !path.starts_with(kRelayPrefix) ? errorAnswer(http::status::not_found, "unknown relay request")
                      : request.method() == http::verb::options
                          ? preflight(request)
                          : relay.handle(request, path.substr(kRelayPrefix.size()), query);
  // A cross-origin caller gets its own Origin echoed back, and Vary: Origin keeps caches from
  // handing that answer to a different origin.
  if (verdict == CorsPolicy::Verdict::crossOrigin) {
    response.set(http::field::access_control_allow_origin, origin);
    response.set(http::field::vary, "Origin");
  }
  return response;
}

}  // namespace quillex::server
