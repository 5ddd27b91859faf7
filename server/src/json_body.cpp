/*
 * Parses a request body into a Boost.JSON object with a nesting cap, giving one of three reasons
 * on failure, and reads string members from such an object as views without copying them.
 */
#include "json_body.hpp"

#include <boost/json/error.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/parse_options.hpp>

namespace quillex::server {

std::optional<boost::json::object> parseObject(std::string_view body, std::size_t maxDepth,
                                               boost::json::storage_ptr storage, std::string* error) {
  boost::json::parse_options options;
  options.max_depth = maxDepth;
  boost::system::error_code code;
  boost::json::value value = boost::json::parse(body, code, std::move(storage), options);
  // too_deep is itself a nonzero code, so it must be tested before the general check below or it
  // would be reported as invalid JSON.
  if (code == boost::json::error::too_deep) {
    *error = "the body nests deeper than " + std::to_string(maxDepth) + " levels";
    return std::nullopt;
  }
  if (code) {
    *error = "the body is not valid JSON";
    return std::nullopt;
  }
  if (!value.is_object()) {
    *error = "the body is not a JSON object";
    return std::nullopt;
  }
  return std::move(value.as_object());
}

std::optional<std::string_view> stringMember(const boost::json::object& object, std::string_view name) {
  const boost::json::value* member = object.if_contains(name);
  if (!member || !member->is_string()) return std::nullopt;
  // The view points into the object's storage and is valid only while that object lives.
  return std::string_view(member->get_string());
}

}  // namespace quillex::server
