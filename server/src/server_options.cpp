/*
 * Parses the server's arguments as flag and value pairs into a ServerOptions that starts from its
 * defaults. A repeated flag overwrites the earlier value, except --origin, which appends each one.
 * The first problem stops parsing and is written through *error, so error must be non-null
 * whenever the arguments can be wrong.
 */
#include "server_options.hpp"

#include <charconv>

namespace quillex::server {
namespace {

// Accepts the whole text only as a decimal integer within [low, high]. "80" passes, while "80x",
// "" and, for low 0, "-1" fail; from_chars also rejects a leading "+" or spaces.
std::optional<long long> wholeNumber(std::string_view text, long long low, long long high) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

std::optional<ServerOptions> parseServerOptions(const std::vector<std::string_view>& args, std::string* error) {
  ServerOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view name = args[i];
    // --help takes no value and does not stop parsing, so later bad arguments are still reported.
    if (name == "--help" || name == "-h") {
      options.help = true;
      continue;
    }
    // Every other flag needs a following value. A last argument without one is reported as needing
    // a value when it starts with "--", and as unknown otherwise.
    if (i + 1 >= args.size()) {
      *error = name.starts_with("--") ? std::string(name) + " needs a value" : "unknown option " + std::string(name);
      return std::nullopt;
    }
    const std::string_view value = args[++i];
    const auto bad = [&](std::string_view what) {
      *error = std::string(name) + " " + std::string(value) + ": " + std::string(what);
      return std::nullopt;
    };
    if (name == "--address") {
      options.address = value;
    } else if (name == "--port") {
      const auto port = wholeNumber(value, 0, 65535);
      if (!port) return bad("not a port number");
      options.port = static_cast<std::uint16_t>(*port);
    } else if (name == "--assets") {
      options.assets = std::filesystem::path(value);
    } else if (name == "--origin") {
      // Refuses "*" and any text without a scheme separator, so each allowed origin is named
      // explicitly.
      if (value.find("://") == std::string_view::npos || value == "*") return bad("not an origin like https://host");
      options.origins.emplace_back(value);
    } else if (name == "--store") {
      if (value == "memory") {
        options.store = ServerOptions::Store::memory;
      } else if (value == "redis") {
        options.store = ServerOptions::Store::redis;
      } else {
        return bad("the store is memory or redis");
      }
    } else if (name == "--redis") {
      const auto address = parseRedisAddress(value);
      if (!address) return bad("not HOST:PORT");
      options.redis = *address;
    } else if (name == "--threads") {
      const auto threads = wholeNumber(value, 1, 256);
      if (!threads) return bad("not a number of threads from 1 to 256");
      options.threads = static_cast<std::size_t>(*threads);
    } else if (name == "--rate") {
      // 0 is accepted and stored as 0.0, which the usage text describes as no limit.
      const auto rate = wholeNumber(value, 0, 1'000'000);
      if (!rate) return bad("not a number of requests per second");
      options.rate = static_cast<double>(*rate);
    } else {
      *error = "unknown option " + std::string(name);
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace quillex::server
