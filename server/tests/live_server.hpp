// A real server on a loopback port for the tests, over either store, with
// a small built page in a temporary folder.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "quillex_server/http_server.hpp"
#include "quillex_server/memory_store.hpp"
#include "quillex_server/redis_store.hpp"
#include "quillex_server/request_handler.hpp"

namespace quillex::server::test_support {

enum class Backend { memory, redis };
void PrintTo(Backend backend, std::ostream* out);

// The page every live server serves, and a file beside it that must stay
// unreachable; removed with the test process's temporary files.
std::filesystem::path builtPageFolder();

std::unique_ptr<RelayStore> openStore(Backend backend);

struct LiveServer {
  explicit LiveServer(std::unique_ptr<RelayStore> relayStore, HandlerOptions options = defaultOptions(),
                      ServerLimits limits = {});
  explicit LiveServer(Backend backend, HandlerOptions options = defaultOptions(), ServerLimits limits = {})
      : LiveServer(openStore(backend), std::move(options), limits) {}

  static HandlerOptions defaultOptions();

  std::unique_ptr<RelayStore> store;
  FolderAssets assets;
  RequestHandler handler;
  HttpServer server;
  std::uint16_t port;
};

}  // namespace quillex::server::test_support
