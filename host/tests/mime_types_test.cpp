/*
 * Checks mimeTypeForPath on page files in the resource tree. The type follows the extension in any
 * letter case. An unknown extension such as .bin falls back to application/octet-stream.
 */
#include "mime_types.hpp"

#include <gtest/gtest.h>

using quillex::host::mimeTypeForPath;

TEST(MimeTypes, NamesThePageFiles) {
  EXPECT_EQ(mimeTypeForPath(QStringLiteral(":/ui/engine.wasm")), "application/wasm");
  EXPECT_EQ(mimeTypeForPath(QStringLiteral(":/ui/assets/index-52A5MM3b.js")), "text/javascript");
  EXPECT_EQ(mimeTypeForPath(QStringLiteral(":/ui/assets/index.css")), "text/css");
  EXPECT_EQ(mimeTypeForPath(QStringLiteral(":/ui/index.html")), "text/html");
  EXPECT_EQ(mimeTypeForPath(QStringLiteral(":/ui/manifest.json")), "application/json");
  EXPECT_EQ(mimeTypeForPath(QStringLiteral(":/ui/icons/icon-192.png")), "image/png");
  EXPECT_EQ(mimeTypeForPath(QStringLiteral(":/ui/cursor.svg")), "image/svg+xml");
  // .webmanifest gets its own manifest type rather than plain JSON.
  EXPECT_EQ(mimeTypeForPath(QStringLiteral(":/ui/site.webmanifest")), "application/manifest+json");
  EXPECT_EQ(mimeTypeForPath(QStringLiteral(":/ui/INDEX.HTML")), "text/html");
  EXPECT_EQ(mimeTypeForPath(QStringLiteral(":/ui/data.bin")), "application/octet-stream");
}
