#include "injected_scripts.hpp"

#include <QFile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <stdexcept>

#include "asset_origin.hpp"

namespace quillex::host {
namespace {

QString readScript(const QString& resource) {
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing script " + resource.toStdString());
  // One place names the asset host; the scripts receive it here.
  return QString::fromUtf8(file.readAll()).replace(QStringLiteral("__QUILLEX_ASSET_HOST__"), QLatin1String(kAssetHost));
}

QWebEngineScript pageScript(const QString& name, const QString& source) {
  QWebEngineScript script;
  script.setName(name);
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

}  // namespace

void installInjectedScripts(QWebEngineScriptCollection& scripts) {
  // qwebchannel.js and the bootstrap share one function scope, so the page
  // sees neither the QWebChannel class nor Qt's transport; the host object
  // is offered once, to the page's own bridge module (bridge_bootstrap.js).
  // The link hand-off runs after the bridge and keeps the host object for itself.
  const QString bridge = QStringLiteral("(function () {\n") +
                         readScript(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + QStringLiteral("\n") +
                         readScript(QStringLiteral(":/host/bridge_bootstrap.js")) + QStringLiteral("\n})();\n");
  scripts.insert(
      pageScript(QStringLiteral("quillex-asset-fetch"), readScript(QStringLiteral(":/host/asset_fetch.js"))));
  scripts.insert(pageScript(QStringLiteral("quillex-bridge"), bridge));
  scripts.insert(
      pageScript(QStringLiteral("desktop-cache-recovery"), readScript(QStringLiteral(":/host/cache_recovery.js"))));
  scripts.insert(
      pageScript(QStringLiteral("quillex-link-handoff"), readScript(QStringLiteral(":/host/link_handoff.js"))));
}

}  // namespace quillex::host
