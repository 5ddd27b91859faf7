// Writing files the user asked for (recordings, exports). The page first asks
// here for a one-time address for the target path, then streams the bytes to
// the loopback endpoint (see upload_server.hpp). Only places the user chose
// are written (see write_permissions.hpp).
#include "json_args.hpp"
#include "operations.hpp"
#include "upload_server.hpp"
#include "write_permissions.hpp"

namespace quillex::host {

void addFileOperations(OperationTable& table, const HostServices& services) {
  UploadServer* uploads = services.uploads;
  std::shared_ptr<WritePermissions> permissions = services.permissions;
  std::shared_ptr<TemporaryFileJournal> journal = services.journal;
  // {path, size?} → {url}: PUT the file's bytes to url (create or replace).
  table[QStringLiteral("write_file_begin")] = [uploads, permissions, journal](const QJsonObject& object,
                                                                              const BridgeReply& reply) {
    JsonArgs args(object);
    const QString path = args.requiredString(QStringLiteral("path"));
    const std::optional<qint64> size = args.optionalByteCount(QStringLiteral("size"));
    if (!args.ok()) return reply.reject(args.error());
    QString target;
    if (const QString problem = permissions->writeProblem(path, &target); !problem.isEmpty()) {
      return reply.reject(problem);
    }

    QString error;
    const auto written = [permissions](const QString& file) { permissions->recordWritten(file); };
    const QUrl url = uploads->beginWrite(WriteTicket{target, size.value_or(-1), written, journal}, &error);
    if (url.isEmpty()) return reply.reject(error);
    reply.resolve(QJsonObject{{QStringLiteral("url"), url.toString()}});
  };
}

}  // namespace quillex::host
