// The six relay requests under "/api/overlay/":
//   POST presence {channel, sourceId}              → 204
//   GET  presence?channel=                         → 200 {active, receiverId}
//   POST frame {channel, payload}                  → 200 {revision}
//   GET  frame?channel=&since=                     → 200 {revision, payload}, or 204 when nothing is newer
//   POST signal {channel, signalType, sessionId, description} → 204
//   GET  signal?channel=&signalType=               → 200 {sessionId, description}, or 204 when none
// An unknown channel reads as empty: inactive, no frame, no signal.
#pragma once

#include <string_view>

#include "quillex_server/relay_store.hpp"
#include "quillex_server/request_handler.hpp"

namespace quillex::server {

class RelayApi {
 public:
  RelayApi(RelayStore& store, RelayLimits limits);

  // `name` is the path after "/api/overlay/", `query` the encoded query.
  Response handle(const Request& request, std::string_view name, std::string_view query);

 private:
  Response dispatch(const Request& request, std::string_view name, std::string_view query);
  Response postPresence(const Request& request);
  Response getPresence(std::string_view query);
  Response postFrame(const Request& request);
  Response getFrame(std::string_view query);
  Response postSignal(const Request& request);
  Response getSignal(std::string_view query);

  RelayStore& store_;
  RelayLimits limits_;
};

}  // namespace quillex::server
