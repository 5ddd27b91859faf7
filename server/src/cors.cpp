#include "cors.hpp"

#include <algorithm>

namespace quillex::server {
namespace {

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

CorsPolicy::CorsPolicy(std::vector<std::string> allowedOrigins) {
  for (const std::string& origin : allowedOrigins) {
    std::string normal = lowerCase(origin);
    while (normal.ends_with('/')) normal.pop_back();
    allowed_.push_back(std::move(normal));
  }
}

CorsPolicy::Verdict CorsPolicy::judge(std::string_view origin, std::string_view host) const {
  if (origin.empty()) return Verdict::noOrigin;
  const std::string normal = lowerCase(origin);
  if (std::find(allowed_.begin(), allowed_.end(), normal) != allowed_.end()) return Verdict::crossOrigin;
  // Same origin: the Origin's authority is the Host the request was sent to
  // (any scheme, so a server behind a TLS proxy recognises its own pages).
  const std::size_t separator = normal.find("://");
  if (separator != std::string::npos && !host.empty() && normal.substr(separator + 3) == lowerCase(host)) {
    return Verdict::sameOrigin;
  }
  return Verdict::refused;
}

}  // namespace quillex::server
