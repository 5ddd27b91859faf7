// A plain HTTP/1.1 client for the tests, on Beast: one request per
// connection unless a connection is kept.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quillex::server::test_support {

namespace http = boost::beast::http;
using Answer = http::response<http::string_body>;
using Headers = std::vector<std::pair<std::string, std::string>>;

class HttpConnection {
 public:
  explicit HttpConnection(std::uint16_t port);

  // Sends the request (Host and, with a body, Content-Length added) and
  // reads the answer; a HEAD answer is read without a body.
  Answer send(http::verb method, const std::string& target, const std::string& body = {}, const Headers& headers = {});
  // Writes raw bytes and reads whatever comes back until the server closes.
  std::string exchangeRaw(const std::string& bytes);

 private:
  boost::asio::io_context context_;
  boost::asio::ip::tcp::socket socket_{context_};
  std::uint16_t port_;
};

Answer request(std::uint16_t port, http::verb method, const std::string& target, const std::string& body = {},
               const Headers& headers = {});

// A POST with a JSON body.
Answer postJson(std::uint16_t port, const std::string& target, const std::string& body, const Headers& headers = {});

}  // namespace quillex::server::test_support
