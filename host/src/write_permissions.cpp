#include "write_permissions.hpp"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>
#include <algorithm>

namespace quillex::host {
namespace {

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

// Enough for every folder a user picks over years; the oldest go first.
constexpr int kMaxPickedFolders = 32;
const QString kPickedFoldersKey = QStringLiteral("pickedFolders");

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

QString joinPath(const QString& folder, const QString& name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The real path of an existing folder: symbolic links and ".." resolved.
// Empty when there is no such folder.
QString realFolder(const QString& path) {
  const QFileInfo info(path);
  return info.isDir() ? info.canonicalFilePath() : QString();
}

// The path with its longest existing beginning replaced by that folder's
// real path, for folders that may not exist (yet).
QString realPath(const QString& path) {
  QString existing = QDir::cleanPath(QDir::fromNativeSeparators(path));
  QStringList rest;
  while (!QFileInfo::exists(existing)) {
    const QFileInfo info(existing);
    if (info.path() == existing) return QDir::cleanPath(path);
    rest.prepend(info.fileName());
    existing = info.path();
  }
  QString real = QFileInfo(existing).canonicalFilePath();
  for (const QString& part : rest) real = joinPath(real, part);
  return real;
}

bool isInside(const QString& path, const QString& folder) {
  if (folder.isEmpty()) return false;
  if (path.compare(folder, kPathCase) == 0) return true;
  return path.startsWith(joinPath(folder, {}), kPathCase);
}

// Inside folder, and through no hidden file or folder below it: where the
// shell and the desktop keep what they run (.profile, .config/autostart).
bool insideWithoutHidden(const QString& path, const QString& folder) {
  if (!isInside(path, folder)) return false;
  const QStringList below = path.mid(folder.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  return std::none_of(below.begin(), below.end(),
                      [](const QString& name) { return name.startsWith(QLatin1Char('.')); });
}

QString outsideChosenPlaces(const QString& path) {
  return QStringLiteral("不能保存到 %1：只能保存到你选择的保存目录或保存位置，或系统的视频、下载文件夹")
      .arg(shown(path));
}

}  // namespace

WritePermissions::WritePermissions(QString settingsFile, QStringList fixedFolders, QStringList hostFolders)
    : settingsFile_(std::move(settingsFile)),
      fixedFolders_(std::move(fixedFolders)),
      hostFolders_(std::move(hostFolders)) {
  fixedFolders_.removeAll(QString());
}

QStringList WritePermissions::pickedFolders() const {
  const QSettings settings(settingsFile_, QSettings::IniFormat);
  return settings.value(kPickedFoldersKey).toStringList();
}

void WritePermissions::allowChosenFile(const QString& path) {
  const QFileInfo named(QDir::cleanPath(QDir::fromNativeSeparators(path)));
  const QString folder = realFolder(named.absolutePath());
  if (folder.isEmpty() || named.fileName().isEmpty()) return;
  QMutexLocker lock(&mutex_);
  chosenFiles_.insert(joinPath(folder, named.fileName()));
}

void WritePermissions::allowChosenFolder(const QString& folder) {
  const QString real = realFolder(QDir::fromNativeSeparators(folder));
  if (real.isEmpty()) return;
  QMutexLocker lock(&mutex_);
  QStringList picked = pickedFolders();
  picked.removeAll(real);
  picked.prepend(real);
  while (picked.size() > kMaxPickedFolders) picked.removeLast();
  QSettings settings(settingsFile_, QSettings::IniFormat);
  settings.setValue(kPickedFoldersKey, picked);
  settings.sync();
}

bool WritePermissions::insideAllowedFolder(const QString& path) const {
  // A system folder that is the home folder itself (as user-dirs.dirs sets a
  // folder the user turned off) would stand for the whole home.
  const QString home = realPath(QDir::homePath());
  for (const QString& folder : fixedFolders_) {
    const QString real = realPath(folder);
    if (!isInside(home, real) && insideWithoutHidden(path, real)) return true;
  }
  for (const QString& folder : pickedFolders()) {
    if (insideWithoutHidden(path, realPath(folder))) return true;
  }
  return false;
}

QString WritePermissions::writeProblem(const QString& path, QString* target) const {
  // The file system would end the name at a NUL and write somewhere else;
  // checked before cleaning the path, which may drop the part holding it.
  if (path.contains(QChar(u'\0'))) return QStringLiteral("the path must not contain the character U+0000");
  if (path.isEmpty() || !QDir::isAbsolutePath(path))
    return QStringLiteral("the path must be absolute: \"%1\"").arg(path);
  const QString cleaned = QDir::cleanPath(QDir::fromNativeSeparators(path));
  const QFileInfo named(cleaned);
  const QString folder = realFolder(named.absolutePath());

  QMutexLocker lock(&mutex_);
  if (folder.isEmpty()) {
    // Whether a folder exists is told only about places the page may write.
    if (!insideAllowedFolder(realPath(named.absolutePath()))) return outsideChosenPlaces(cleaned);
    return QStringLiteral("文件夹不存在：%1").arg(shown(named.absolutePath()));
  }
  const QString file = joinPath(folder, named.fileName());
  if (!chosenFiles_.contains(file)) {
    bool allowed = insideAllowedFolder(file);
    for (const QString& own : hostFolders_) allowed = allowed && !isInside(file, realPath(own));
    if (!allowed) return outsideChosenPlaces(cleaned);
  }

  // These reach the user (the export and recording messages quote them), so they speak the interface's language.
  const QFileInfo existing(file);
  if (existing.isSymLink()) return QStringLiteral("“%1”是一个链接，不能作为文件保存").arg(shown(cleaned));
  if (existing.isDir()) return QStringLiteral("“%1”是一个文件夹，不能作为文件保存").arg(shown(cleaned));
  if (existing.exists() && !existing.isFile()) {
    return QStringLiteral("“%1”不是普通文件，不能作为文件保存").arg(shown(cleaned));
  }
  if (!QFileInfo(folder).isWritable()) return QStringLiteral("没有写入权限：%1").arg(shown(named.absolutePath()));
  *target = file;
  return {};
}

void WritePermissions::recordWritten(const QString& target) {
  const QFileInfo info(target);
  QMutexLocker lock(&mutex_);
  written_[target] = Written{info.size(), info.lastModified()};
}

QString WritePermissions::finishedWriteProblem(const QString& path, QString* source) const {
  const QFileInfo named(QDir::cleanPath(QDir::fromNativeSeparators(path)));
  const QString folder = realFolder(named.absolutePath());
  const QString file = folder.isEmpty() ? QString() : joinPath(folder, named.fileName());
  const QFileInfo info(file);

  QMutexLocker lock(&mutex_);
  const auto found = written_.find(file);
  if (file.isEmpty() || found == written_.end() || info.isSymLink() || !info.isFile()) {
    return QStringLiteral("只能转换本次录制并已保存完成的文件：%1").arg(shown(named.filePath()));
  }
  if (info.size() != found->second.size || info.lastModified() != found->second.modified) {
    return QStringLiteral("录制文件保存后已被改动：%1").arg(shown(named.filePath()));
  }
  *source = file;
  return {};
}

void WritePermissions::forgetWritten(const QString& source) {
  QMutexLocker lock(&mutex_);
  written_.erase(source);
}

}  // namespace quillex::host
