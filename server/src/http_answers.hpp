// Small builders for the answers the handlers give.
#pragma once

#include <string>
#include <string_view>

#include "quillex_server/request_handler.hpp"

namespace quillex::server {

// A JSON answer; the relay's answers are never cached.
Response jsonAnswer(http::status status, std::string body);
// {"error": message}
Response errorAnswer(http::status status, std::string_view message);
// No body (204 and friends).
Response emptyAnswer(http::status status);

}  // namespace quillex::server
