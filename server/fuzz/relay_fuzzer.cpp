// Bytes as they arrive on a connection: parsed into requests the way the
// server parses them and handed to the request handler, one after another,
// so later requests read what earlier ones stored. Every JSON answer must
// be valid JSON (frames and signals are answered by pasting stored text),
// and nothing may crash, leak or overflow.
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/json/parse.hpp>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "quillex_server/memory_store.hpp"
#include "quillex_server/request_handler.hpp"

using namespace quillex::server;

namespace {

class PageAssets final : public AssetSource {
 public:
  std::optional<std::string> read(std::string_view path) const override {
    static const std::map<std::string, std::string, std::less<>> files = {
        {"index.html", "<!doctype html>"}, {"assets/index-1a2b.js", "export {};"}, {"engine.wasm", "\0asm"}};
    const auto found = files.find(path);
    if (found == files.end()) return std::nullopt;
    return found->second;
  }
};

HandlerOptions fuzzOptions() {
  HandlerOptions options;
  options.allowedOrigins = {"quillex://app.quillex.local"};
  options.requestsPerSecond = 0;
  options.limits.frameBodyBytes = 1 << 20;  // what libFuzzer's inputs can reach
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::int64_t clock = 1'700'000'000'000;
  StoreOptions storeOptions;
  storeOptions.maxChannels = 8;
  storeOptions.maxStoredBytes = 1 << 16;
  MemoryStore store(storeOptions, [&clock] { return clock += 997; });
  PageAssets assets;
  RequestHandler handler(store, &assets, fuzzOptions());

  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!input.empty()) {
    http::request_parser<http::string_body> parser;
    parser.eager(true);
    parser.header_limit(16 * 1024);
    parser.body_limit(handler.bodyLimit("/api/overlay/frame"));
    boost::beast::error_code error;
    const std::size_t used = parser.put(boost::asio::buffer(input.data(), input.size()), error);
    if (error || used == 0) {
      // A request may end where the input does.
      if (error == http::error::need_more) parser.put_eof(error);
      if (error || !parser.is_done()) return 0;
    }
    input.remove_prefix(std::min(used, input.size()));
    if (!parser.is_done()) return 0;
    if (parser.get().payload_size().value_or(0) > handler.bodyLimit(parser.get().target())) return 0;

    const Response response = handler.handle(parser.get(), "192.0.2.1");
    if (response[http::field::content_type] == "application/json" && parser.get().method() != http::verb::head) {
      boost::system::error_code invalid;
      boost::json::parse(response.body(), invalid);
      if (invalid) std::abort();
    }
  }
  return 0;
}
