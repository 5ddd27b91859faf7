// Where the update manifest lives: the vendor's service origin (a build
// setting, overridable per machine for staging servers and tests) followed by
// the path the vendor publishes the Windows build's manifest under.
#include <QtGlobal>

#include "quillex_host/commands.hpp"

#ifndef QUILLEX_UPDATE_ORIGIN
#define QUILLEX_UPDATE_ORIGIN "https://updates.quillex.cn"
#endif

namespace quillex::host {

QUrl updateManifestUrl() {
  QString origin = qEnvironmentVariable("QUILLEX_UPDATE_ORIGIN").trimmed();
  if (origin.isEmpty()) origin = QStringLiteral(QUILLEX_UPDATE_ORIGIN);
  while (origin.endsWith(QLatin1Char('/'))) origin.chop(1);
  return QUrl(origin + QStringLiteral("/updates/whiteboard/windows/stable/latest.json"));
}

}  // namespace quillex::host
