// The built page for a web deployment (and, in the desktop host, for the
// overlay view OBS opens): GET and HEAD of its files.
// - Files under "assets/" carry a content hash in their names: cached for a
//   year as immutable. Everything else (index.html, the service worker,
//   engine.wasm, the manifest) is revalidated on every use ("no-cache", with
//   an ETag), so a new build is picked up at once.
// - A path without a file extension that names no file is one of the page's
//   own addresses and gets index.html; a missing file with an extension is 404.
#pragma once

#include <string_view>

#include "quillex_server/asset_source.hpp"
#include "quillex_server/request_handler.hpp"

namespace quillex::server {

class StaticSite {
 public:
  explicit StaticSite(const AssetSource& assets);

  Response handle(const Request& request, std::string_view encodedPath) const;

 private:
  const AssetSource& assets_;
};

}  // namespace quillex::server
