/*
 * Splits a request target and decodes its parts. splitTarget cuts off the fragment and the query
 * without decoding anything, and queryValue and assetPathOf decode through percentDecode.
 * assetPathOf also checks every decoded segment, so a static path stays within the site folder.
 */
#include "url_text.hpp"

#include <vector>

namespace quillex::server {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Checked after decoding, so a literal "%" is refused: "%2525" decodes once to "%25" and is
// rejected, and nothing later can decode it a second time.
bool allowedInSegment(unsigned char c) { return c >= 0x20 && c != 0x7f && c != '\\' && c != ':' && c != '%'; }

}  // namespace

SplitTarget splitTarget(std::string_view target) {
  // The fragment is removed first, so a "?" inside a fragment never starts a query.
  target = target.substr(0, target.find('#'));
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos) return {target, {}};
  return {target.substr(0, question), target.substr(question + 1)};
}

std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Needs two characters after "%". For "a%4", i is 1 and 1 + 2 = 3 is not below the size 3,
      // so the escape is refused.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      c = ' ';
    }
    // A NUL is refused whether it is literal or comes from "%00".
    if (c == '\0') return std::nullopt;
    out.push_back(c);
  }
  return out;
}

std::optional<std::string> queryValue(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    const std::size_t equals = pair.find('=');
    const auto key = percentDecode(pair.substr(0, equals), true);
    // Keys are decoded before comparing, so "chan%6eel" matches "channel"; a malformed key is
    // skipped rather than failing the lookup.
    if (!key || *key != name) continue;
    // A parameter without "=" gives an empty value, not nullopt.
    return percentDecode(equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1), true);
  }
  return std::nullopt;
}

std::optional<std::string> assetPathOf(std::string_view encodedPath) {
  if (!encodedPath.starts_with('/')) return std::nullopt;
  const auto decoded = percentDecode(encodedPath, false);
  if (!decoded) return std::nullopt;
  std::string path;
  std::string_view rest = *decoded;
  // Segments are split after decoding, so "%2F" becomes a real slash that separates segments here,
  // and "%2e%2e" is seen as ".." and refused.
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (segment.empty()) continue;
    if (segment.starts_with('.')) {
      if (segment == ".") continue;
      return std::nullopt;
    }
    for (const char c : segment) {
      if (!allowedInSegment(static_cast<unsigned char>(c))) return std::nullopt;
    }
    if (!path.empty()) path.push_back('/');
    path.append(segment);
  }
  return path;
}

}  // namespace quillex::server
