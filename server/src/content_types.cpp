/*
 * Chooses a static file's content type by matching the end of its name against a fixed table,
 * ignoring case; the first matching entry wins, and any name that matches none gets a generic
 * binary type.
 */
#include "content_types.hpp"

#include <array>
#include <utility>

namespace quillex::server {
namespace {

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = text[i];
    // Only the file name is folded, because the table's extensions are already lower case, so
    // "LOGO.PNG" matches ".png".
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view contentTypeFor(std::string_view path) {
  // Module scripts and workers load only with a JavaScript type, and
  // WebAssembly streams only as application/wasm.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".wasm", "application/wasm"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  // The array size must equal the number of entries listed: a surplus pair would have an empty
  // extension, which matches every path.
  for (const auto& [extension, type] : kTypes) {
    if (endsWithIgnoringCase(path, extension)) return type;
  }
  return "application/octet-stream";
}

}  // namespace quillex::server
