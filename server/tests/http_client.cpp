#include "http_client.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>

namespace quillex::server::test_support {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

HttpConnection::HttpConnection(std::uint16_t port) : port_(port) {
  socket_.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
}

Answer HttpConnection::send(http::verb method, const std::string& target, const std::string& body,
                            const Headers& headers) {
  http::request<http::string_body> message(method, target, 11);
  message.set(http::field::host, "127.0.0.1:" + std::to_string(port_));
  for (const auto& [name, value] : headers) message.set(name, value);
  message.body() = body;
  // A POST gets a Content-Length even when its body is empty, so the server knows the body ends at
  // once; other requests with no body carry no length.
  if (!body.empty() || method == http::verb::post) message.prepare_payload();
  http::write(socket_, message);
  boost::beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // Raised to 256 MiB so the parser's default limit does not cut off large answers in tests.
  parser.body_limit(256 * 1024 * 1024);
  // A HEAD answer has a Content-Length but no body, and skip stops the parser from waiting for
  // one.
  if (method == http::verb::head) parser.skip(true);
  http::read(socket_, buffer, parser);
  return parser.release();
}

std::string HttpConnection::exchangeRaw(const std::string& bytes) {
  boost::system::error_code error;
  asio::write(socket_, asio::buffer(bytes), error);
  std::string answer;
  char chunk[4096];
  for (;;) {
    // Reads until an error, normally end of file when the server closes, so the call blocks for as
    // long as the server keeps the connection open.
    const std::size_t n = socket_.read_some(asio::buffer(chunk), error);
    answer.append(chunk, n);
    if (error) break;
  }
  return answer;
}

Answer request(std::uint16_t port, http::verb method, const std::string& target, const std::string& body,
               const Headers& headers) {
  return HttpConnection(port).send(method, target, body, headers);
}

Answer postJson(std::uint16_t port, const std::string& target, const std::string& body, const Headers& headers) {
  Headers all = headers;
  all.emplace_back("Content-Type", "application/json");
  return request(port, http::verb::post, target, body, all);
}

}  // namespace quillex::server::test_support
