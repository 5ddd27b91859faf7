/*
 * Maps a path to a Content-Type by a case-insensitive match of its ending against a fixed table,
 * falling back to application/octet-stream.
 */
#include "mime_types.hpp"

#include <array>
#include <utility>

namespace quillex::host {

QByteArray mimeTypeForPath(const QString& path) {
  static constexpr std::array<std::pair<const char*, const char*>, 16> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".wasm", "application/wasm"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".jpg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain"},
      {".map", "application/json"},
  }};
  // The first match in table order wins. "app.MJS" gives text/javascript, and "x.js.map" gives
  // application/json, because only ".map" is a suffix of it.
  for (const auto& [extension, type] : kTypes) {
    if (path.endsWith(QLatin1String(extension), Qt::CaseInsensitive)) return QByteArray(type);
  }
  return QByteArrayLiteral("application/octet-stream");
}

}  // namespace quillex::host
