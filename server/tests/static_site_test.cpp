// The built page served from a folder: types, cache rules, the page's own
// addresses falling back to index.html, and nothing outside the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "quillex_server/memory_store.hpp"
#include "quillex_server/request_handler.hpp"

using namespace quillex::server;
namespace fs = std::filesystem;

namespace {

// The cache rule expected for hashed files under assets.
constexpr char kImmutable[] = "public, max-age=31536000, immutable";

class StaticSiteTest : public ::testing::Test {
 protected:
  // Builds a site folder, a secret.txt one level above it and a link named escape inside the site
  // that points back at root, so the escape cases have a real file to reach.
  StaticSiteTest() {
    fs::create_directories(site / "assets");
    fs::create_directories(site / "icons");
    write(site / "index.html", "<!doctype html><title>board</title>");
    write(site / "assets/index-DW97bPXV.js", "export const x = 1;");
    write(site / "assets/worker-Bd.mjs", "self.onmessage = null;");
    write(site / "assets/index-BFgROVVJ.css", "body{}");
    write(site / "engine.wasm", std::string("\0asm\1\0\0\0", 8));
    write(site / "manifest.json", "{}");
    write(site / "service-worker.js", "// sw");
    write(site / "icons/icon-192.png", "png");
    write(site / "notes.xyz", "?");
    write(root / "secret.txt", "SECRET");
    // Through this link, /escape/secret.txt resolves on disk to root/secret.txt, outside the
    // served folder.
    fs::create_directory_symlink(root, site / "escape");
  }
  // Removes the whole root, the link included, after each test.
  ~StaticSiteTest() override { fs::remove_all(root); }

  // Binary mode keeps the NUL bytes of engine.wasm as written.
  static void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  Response send(http::verb method, const std::string& target, const std::string& ifNoneMatch = {}) {
    Request request(method, target, 11);
    request.set(http::field::host, "board.test");
    if (!ifNoneMatch.empty()) request.set(http::field::if_none_match, ifNoneMatch);
    return handler.handle(request, "192.0.2.1");
  }

