// Scripts the host adds to the page before the page's own scripts run.
#pragma once

class QWebEngineScriptCollection;

namespace quillex::host {

// In the page's own world, main frame only:
// - fetch() of the page's own files (the engine refuses the Fetch API on
//   custom schemes; see asset_fetch.js);
// - the bridge: Qt's qwebchannel.js and the bootstrap that defines
//   window.__quillexHost = { invoke(operation, args) → Promise, on(name, handler) };
// - desktop cache recovery: once per web-view session, removes stale service
//   workers and caches of earlier versions, then reloads;
// - link hand-off: target="_blank" links to web, mail and phone addresses
//   open in the system's default handler.
// Throws std::runtime_error when a script is missing from the resources.
void installInjectedScripts(QWebEngineScriptCollection& scripts);

}  // namespace quillex::host
