/*
 * Serves the built page's files for GET and HEAD from an AssetSource. The encoded path becomes a
 * relative asset path, which is read and answered with a content-derived ETag and a cache policy
 * chosen by whether the path lies under "assets/". A path with no extension that names no file
 * falls back to index.html. A matching If-None-Match turns the answer into a 304 with no body.
 */
#include "static_site.hpp"

#include <cstdint>
#include <cstdio>

#include "content_types.hpp"
#include "url_text.hpp"

namespace quillex::server {
namespace {

constexpr std::string_view kIndex = "index.html";

Response textAnswer(http::status status, std::string_view text) {
  // 11 means HTTP/1.1; RequestHandler::handle later overwrites the version with the request's own.
  Response response(status, 11);
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.body() = text;
  return response;
}

// A strong validator from the content (64-bit FNV-1a): the same bytes give
// the same tag in every server of a deployment, whatever the file times.
std::string entityTag(std::string_view bytes) {
  // The standard 64-bit FNV-1a offset basis and prime: each byte is xored in, then the hash is
  // multiplied by the prime.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  // Two quotes, 16 hex digits and the terminator use 19 of the 20 bytes.
  char text[20];
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
  return text;
}

bool matchesTag(std::string_view ifNoneMatch, std::string_view tag) {
  // A "*" anywhere in the header counts as a match, and tags are found by substring search, so a
  // list such as "a", "b" matches either entry.
  if (ifNoneMatch.find('*') != std::string_view::npos) return true;
  // Weak comparison, as for If-None-Match: W/"x" matches "x".
  return ifNoneMatch.find(tag) != std::string_view::npos;
}

// Looks for a dot only in the last segment: "assets/app.js" has one, "a.b/page" does not.
bool hasExtension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.find('.') != std::string_view::npos;
}

}  // namespace

StaticSite::StaticSite(const AssetSource& assets) : assets_(assets) {}

Response StaticSite::handle(const Request& request, std::string_view encodedPath) const {
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    Response answer = textAnswer(http::status::method_not_allowed, "method not allowed\n");
    answer.set(http::field::allow, "GET, HEAD");
    return answer;
  }
  auto path = assetPathOf(encodedPath);
  if (!path) return textAnswer(http::status::bad_request, "bad path\n");
  // The root "/" turns into an empty path and is served as index.html.
  if (path->empty()) *path = kIndex;
  auto bytes = assets_.read(*path);
  // "/settings" with no such file gets index.html, while a missing "/x.js" has an extension and
  // falls through to 404.
  if (!bytes && !hasExtension(*path)) {
    *path = kIndex;
    bytes = assets_.read(kIndex);
  }
  if (!bytes) return textAnswer(http::status::not_found, "not found\n");

  const bool hashed = path->starts_with("assets/");
  const std::string tag = entityTag(*bytes);
  Response response(http::status::ok, 11);
  response.set(http::field::cache_control, hashed ? "public, max-age=31536000, immutable" : "no-cache");
  response.set(http::field::etag, tag);
  // The 304 keeps ETag and Cache-Control but gets no Content-Type or body.
  if (matchesTag(request[http::field::if_none_match], tag)) {
    response.result(http::status::not_modified);
    return response;
  }
  response.set(http::field::content_type, contentTypeFor(*path));
  response.body() = std::move(*bytes);
  return response;
}

}  // namespace quillex::server
