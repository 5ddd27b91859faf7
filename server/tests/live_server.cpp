/*
 * Builds the tests' live servers: a page folder made once per process under the temporary
 * directory, a store of either kind, and a LiveServer that ties store, folder assets, request
 * handler and HTTP server together on a loopback port. Members are built in declaration order, so
 * the handler gets the store and assets before the server gets the handler, and the port comes
 * from listen before start runs.
 */
#include "live_server.hpp"

#include <unistd.h>

#include <fstream>

#include "redis_process.hpp"

namespace quillex::server::test_support {
namespace fs = std::filesystem;

fs::path builtPageFolder() {
  static const fs::path folder = [] {
    // Named with the process id, so test processes running at once write separate folders.
    const fs::path root = fs::temp_directory_path() / ("quillex-live-" + std::to_string(::getpid()));
    fs::create_directories(root / "dist/assets");
    std::ofstream(root / "dist/index.html") << "<!doctype html><title>overlay</title>";
    std::ofstream(root / "dist/assets/index-DW97bPXV.js") << "export {};";
    std::ofstream(root / "dist/engine.wasm", std::ios::binary) << std::string("\0asm\1\0\0\0", 8);
    std::ofstream(root / "secret.txt") << "SECRET";
    // A static destructor, run at process exit, removes the whole root, secret.txt included.
    static const struct Cleanup {
      fs::path root;
      ~Cleanup() { fs::remove_all(root); }
    } cleanup{root};
    return root / "dist";
  }();
  return folder;
}

void PrintTo(Backend backend, std::ostream* out) { *out << (backend == Backend::memory ? "memory" : "redis"); }

std::unique_ptr<RelayStore> openStore(Backend backend) {
  if (backend == Backend::memory) return std::make_unique<MemoryStore>();
  return std::make_unique<RedisStore>(freshRedis());
}

HandlerOptions LiveServer::defaultOptions() {
  HandlerOptions options;
  options.allowedOrigins = {"quillex://app.quillex.local"};
  options.requestsPerSecond = 0;  // the tests send in bursts from one address
  return options;
}

LiveServer::LiveServer(std::unique_ptr<RelayStore> relayStore, HandlerOptions options, ServerLimits limits)
    : store(std::move(relayStore)),
      assets(builtPageFolder()),
      handler(*store, &assets, std::move(options)),
      server(handler, limits),
      port(server.listen("127.0.0.1", 0)) {
  server.start(2);
}

}  // namespace quillex::server::test_support
