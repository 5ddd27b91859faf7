/*
 * Sets the security headers on answers: pages carry the page's own content policy with framing
 * refused, and relay answers carry a policy that allows nothing to load.
 */
#include "security_headers.hpp"

#include <string>

#include "quillex_server/page_policy.hpp"

namespace quillex::server {
namespace {

const std::string& pagePolicy() {
  // Built once on first use and reused for every page answer; the language initializes a
  // function-local static only once, even across threads.
  static const std::string policy = std::string(kPageContentSecurityPolicy) + "; frame-ancestors 'none'";
  return policy;
}

}  // namespace

void addPageHeaders(Response& response) {
  response.set("Content-Security-Policy", pagePolicy());
  response.set("X-Frame-Options", "DENY");
  response.set("X-Content-Type-Options", "nosniff");
}

void addRelayHeaders(Response& response) {
  response.set("Content-Security-Policy", "default-src 'none'; frame-ancestors 'none'");
  response.set("X-Content-Type-Options", "nosniff");
}

}  // namespace quillex::server
