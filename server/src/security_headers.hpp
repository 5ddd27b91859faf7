// Headers every answer carries, so that no other page can frame ours, no
// browser guesses a type the server did not send, and the page runs only its
// own code. The overlay view is the same page, opened by OBS as a top-level
// browser source, so it needs no framing either.
#pragma once

#include "quillex_server/request_handler.hpp"

namespace quillex::server {

// The page, its files and their errors: the page's policy, never framed.
void addPageHeaders(Response& response);
// The relay's JSON: nothing in it may load or run anything.
void addRelayHeaders(Response& response);

}  // namespace quillex::server
