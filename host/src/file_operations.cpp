// Writing files the user asked for (recordings, exports). The page first asks
// here for a one-time address for the target path, then streams the bytes to
// the loopback endpoint (see upload_server.hpp).
#include <QDir>
#include <QFileInfo>

#include "json_args.hpp"
#include "operations.hpp"
#include "upload_server.hpp"

namespace quillex::host {
namespace {

// Checked here rather than at upload time so that the page hears a plain
// reason before it sends any bytes.
QString targetProblem(const QString& path) {
  if (path.isEmpty() || !QDir::isAbsolutePath(path))
    return QStringLiteral("the path must be absolute: \"%1\"").arg(path);
  // These reach the user (the export and recording messages quote them), so they speak the interface's language.
  const QFileInfo target(path);
  if (target.isDir()) return QStringLiteral("“%1”是一个文件夹，不能作为文件保存").arg(QDir::toNativeSeparators(path));
  const QFileInfo folder(target.absolutePath());
  const QString folderName = QDir::toNativeSeparators(folder.filePath());
  if (!folder.isDir()) return QStringLiteral("文件夹不存在：%1").arg(folderName);
  if (!folder.isWritable()) return QStringLiteral("没有写入权限：%1").arg(folderName);
  return {};
}

}  // namespace

void addFileOperations(OperationTable& table, const HostServices& services) {
  UploadServer* uploads = services.uploads;
  // {path, size?} → {url}: PUT the file's bytes to url (create or replace).
  table[QStringLiteral("write_file_begin")] = [uploads](const QJsonObject& object, const BridgeReply& reply) {
    JsonArgs args(object);
    const QString path = args.requiredString(QStringLiteral("path"));
    const std::optional<qint64> size = args.optionalByteCount(QStringLiteral("size"));
    if (!args.ok()) return reply.reject(args.error());
    // The file system would end the name at a NUL and write somewhere else;
    // checked before cleaning the path, which may drop the part holding it.
    if (path.contains(QChar(u'\0'))) {
      return reply.reject(QStringLiteral("the path must not contain the character U+0000"));
    }
    const QString native = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (const QString problem = targetProblem(native); !problem.isEmpty()) return reply.reject(problem);

    QString error;
    const QUrl url = uploads->beginWrite(WriteTicket{native, size.value_or(-1)}, &error);
    if (url.isEmpty()) return reply.reject(error);
    reply.resolve(QJsonObject{{QStringLiteral("url"), url.toString()}});
  };
}

}  // namespace quillex::host
