// quillex-server: the relay for the live overlay and, with --assets, the
// built page, for a web deployment. Prints where it listens; SIGINT and
// SIGTERM end it cleanly.
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>

#include "quillex_server/http_server.hpp"
#include "quillex_server/memory_store.hpp"
#include "quillex_server/redis_store.hpp"
#include "quillex_server/request_handler.hpp"
#include "server_options.hpp"

using namespace quillex::server;

namespace {

std::unique_ptr<RelayStore> openStore(const ServerOptions& options) {
  if (options.store == ServerOptions::Store::memory) return std::make_unique<MemoryStore>();
  auto redis = std::make_unique<RedisStore>(options.redis, StoreOptions{}, options.threads);
  redis->ping();  // a wrong address fails now, not at the first request
  return redis;
}

std::string hostForUrl(const std::string& address) {
  return address.find(':') == std::string::npos ? address : "[" + address + "]";
}

}  // namespace

int main(int argc, char* argv[]) {
  // Redis connections write with plain write(): a connection Redis closed
  // must fail that request, not end the server.
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string error;
  const auto options = parseServerOptions(args, &error);
  if (!options) {
    std::fprintf(stderr, "quillex-server: %s\n%s", error.c_str(), kServerUsage);
    return 2;
  }
  if (options->help) {
    std::fputs(kServerUsage, stdout);
    return 0;
  }
  try {
    const std::unique_ptr<RelayStore> store = openStore(*options);
    std::unique_ptr<FolderAssets> assets;
    if (options->assets) assets = std::make_unique<FolderAssets>(*options->assets);
    HandlerOptions handlerOptions;
    handlerOptions.allowedOrigins = options->origins;
    handlerOptions.requestsPerSecond = options->rate;
    handlerOptions.requestBurst = 4 * options->rate;
    RequestHandler handler(*store, assets.get(), handlerOptions);
    HttpServer server(handler);
    const std::uint16_t port = server.listen(options->address, options->port);
    std::printf("quillex-server listening on http://%s:%u (store: %s%s%s)\n", hostForUrl(options->address).c_str(),
                port, options->store == ServerOptions::Store::memory ? "memory" : "redis",
                assets ? ", page: " : ", relay only", assets ? options->assets->string().c_str() : "");
    std::fflush(stdout);
    server.stopOnSignals();
    server.run(options->threads);
    std::printf("quillex-server stopped\n");
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "quillex-server: %s\n", failure.what());
    return 1;
  }
}
