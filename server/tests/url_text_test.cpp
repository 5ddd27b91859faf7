// Paths and queries as the server reads them: the static site's path rules
// decide what can never be served, whatever the spelling.
#include "url_text.hpp"

#include <gtest/gtest.h>

using namespace quillex::server;

// Each case pairs a request path with the relative file name assetPathOf must return: "/" maps to
// the empty name, while repeated slashes and "." segments collapse and percent escapes decode,
// UTF-8 bytes included.
TEST(AssetPath, MapsPathsToFilesInTheFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"/", ""},
      {"/index.html", "index.html"},
      {"/assets/index-DW97bPXV.js", "assets/index-DW97bPXV.js"},
      {"//assets///a.js", "assets/a.js"},
      {"/./icons/./icon-192.png", "icons/icon-192.png"},
      {"/%E7%99%BD%E6%9D%BF", "白板"},
      {"/a%20b.png", "a b.png"},
  };
  for (const auto& [path, file] : cases) {
    const auto mapped = assetPathOf(path);
    // ASSERT ends the test here, so an empty result is never dereferenced below.
    ASSERT_TRUE(mapped) << path;
    EXPECT_EQ(*mapped, file) << path;
  }
}

// Each input must yield no value, covering parent segments in any encoding, backslashes, drive
// letters, dot-files, encoded NUL or newline, malformed escapes, and paths that are empty or lack
// a leading slash.
TEST(AssetPath, RefusesEveryWayOutOfTheFolder) {
  for (const char* path : {
           "/../etc/passwd",
           "/assets/../../etc/passwd",
           "/..",
           "/%2e%2e/etc/passwd",
           "/%2E%2E%2Fetc%2Fpasswd",
           "/assets/%2e%2e%2f%2e%2e%2fsecret",
           "/.%2e/secret",
           "/%252e%252e/secret",  // encoded twice: decoded once to "%2e%2e", which is refused too
           "/..%5c..%5csecret",
           "/assets\\..\\secret",
           "/C:/Windows/win.ini",
           "/.env",
           "/.git/config",
           "/a%00.html",
           "/a%0a.html",
           "/bad%zz",
           "/bad%4",
           "relative/path",
           "",
       }) {
    EXPECT_FALSE(assetPathOf(path)) << path;
  }
}

TEST(Query, FindsTheFirstValueDecoded) {
  EXPECT_EQ(queryValue("channel=ab%43&since=12", "channel"), "abC");
  EXPECT_EQ(queryValue("channel=ab&since=12", "since"), "12");
  // Only the first of repeated keys counts.
  EXPECT_EQ(queryValue("a=1&a=2", "a"), "1");
  EXPECT_EQ(queryValue("x=a+b", "x"), "a b");
  EXPECT_EQ(queryValue("flag&x=1", "flag"), "");
  // Keys match whole, so "channels" is not "channel"; a malformed escape gives no value rather
  // than a partial one.
  EXPECT_EQ(queryValue("channels=1", "channel"), std::nullopt);
  EXPECT_EQ(queryValue("channel=%zz", "channel"), std::nullopt);
  EXPECT_EQ(queryValue("", "channel"), std::nullopt);
}

TEST(Target, SplitsPathQueryAndFragment) {
  const SplitTarget target = splitTarget("/api/overlay/frame?channel=1&since=2#x");
  EXPECT_EQ(target.path, "/api/overlay/frame");
  EXPECT_EQ(target.query, "channel=1&since=2");
  // The first '#' ends the target before any later '?', so this query is empty.
  EXPECT_EQ(splitTarget("/a#b?c").query, "");
}
