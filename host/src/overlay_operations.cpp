// Where the page finds the relay the host runs for the live overlay.
#include "operations.hpp"
#include "overlay_server.hpp"

namespace quillex::host {

void addOverlayOperations(OperationTable& table, const HostServices& services) {
  OverlayServer* overlay = services.overlay;
  // {} → {origin}: "http://127.0.0.1:<port>", for relay requests and overlay links.
  table[QStringLiteral("overlay_server_origin")] = [overlay](const QJsonObject&, const BridgeReply& reply) {
    if (!overlay || overlay->origin().isEmpty()) {
      return reply.reject(QStringLiteral("the overlay server is not running: %1")
                              .arg(overlay ? overlay->error() : QStringLiteral("not started")));
    }
    reply.resolve(QJsonObject{{QStringLiteral("origin"), overlay->origin()}});
  };
}

}  // namespace quillex::host
