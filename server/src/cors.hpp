// Which pages may call the relay. Browsers send Origin on cross-origin
// requests and on same-origin POSTs; a request whose Origin is neither the
// server's own (its Host) nor one of the configured origins is refused, so
// a page elsewhere can neither read a channel nor write to one. Allowed
// origins are echoed one by one, never as "*", and no credentials are
// allowed: the relay has no cookies to protect.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillex::server {

class CorsPolicy {
 public:
  enum class Verdict {
    noOrigin,     // not from a browser page (or a same-origin GET): served
    sameOrigin,   // from a page the server itself serves
    crossOrigin,  // from a configured origin: served with CORS headers
    refused,
  };

  // Origins as browsers send them: "https://board.example.com",
  // "http://127.0.0.1:47321", "quillex://app.quillex.local".
  explicit CorsPolicy(std::vector<std::string> allowedOrigins);

  Verdict judge(std::string_view origin, std::string_view host) const;

 private:
  std::vector<std::string> allowed_;
};

}  // namespace quillex::server