  // The name holds the process id and the test's name, so parallel runs and different tests never
  // share a folder.
  fs::path root = fs::temp_directory_path() / ("quillex-site-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // site is declared after root, so it is built from an already initialized root.
  fs::path site = root / "dist";
  MemoryStore store;
  std::unique_ptr<FolderAssets> assets;
  // The comma expression creates site before FolderAssets is built, because the constructor body
  // that writes the files runs only after every member exists; assets keeps ownership and the
  // handler gets the raw pointer.
  RequestHandler handler{
      store, (assets = std::make_unique<FolderAssets>((fs::create_directories(site), site))).get(), {}};
};

}  // namespace

TEST_F(StaticSiteTest, ServesEachFileWithItsTypeAndCacheRule) {
  struct Case {
    const char* path;
    const char* type;
    const char* cache;
  };
  // Hashed files under assets get the year-long immutable rule; the page, the engine, the
  // manifest, the service worker and the icon get no-cache, and an unknown extension falls back to
  // application/octet-stream.
  const Case cases[] = {
      {"/", "text/html; charset=utf-8", "no-cache"},
      {"/index.html", "text/html; charset=utf-8", "no-cache"},
      {"/assets/index-DW97bPXV.js", "text/javascript; charset=utf-8", kImmutable},
      {"/assets/worker-Bd.mjs", "text/javascript; charset=utf-8", kImmutable},
      {"/assets/index-BFgROVVJ.css", "text/css; charset=utf-8", kImmutable},
      {"/engine.wasm", "application/wasm", "no-cache"},
      {"/manifest.json", "application/json", "no-cache"},
      {"/service-worker.js", "text/javascript; charset=utf-8", "no-cache"},
      {"/icons/icon-192.png", "image/png", "no-cache"},
      {"/notes.xyz", "application/octet-stream", "no-cache"},
  };
  for (const Case& c : cases) {
    const Response answer = send(http::verb::get, c.path);
    EXPECT_EQ(answer.result(), http::status::ok) << c.path;
    EXPECT_EQ(answer[http::field::content_type], c.type) << c.path;
    EXPECT_EQ(answer[http::field::cache_control], c.cache) << c.path;
    EXPECT_EQ(answer["X-Content-Type-Options"], "nosniff") << c.path;
  }
  // The engine body is compared with its length, so the bytes after the first NUL are checked too.
  EXPECT_EQ(send(http::verb::get, "/engine.wasm").body(), std::string("\0asm\1\0\0\0", 8));
}

TEST_F(StaticSiteTest, ThePagesOwnAddressesGetIndexAndMissingFilesGet404) {
  // None of these paths names a file in the site or has an extension, and each, the overlay query
  // included, answers index.html with no-cache.
  for (const char* path : {"/board", "/boards/42/edit", "/?mode=overlay&channel=0123456789abcdef0123456789abcdef"}) {
    const Response answer = send(http::verb::get, path);
    EXPECT_EQ(answer.result(), http::status::ok) << path;
    EXPECT_EQ(answer.body(), "<!doctype html><title>board</title>") << path;
    EXPECT_EQ(answer[http::field::cache_control], "no-cache") << path;
  }
  // A missing file with an extension is a 404 rather than the page, so a stale script name fails
  // visibly.
  for (const char* path : {"/missing.js", "/assets/index-old.js", "/icons/none.png"}) {
    EXPECT_EQ(send(http::verb::get, path).result(), http::status::not_found) << path;
  }
}

TEST_F(StaticSiteTest, NeverServesAFileOutsideTheFolder) {
  // Plain, percent-encoded in either case, backslash-encoded, double-encoded and mixed dot forms
  // of a parent step, plus the link; each must fail and no body may contain the secret.
  for (const char* path : {"/../secret.txt", "/%2e%2e/secret.txt", "/assets/%2E%2E%2F..%2Fsecret.txt",
                           "/..%5csecret.txt", "/%252e%252e/secret.txt", "/escape/secret.txt", "/.%2e/secret.txt"}) {
    const Response answer = send(http::verb::get, path);
    EXPECT_NE(answer.result(), http::status::ok) << path;
    // Checking the body as well as the status catches any error answer that would carry the file's
    // text.
    EXPECT_EQ(answer.body().find("SECRET"), std::string::npos) << path;
  }
}

TEST_F(StaticSiteTest, HeadAnswersTheHeadersOfGetWithoutTheBody) {
  const Response get = send(http::verb::get, "/assets/index-DW97bPXV.js");
  const Response head = send(http::verb::head, "/assets/index-DW97bPXV.js");
  EXPECT_EQ(head.result(), http::status::ok);
  EXPECT_EQ(head.body(), "");
  // HEAD reports the Content-Length a GET would send, not 0.
  EXPECT_EQ(head[http::field::content_length], std::to_string(get.body().size()));
  EXPECT_EQ(head[http::field::content_type], get[http::field::content_type]);
  EXPECT_EQ(head[http::field::etag], get[http::field::etag]);
}

TEST_F(StaticSiteTest, ARevalidationWithTheSameTagGets304) {
  const Response first = send(http::verb::get, "/index.html");
  const std::string tag(first[http::field::etag]);
  // The tag must be exactly 18 characters long.
  ASSERT_EQ(tag.size(), 18u);
  const Response again = send(http::verb::get, "/index.html", tag);
  EXPECT_EQ(again.result(), http::status::not_modified);
  EXPECT_EQ(again.body(), "");
  EXPECT_EQ(again[http::field::etag], tag);
  // Rewriting index.html changes its tag, so the old tag no longer matches and the full page comes
  // back with 200.
  write(site / "index.html", "<!doctype html><title>new build</title>");
  EXPECT_EQ(send(http::verb::get, "/index.html", tag).result(), http::status::ok);
}

TEST_F(StaticSiteTest, TakesOnlyGetAndHead) {
  const Response answer = send(http::verb::post, "/index.html");
  EXPECT_EQ(answer.result(), http::status::method_not_allowed);
  // A 405 lists the accepted methods in Allow.
  EXPECT_EQ(answer[http::field::allow], "GET, HEAD");
}

TEST(StaticSite, WithoutAFolderOnlyTheRelayIsServed) {
  MemoryStore store;
  // With a null asset source there is no page, so even / answers 404.
  RequestHandler handler(store, nullptr, {});
  EXPECT_EQ(handler.handle(Request(http::verb::get, "/", 11), "192.0.2.1").result(), http::status::not_found);
}
