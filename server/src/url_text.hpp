// The parts of a request target the server reads: its path and query, with
// percent-escapes decoded exactly once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillex::server {

struct SplitTarget {
  std::string_view path;   // still encoded
  std::string_view query;  // without the "?", still encoded
};

// "/a/b?x=1#f" → {"/a/b", "x=1"}; a fragment (never sent by browsers) is dropped.
SplitTarget splitTarget(std::string_view target);

// Decodes %XX escapes (and "+" as a space when `plusIsSpace`, as in a query);
// nullopt for a malformed escape or a decoded NUL.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace);

// The decoded value of the first `name` parameter of the query; nullopt when
// it is missing or malformed.
std::optional<std::string> queryValue(std::string_view query, std::string_view name);

// The file a static request names, relative to the site's folder:
// "/assets/app.js" → "assets/app.js", "/" → "". Empty and "." segments are
// skipped. Refused (nullopt): a path not starting with "/", malformed
// escapes, "..", segments starting with "." (hidden files, and "..." in
// every spelling), backslashes, colons and control characters, before or
// after decoding, so "%2e%2e", "%2F" and "..%5c" cannot climb out either.
std::optional<std::string> assetPathOf(std::string_view encodedPath);

}  // namespace quillex::server
