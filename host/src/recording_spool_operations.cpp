// The page's side of the recording spool (see recording_spool.hpp): begin a
// spool, append a piece through the file endpoint, list what earlier runs
// left, move a leftover where the user chose, remove one.
#include <QDir>
#include <QJsonArray>

#include "json_args.hpp"
#include "operations.hpp"
#include "recording_spool.hpp"
#include "upload_server.hpp"
#include "write_permissions.hpp"

namespace quillex::host {

void addRecordingSpoolOperations(OperationTable& table, const HostServices& services) {
  std::shared_ptr<RecordingSpool> spool = services.spool;
  UploadServer* uploads = services.uploads;
  std::shared_ptr<WritePermissions> permissions = services.permissions;

  // {extension} → {id}
  table[QStringLiteral("recording_spool_begin")] = [spool](const QJsonObject& object, const BridgeReply& reply) {
    JsonArgs args(object);
    const QString extension = args.requiredString(QStringLiteral("extension"));
    if (!args.ok()) return reply.reject(args.error());
    QString error;
    const QString id = spool->begin(extension, &error);
    if (id.isEmpty()) return reply.reject(error);
    reply.resolve(QJsonObject{{QStringLiteral("id"), id}});
  };
  // {id, size} → {url}: PUT the piece's bytes to url; they are added at the spool's end.
  table[QStringLiteral("recording_spool_append")] = [spool, uploads](const QJsonObject& object,
                                                                     const BridgeReply& reply) {
    JsonArgs args(object);
    const QString id = args.requiredString(QStringLiteral("id"));
    const std::optional<qint64> size = args.optionalByteCount(QStringLiteral("size"));
    if (!args.ok()) return reply.reject(args.error());
    const QString path = spool->pathOf(id);
    if (path.isEmpty()) return reply.reject(QStringLiteral("no recording spool %1").arg(id));
    WriteTicket ticket{path, size.value_or(-1)};
    ticket.append = true;
    QString error;
    const QUrl url = uploads->beginWrite(ticket, &error);
    if (url.isEmpty()) return reply.reject(error);
    reply.resolve(QJsonObject{{QStringLiteral("url"), url.toString()}});
  };
  // {} → {spools: [{id, size, modified (ms since the epoch), extension}]}
  table[QStringLiteral("recording_spool_list")] = [spool](const QJsonObject&, const BridgeReply& reply) {
    QJsonArray spools;
    for (const SpoolEntry& entry : spool->leftovers()) {
      spools.append(QJsonObject{{QStringLiteral("id"), entry.id},
                                {QStringLiteral("size"), static_cast<double>(entry.size)},
                                {QStringLiteral("modified"), static_cast<double>(entry.modified.toMSecsSinceEpoch())},
                                {QStringLiteral("extension"), entry.extension}});
    }
    reply.resolve(QJsonObject{{QStringLiteral("spools"), spools}});
  };
  // {id, path} → {path}: where the recording landed (path, or a free name beside it).
  table[QStringLiteral("recording_spool_recover")] = [spool, permissions](const QJsonObject& object,
                                                                          const BridgeReply& reply) {
    JsonArgs args(object);
    const QString id = args.requiredString(QStringLiteral("id"));
    const QString path = args.requiredString(QStringLiteral("path"));
    if (!args.ok()) return reply.reject(args.error());
    QString target;
    if (const QString problem = permissions->writeProblem(path, &target); !problem.isEmpty()) {
      return reply.reject(problem);
    }
    QString error;
    const QString landed = spool->recover(id, target, &error);
    if (landed.isEmpty()) return reply.reject(error);
    permissions->recordWritten(landed);
    reply.resolve(QJsonObject{{QStringLiteral("path"), QDir::toNativeSeparators(landed)}});
  };
  // {id} → {}
  table[QStringLiteral("recording_spool_discard")] = [spool](const QJsonObject& object, const BridgeReply& reply) {
    JsonArgs args(object);
    const QString id = args.requiredString(QStringLiteral("id"));
    if (!args.ok()) return reply.reject(args.error());
    spool->discard(id);
    reply.resolve(QJsonObject{});
  };
}

}  // namespace quillex::host
