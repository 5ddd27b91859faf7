/*
 * Checks a channel id's length and that every character is a hex digit, answering the id in lower
 * case, or nullopt for anything else.
 */
#include "channel_id.hpp"

namespace quillex::server {

std::optional<std::string> canonicalChannelId(std::string_view text) {
  if (text.size() < kMinChannelIdLength || text.size() > kMaxChannelIdLength) return std::nullopt;
  std::string id;
  id.reserve(text.size());
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      id.push_back(c);
    } else if (c >= 'a' && c <= 'f') {
      id.push_back(c);
    } else if (c >= 'A' && c <= 'F') {
      // "3FA" becomes "3fa", the same channel as the lower-case spelling.
      id.push_back(static_cast<char>(c - 'A' + 'a'));
    } else {
      return std::nullopt;
    }
  }
  return id;
}

}  // namespace quillex::server
