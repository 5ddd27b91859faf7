// Every request the server answers, without the network: the relay under
// "/api/overlay/" and the static site everywhere else. The HTTP server feeds
// it parsed requests; tests and the fuzzer call it directly.
#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quillex_server/asset_source.hpp"
#include "quillex_server/relay_store.hpp"

namespace quillex::server {

namespace http = boost::beast::http;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

struct RelayLimits {
  // Presence and signal bodies: a heartbeat is about 100 bytes, a session
  // description with its candidates a few KiB.
  std::size_t smallBodyBytes = 64 * 1024;
  // A frame is a whole page with every sample of every stroke: a page of
  // 2,000 strokes is tens of MB of JSON. 64 MiB takes such a page with room
  // to spare and still bounds what one request can make the server hold
  // (its text and its parsed form, a few times the size, while it is checked).
  std::size_t frameBodyBytes = 64 * 1024 * 1024;
  // Frames nest about eight levels (page, strokes, stroke, samples, sample);
  // deeper bodies are refused before they cost anything.
  std::size_t jsonDepth = 64;
};

struct HandlerOptions {
  std::vector<std::string> allowedOrigins;
  RelayLimits limits;
  double requestsPerSecond = 50;  // per client address; 0 turns the limit off
  double requestBurst = 200;
};

class RequestHandler {
 public:
  // `assets` may be null: then only the relay is served. Both must outlive
  // the handler.
  RequestHandler(RelayStore& store, const AssetSource* assets, HandlerOptions options);
  ~RequestHandler();

  // The largest body the server reads for a request to `target`.
  std::size_t bodyLimit(std::string_view target) const;

  // The answer, complete with Content-Length and keep-alive as the request
  // asked. `peer` is the client's address, for the rate limit.
  Response handle(const Request& request, std::string_view peer);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  RelayLimits limits_;
};

}  // namespace quillex::server
