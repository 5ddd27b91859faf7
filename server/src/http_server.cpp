/*
 * Accepts TCP connections in one coroutine and serves each in its own coroutine on its own strand.
 * Each connection hands request after request to the RequestHandler until the client leaves, a
 * timer fires, an error occurs or an answer is not keep-alive. An atomic count of open connections
 * caps them, with a plain 503 past the cap. listen spawns the accept loop onto the context that
 * run or start drive; stop halts that context and joins the threads.
 */
#include "quillex_server/http_server.hpp"

#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <csignal>
#include <optional>
#include <thread>
#include <vector>

namespace quillex::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using boost::system::error_code;
// Hands back errors in a tuple instead of throwing, so each step chooses to answer, close or
// retry.
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

// Used for answers the server gives on its own; keep_alive(false) makes the client expect the
// close that follows, and prepare_payload sets Content-Length.
Response plainAnswer(http::status status, std::string_view text) {
  Response response(status, 11);
  response.set(http::field::content_type, "text/plain; charset=utf-8");
  response.body() = text;
  response.keep_alive(false);
  response.prepare_payload();
  return response;
}

}  // namespace

struct HttpServer::Impl {
  RequestHandler& handler;
  ServerLimits limits;
  asio::io_context context;
  tcp::acceptor acceptor{context};
  std::optional<asio::signal_set> signals;
  // Connections being served; raised in acceptLoop before serve is spawned and lowered when serve
  // completes. Refused connections are not counted.
  std::atomic<std::size_t> open{0};
  std::vector<std::thread> threads;
  std::uint16_t port = 0;
  std::uint64_t largestBody;

  Impl(RequestHandler& handler, ServerLimits limits)
      : handler(handler),
        limits(limits),
        largestBody(std::max(handler.bodyLimit("/api/overlay/frame"), handler.bodyLimit("/"))) {}

  asio::awaitable<void> acceptLoop();
  asio::awaitable<void> serve(tcp::socket socket);
  asio::awaitable<void> refuse(tcp::socket socket);
  asio::awaitable<void> answerAndClose(beast::tcp_stream& stream, http::status status, std::string_view text);
};

asio::awaitable<void> HttpServer::Impl::acceptLoop() {
  while (acceptor.is_open()) {
    // Each socket gets its own strand, so the steps of one connection never run at once on several
    // threads.
    auto [error, socket] = co_await acceptor.async_accept(asio::make_strand(context), kTuple);
    if (error == asio::error::operation_aborted || !acceptor.is_open()) co_return;
    if (error) {
      // Out of file descriptors and the like: wait a little instead of spinning.
      asio::steady_timer pause(context, std::chrono::milliseconds(50));
      co_await pause.async_wait(kTuple);
      continue;
    }
    if (open.load() >= limits.maxConnections) {
      asio::co_spawn(socket.get_executor(), refuse(std::move(socket)), asio::detached);
      continue;
    }
    ++open;
    // The completion handler runs both when serve returns and when it throws, and lowers the
    // count.
    asio::co_spawn(socket.get_executor(), serve(std::move(socket)), [this](std::exception_ptr) { --open; });
  }
}

asio::awaitable<void> HttpServer::Impl::answerAndClose(beast::tcp_stream& stream, http::status status,
                                                       std::string_view text) {
  Response answer = plainAnswer(status, text);
  // A fixed five-second cap on writing the closing answer, independent of the configured timeouts.
  stream.expires_after(std::chrono::seconds(5));
  co_await http::async_write(stream, answer, kTuple);
}

