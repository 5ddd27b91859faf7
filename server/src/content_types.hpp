// The content type a static file is served with, from its name.
#pragma once

#include <string_view>

namespace quillex::server {

// Unknown extensions are served as application/octet-stream, which browsers
// neither run nor render (with "nosniff").
std::string_view contentTypeFor(std::string_view path);

}  // namespace quillex::server
