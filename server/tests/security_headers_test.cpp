// The headers that keep the page from running anything but its own code and
// from being framed, on every answer: the page (also as the overlay view),
// its files, its errors and the relay's JSON.
#include <gtest/gtest.h>

#include <map>

#include "quillex_server/memory_store.hpp"
#include "quillex_server/request_handler.hpp"

using namespace quillex::server;

namespace {

// The page's policy as the page and its importers need it, written out in
// full so that any change to what the server sends shows here.
constexpr char kPagePolicy[] =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self' blob:; style-src 'self' "
    "'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data: blob:; media-src 'self' data: blob: "
    "mediastream:; connect-src 'self' data: blob: http://127.0.0.1:* ws://127.0.0.1:* https://updates.quillex.cn; "
    "frame-src 'self' blob: about:; object-src 'none'; base-uri 'self'; form-action 'none'; frame-ancestors 'none'";
// The relay answers only with JSON, so its policy lets nothing load and forbids framing as well.
constexpr char kRelayPolicy[] = "default-src 'none'; frame-ancestors 'none'";
constexpr char kChannel[] = "0123456789abcdef0123456789abcdef";

// An in-memory AssetSource with three files, so these tests need no folder on disk.
class PageFiles final : public AssetSource {
 public:
  std::optional<std::string> read(std::string_view path) const override {
    // std::less<> makes the map transparent, so find can take the string_view path without
    // building a std::string.
    static const std::map<std::string, std::string, std::less<>> files = {
        {"index.html", "<!doctype html><title>board</title>"},
        {"assets/index-1a2b.js", "export {};"},
        {"engine.wasm", std::string("\0asm\1\0\0\0", 8)}};
    const auto found = files.find(path);
    // An unknown path answers std::nullopt, which the cases below expect to surface as 404.
    if (found == files.end()) return std::nullopt;
    return found->second;
  }
};

class SecurityHeadersTest : public ::testing::Test {
 protected:
  Response send(http::verb method, const std::string& target, const std::string& origin = {},
                const std::string& body = {}) {
    Request request(method, target, 11);
    request.set(http::field::host, "127.0.0.1:47321");
    if (!origin.empty()) request.set(http::field::origin, origin);
    if (!body.empty()) {
      request.set(http::field::content_type, "application/json");
      request.body() = body;
      // prepare_payload sets Content-Length from the body so the request is complete when the
      // handler reads it.
      request.prepare_payload();
    }
    return handler.handle(request, "192.0.2.1");
  }

  MemoryStore store;
  PageFiles files;
  // An immediately invoked lambda builds the options in place, since a member initializer cannot
  // set fields one by one.
  RequestHandler handler{store, &files, [] {
                           HandlerOptions options;
                           options.allowedOrigins = {"quillex://app.quillex.local"};
                           return options;
                         }()};
};

// Origin and body default to empty, so most cases list only what, method, target and status.
struct Case {
  const char* what;
  http::verb method;
  std::string target;
  http::status status;
  std::string origin = {};
  std::string body = {};
};

}  // namespace

TEST_F(SecurityHeadersTest, ThePageItsFilesAndItsErrorsCarryThePagePolicyAndAreNeverFramed) {
  // Covers success, the overlay mode, an address with no file behind it, a script, binary content,
  // HEAD, and the 404, 400 and 405 errors; each must carry the same headers.
  const Case cases[] = {
      {"the page", http::verb::get, "/", http::status::ok},
      {"the overlay view", http::verb::get, std::string("/?mode=overlay&channel=") + kChannel, http::status::ok},
      {"one of the page's own addresses", http::verb::get, "/boards/42", http::status::ok},
      {"a script", http::verb::get, "/assets/index-1a2b.js", http::status::ok},
      {"the engine", http::verb::get, "/engine.wasm", http::status::ok},
      {"the page's headers alone", http::verb::head, "/index.html", http::status::ok},
      {"a missing file", http::verb::get, "/assets/missing.js", http::status::not_found},
      {"a path out of the folder", http::verb::get, "/%2e%2e/secret", http::status::bad_request},
      {"a method the site does not take", http::verb::post, "/index.html", http::status::method_not_allowed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Response answer = send(c.method, c.target);
    EXPECT_EQ(answer.result(), c.status);
    EXPECT_EQ(answer["Content-Security-Policy"], kPagePolicy);
    EXPECT_EQ(answer["X-Frame-Options"], "DENY");
    EXPECT_EQ(answer["X-Content-Type-Options"], "nosniff");
    // Exactly one policy header, so no second, looser one can sit next to it.
    EXPECT_EQ(answer.count("Content-Security-Policy"), 1u);
  }
}

// A 304 answer carries the policy too; the tag comes from a first GET of the same page.
TEST_F(SecurityHeadersTest, ARevalidatedPageKeepsItsPolicy) {
  const std::string tag(send(http::verb::get, "/").at(http::field::etag));
  Request request(http::verb::get, "/", 11);
  // Unlike send, this request sets no Host header, and it still gets its 304.
  request.set(http::field::if_none_match, tag);
  const Response answer = handler.handle(request, "192.0.2.1");
  EXPECT_EQ(answer.result(), http::status::not_modified);
  EXPECT_EQ(answer["Content-Security-Policy"], kPagePolicy);
  EXPECT_EQ(answer["X-Frame-Options"], "DENY");
}

// Every relay answer, refusals, errors and the preflight included, carries the relay policy and
// never the page policy.
TEST_F(SecurityHeadersTest, TheRelaysAnswersLoadAndRunNothing) {
  const std::string presence = std::string("/api/overlay/presence?channel=") + kChannel;
  const Case cases[] = {
      {"presence", http::verb::get, presence, http::status::ok},
      {"presence from the board", http::verb::get, presence, http::status::ok, "quillex://app.quillex.local"},
      {"a heartbeat", http::verb::post, "/api/overlay/presence", http::status::no_content, "",
       std::string(R"({"channel":")") + kChannel + R"(","sourceId":"receiver-1"})"},
      {"no frame yet", http::verb::get, std::string("/api/overlay/frame?channel=") + kChannel,
       http::status::no_content},
      {"a bad channel", http::verb::get, "/api/overlay/presence?channel=x", http::status::bad_request},
      {"an unknown request", http::verb::get, "/api/overlay/none", http::status::not_found},
      {"a refused origin", http::verb::get, presence, http::status::forbidden, "https://elsewhere.example"},
      {"a preflight", http::verb::options, "/api/overlay/frame", http::status::no_content,
       "quillex://app.quillex.local"},
  };
  // A refused origin gets 403 but the same headers as an allowed one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Response answer = send(c.method, c.target, c.origin, c.body);
    EXPECT_EQ(answer.result(), c.status);
    EXPECT_EQ(answer["X-Content-Type-Options"], "nosniff");
    EXPECT_EQ(answer["Content-Security-Policy"], kRelayPolicy);
  }
}