asio::awaitable<void> HttpServer::Impl::refuse(tcp::socket socket) {
  beast::tcp_stream stream(std::move(socket));
  co_await answerAndClose(stream, http::status::service_unavailable, "too many connections\n");
  error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

asio::awaitable<void> HttpServer::Impl::serve(tcp::socket socket) {
  std::string peer;
  {
    error_code error;
    // On failure, peer stays empty and reaches the handler as such.
    const tcp::endpoint remote = socket.remote_endpoint(error);
    if (!error) peer = remote.address().to_string();
  }
  beast::tcp_stream stream(std::move(socket));
  // The buffer outlives each request, so bytes read past the end of one request stay for the next
  // one on the connection.
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.header_limit(limits.headerBytes);
    // The head decides the limit; until then only the largest is known.
    parser.body_limit(largestBody);
    stream.expires_after(limits.headerTimeout);
    auto [error, bytes] = co_await http::async_read_header(stream, buffer, parser, kTuple);
    if (error == http::error::header_limit) {
      co_await answerAndClose(stream, http::status::request_header_fields_too_large, "request head too large\n");
      break;
    }
    if (error == http::error::body_limit) {
      co_await answerAndClose(stream, http::status::payload_too_large, "request body too large\n");
      break;
    }
    // Other parse errors in Beast's HTTP category get 400; end_of_stream, a client closing between
    // requests, closes silently, like socket errors and timeouts.
    if (error && error != http::error::end_of_stream &&
        error.category() == http::make_error_code(http::error::bad_target).category()) {
      co_await answerAndClose(stream, http::status::bad_request, "malformed request\n");
      break;
    }
    if (error) break;

    // Now that the target is known, a declared Content-Length over that target's own limit is
    // refused before any body byte is read.
    const std::uint64_t limit = handler.bodyLimit(parser.get().target());
    if (parser.content_length().value_or(0) > limit) {
      co_await answerAndClose(stream, http::status::payload_too_large, "request body too large\n");
      break;
    }
    parser.body_limit(limit);  // for chunked bodies, counted as they come
    // A client waiting for 100 Continue gets it only after its declared length has passed the
    // check above.
    if (parser.get()[http::field::expect] == "100-continue") {
      Response proceed(http::status::continue_, 11);
      co_await http::async_write(stream, proceed, kTuple);
    }
    stream.expires_after(limits.bodyTimeout);
    std::tie(error, bytes) = co_await http::async_read(stream, buffer, parser, kTuple);
    if (error == http::error::body_limit) {
      co_await answerAndClose(stream, http::status::payload_too_large, "request body too large\n");
      break;
    }
    if (error) break;

    Response response = handler.handle(parser.get(), peer);
    const bool keepAlive = response.keep_alive();
    stream.expires_after(limits.writeTimeout);
    std::tie(error, bytes) = co_await http::async_write(stream, response, kTuple);
    if (error || !keepAlive) break;
  }
  error_code ignored;
  // Half-closes the connection so the peer sees the end of the stream after the last answer.
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

HttpServer::HttpServer(RequestHandler& handler, ServerLimits limits) : impl_(std::make_unique<Impl>(handler, limits)) {}

HttpServer::~HttpServer() { stop(); }

std::uint16_t HttpServer::listen(const std::string& address, std::uint16_t port, bool fallbackToFreePort) {
  const tcp::endpoint endpoint(asio::ip::make_address(address), port);
  tcp::acceptor& acceptor = impl_->acceptor;
  acceptor.open(endpoint.protocol());
  acceptor.set_option(tcp::acceptor::reuse_address(true));
  error_code error;
  acceptor.bind(endpoint, error);
  // Port 0 already means any free port, so the retry applies only to a specific port.
  if (error == asio::error::address_in_use && fallbackToFreePort && port != 0) {
    acceptor.bind(tcp::endpoint(endpoint.address(), 0), error);
  }
  if (error) {
    acceptor.close();
    throw boost::system::system_error(error, "cannot listen on " + address + ":" + std::to_string(port));
  }
  acceptor.listen(asio::socket_base::max_listen_connections);
  impl_->port = acceptor.local_endpoint().port();
  // The loop starts only when run or start drives the context.
  asio::co_spawn(impl_->context, impl_->acceptLoop(), asio::detached);
  return impl_->port;
}

std::uint16_t HttpServer::port() const { return impl_->port; }

void HttpServer::stopOnSignals() {
  impl_->signals.emplace(impl_->context, SIGINT, SIGTERM);
  // Stops the context only on a signal, not when the wait is cancelled.
  impl_->signals->async_wait([this](const error_code& error, int) {
    if (!error) impl_->context.stop();
  });
}

void HttpServer::run(std::size_t threads) {
  // Starts at 1 because the calling thread serves too; context.run returns when the context stops
  // or runs out of work, and then stop joins the others.
  for (std::size_t i = 1; i < threads; ++i) impl_->threads.emplace_back([this] { impl_->context.run(); });
  impl_->context.run();
  stop();
}

void HttpServer::start(std::size_t threads) {
  for (std::size_t i = 0; i < threads; ++i) impl_->threads.emplace_back([this] { impl_->context.run(); });
}

void HttpServer::stop() {
  impl_->context.stop();
  for (std::thread& thread : impl_->threads) {
    // A thread never joins itself, since std::thread::join on the calling thread throws.
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
  }
  impl_->threads.clear();
}

}  // namespace quillex::server
