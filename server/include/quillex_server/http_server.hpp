// The network side: HTTP/1.1 on one listening address, each request parsed
// with bounded size and time and handed to the RequestHandler.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "quillex_server/request_handler.hpp"

namespace quillex::server {

struct ServerLimits {
  // Connections open at once; past it a connection gets 503 and is closed.
  std::size_t maxConnections = 1024;
  // From a connection's first byte (or the end of its previous answer) to
  // the end of the request head: a client that trickles its head is cut off.
  std::chrono::milliseconds headerTimeout{10'000};
  // To read a body, and to write an answer: enough for the largest frame on
  // a slow upload.
  std::chrono::milliseconds bodyTimeout{120'000};
  std::chrono::milliseconds writeTimeout{120'000};
  std::uint32_t headerBytes = 16 * 1024;
};

class HttpServer {
 public:
  explicit HttpServer(RequestHandler& handler, ServerLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the address and port and answers the port. Port 0 takes a free
  // one; with `fallbackToFreePort`, so does a port that is taken. Throws
  // boost::system::system_error when binding fails.
  std::uint16_t listen(const std::string& address, std::uint16_t port, bool fallbackToFreePort = false);
  std::uint16_t port() const;

  // SIGINT and SIGTERM stop the server (call before run).
  void stopOnSignals();
  // Serves on this thread and `threads - 1` more until stop().
  void run(std::size_t threads = 1);
  // Serves on `threads` background threads; stop() (or the destructor) ends them.
  void start(std::size_t threads = 1);
  // Stops serving, drops open connections and joins the threads of start().
  // Called by the owner (or the destructor), not from the server's threads.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillex::server
