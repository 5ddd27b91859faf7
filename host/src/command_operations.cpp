// The host's own commands: the hardware encoder probe and the update manifest.
// Both can take seconds, so neither runs on the window's thread.
#include "operations.hpp"

#ifdef QUILLEX_HOST_COMMANDS
#include <QThreadPool>

#include "quillex_host/update_manifest.hpp"
#endif

namespace quillex::host {

#ifdef QUILLEX_HOST_COMMANDS
void addCommandOperations(OperationTable& table, const HostServices& services) {
  table[QStringLiteral("get_hardware_encoder_status")] = [](const QJsonObject&, const BridgeReply& reply) {
    // The probe blocks (driver and COM calls): a pool thread runs it, and
    // the reply carries the answer back to the window's thread.
    QThreadPool::globalInstance()->start([reply] { reply.resolve(hardwareEncoderStatus()); });
  };

  QNetworkAccessManager* network = services.network;
  table[QStringLiteral("fetch_update_manifest")] = [network](const QJsonObject&, const BridgeReply& reply) {
    ManifestFetchOptions options;
    options.tls = updateManifestTls();
    fetchUpdateManifest(
        *network, updateManifestUrl(),
        [reply](const QJsonValue& value, const QString& error) {
          if (!error.isEmpty()) {
            reply.reject(error);
          } else {
            reply.resolve(value);
          }
        },
        options);
  };
}
#else
void addCommandOperations(OperationTable&, const HostServices&) {}
#endif

}  // namespace quillex::host
