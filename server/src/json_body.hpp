// A request body read as one JSON object, with bounded nesting.
#pragma once

#include <boost/json/object.hpp>
#include <boost/json/storage_ptr.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quillex::server {

// The object, or nullopt with *error saying why ("the body is not valid
// JSON", "the body nests deeper than 64 levels", "the body is not a JSON
// object"). `storage` holds the parsed values (a monotonic resource makes
// parsing a large frame cheap).
std::optional<boost::json::object> parseObject(std::string_view body, std::size_t maxDepth,
                                               boost::json::storage_ptr storage, std::string* error);

// The string member `name`, or nullopt when missing or not a string.
std::optional<std::string_view> stringMember(const boost::json::object& object, std::string_view name);

}  // namespace quillex::server
