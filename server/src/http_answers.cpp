/*
 * Builds HTTP/1.1 answers marked no-store: JSON with its content type, an error object serialized
 * by Boost.JSON so the message is escaped, or no body at all.
 */
#include "http_answers.hpp"

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

namespace quillex::server {

Response jsonAnswer(http::status status, std::string body) {
  Response response(status, 11);
  response.set(http::field::content_type, "application/json");
  response.set(http::field::cache_control, "no-store");
  response.body() = std::move(body);
  return response;
}

Response errorAnswer(http::status status, std::string_view message) {
  return jsonAnswer(status, boost::json::serialize(boost::json::object{{"error", message}}));
}

Response emptyAnswer(http::status status) {
  // No Content-Type is set, since there is no body.
  Response response(status, 11);
  response.set(http::field::cache_control, "no-store");
  return response;
}

}  // namespace quillex::server
