// The command line of quillex-server.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillex_server/redis_store.hpp"

namespace quillex::server {

// The defaults stated here repeat the field initializers of ServerOptions below, so a change to
// one must be made to the other.
inline constexpr char kServerUsage[] =
    "usage: quillex-server [options]\n"
    "  --address ADDRESS   listen on this address (default 127.0.0.1; 0.0.0.0 for every interface)\n"
    "  --port PORT         listen on this port (default 8080; 0 takes a free one)\n"
    "  --assets FOLDER     serve the built page from this folder (ui/dist); without it only the relay\n"
    "  --origin ORIGIN     a page origin allowed to use the relay, e.g. https://board.example.com\n"
    "                      (repeatable; pages the server serves itself are always allowed)\n"
    "  --store memory|redis  where channels live (default memory)\n"
    "  --redis HOST:PORT   the Redis server for --store redis (default 127.0.0.1:6379)\n"
    "  --threads N         threads serving requests (default 2)\n"
    "  --rate N            requests per second per client address, bursts of 4 N (default 50; 0 for no limit)\n"
    "  --help              this text\n";

// The field initializers are the defaults, so an empty argument list yields them unchanged; redis
// keeps its default-constructed value unless --redis is given.
struct ServerOptions {
  enum class Store { memory, redis };

  std::string address = "127.0.0.1";
  std::uint16_t port = 8080;
  std::optional<std::filesystem::path> assets;
  std::vector<std::string> origins;
  Store store = Store::memory;
  RedisAddress redis;
  std::size_t threads = 2;
  // Requests per second per client address. It is a double, though the parser only stores whole
  // numbers from 0 to 1,000,000.
  double rate = 50;
  // Set by --help; parsing still continues and checks the remaining arguments.
  bool help = false;
};

// The options, or nullopt with *error naming what is wrong.
std::optional<ServerOptions> parseServerOptions(const std::vector<std::string_view>& args, std::string* error);

}  // namespace quillex::server
