// The board's emergency copy. While the page cannot write its database it
// keeps the board in local storage, which the web-view writes to disk only
// seconds later; a crash in between would lose the last strokes. The page
// therefore also hands the copy to the host, which writes it to a file in the
// data folder (a temporary file, synced, then renamed over the old copy), and
// reads it back at the next start.
#include <QDir>
#include <QFile>

#include "json_args.hpp"
#include "operations.hpp"
#include "profile_setup.hpp"
#include "upload_server.hpp"

namespace quillex::host {
namespace {

QString copyPath() { return QDir(dataFolder()).filePath(QStringLiteral("board-copy.json")); }

}  // namespace

void addBoardCopyOperations(OperationTable& table, const HostServices& services) {
  UploadServer* uploads = services.uploads;
  std::shared_ptr<TemporaryFileJournal> journal = services.journal;
  // {size} → {url}: PUT the copy's UTF-8 text to url; it replaces the old copy only once complete.
  table[QStringLiteral("board_copy_write_begin")] = [uploads, journal](const QJsonObject& object,
                                                                       const BridgeReply& reply) {
    JsonArgs args(object);
    const std::optional<qint64> size = args.optionalByteCount(QStringLiteral("size"));
    if (!args.ok()) return reply.reject(args.error());
    if (!QDir().mkpath(dataFolder())) return reply.reject(QStringLiteral("the data folder cannot be created"));
    QString error;
    const QUrl url = uploads->beginWrite(WriteTicket{copyPath(), size.value_or(-1), {}, journal}, &error);
    if (url.isEmpty()) return reply.reject(error);
    reply.resolve(QJsonObject{{QStringLiteral("url"), url.toString()}});
  };
  // {} → {text}: the copy's text, or null when there is none.
  table[QStringLiteral("board_copy_read")] = [](const QJsonObject&, const BridgeReply& reply) {
    QFile file(copyPath());
    if (!file.exists()) return reply.resolve(QJsonObject{{QStringLiteral("text"), QJsonValue::Null}});
    if (!file.open(QIODevice::ReadOnly)) return reply.reject(QStringLiteral("cannot read %1").arg(file.fileName()));
    reply.resolve(QJsonObject{{QStringLiteral("text"), QString::fromUtf8(file.readAll())}});
  };
  // {} → {}: the database holds the board again; the copy goes.
  table[QStringLiteral("board_copy_remove")] = [](const QJsonObject&, const BridgeReply& reply) {
    QFile file(copyPath());
    if (file.exists() && !file.remove()) return reply.reject(QStringLiteral("cannot remove %1").arg(file.fileName()));
    reply.resolve(QJsonObject{});
  };
}

}  // namespace quillex::host
