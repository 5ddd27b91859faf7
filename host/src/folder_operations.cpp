// The user's Videos and Downloads folders: the default places for recordings
// and exports.
#include <QDir>
#include <QStandardPaths>

#include "operations.hpp"

namespace quillex::host {
namespace {

Operation folderOf(QStandardPaths::StandardLocation location) {
  return [location](const QJsonObject&, const BridgeReply& reply) {
    const QString path = QStandardPaths::writableLocation(location);
    // An unknown folder answers an empty path, which the page treats as unknown.
    reply.resolve(QJsonObject{{QStringLiteral("path"), QDir::toNativeSeparators(path)}});
  };
}

}  // namespace

void addFolderOperations(OperationTable& table) {
  table[QStringLiteral("videos_folder")] = folderOf(QStandardPaths::MoviesLocation);
  table[QStringLiteral("downloads_folder")] = folderOf(QStandardPaths::DownloadLocation);
}

}  // namespace quillex::host
