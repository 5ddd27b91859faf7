// The Content-Security-Policy of the board's page, kept here once for every
// place that serves it: scripts, workers and WebAssembly only from the page's
// own origin, no inline script, no plugins, frames only of its own origin,
// blob: and about: (what the importers show documents in), and connections
// only to its origin, the relay on this machine and the update server.
// Servers add frame-ancestors, which a policy in a meta tag cannot carry.
#pragma once

#include <string_view>

namespace quillex::server {

inline constexpr std::string_view kPageContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self' blob:; "
    "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data: blob:; "
    "media-src 'self' data: blob: mediastream:; "
    "connect-src 'self' data: blob: http://127.0.0.1:* ws://127.0.0.1:* https://updates.quillex.cn; "
    "frame-src 'self' blob: about:; object-src 'none'; base-uri 'self'; form-action 'none'";

}  // namespace quillex::server
