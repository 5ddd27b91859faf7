/*
 * Keeps recordings in progress as files named by a random 32-digit hex id, all in one folder.
 * begin creates an empty file and remembers its id for this run. pathOf turns an id back into a
 * file only when the id has the exact form freshId makes, and leftovers, recover and discard reach
 * files through that same mapping. begunHere_ keeps this run's spools out of leftovers until they
 * are recovered or discarded.
 */
#include "recording_spool.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <array>

namespace quillex::host {
namespace {

const QStringList kExtensions{QStringLiteral("webm"), QStringLiteral("mkv"), QStringLiteral("mp4")};

// Four random 32-bit words make 16 bytes, which hex-encode to the 32 lowercase digits that isId
// accepts.
QString freshId() {
  std::array<quint32, 4> words{};
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)).toHex());
}

bool isId(const QString& id) {
  static const QRegularExpression kId(QStringLiteral("^[0-9a-f]{32}$"));
  return kId.match(id).hasMatch();
}

}  // namespace

RecordingSpool::RecordingSpool(QString folder) : folder_(std::move(folder)) {}

QString RecordingSpool::begin(const QString& extension, QString* error) {
  if (!kExtensions.contains(extension)) {
    *error = QStringLiteral("unknown recording kind: %1").arg(extension);
    return {};
  }
  if (!QDir().mkpath(folder_)) {
    *error = QStringLiteral("the recording spool folder cannot be created");
    return {};
  }
  const QString id = freshId();
  QFile file(QDir(folder_).filePath(id + QLatin1Char('.') + extension));
  // NewOnly refuses a name that already exists instead of truncating that file.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    *error = file.errorString();
    return {};
  }
  begunHere_.insert(id);
  return id;
}

QString RecordingSpool::pathOf(const QString& id) const {
  if (!isId(id)) return {};
  // Tries webm, then mkv, then mp4, and answers the first regular file; a symbolic link under a
  // valid name counts as absent.
  for (const QString& extension : kExtensions) {
    const QFileInfo file(QDir(folder_).filePath(id + QLatin1Char('.') + extension));
    if (file.isFile() && !file.isSymLink()) return file.filePath();
  }
  return {};
}

QList<SpoolEntry> RecordingSpool::leftovers() {
  QList<SpoolEntry> found;
  const QFileInfoList files = QDir(folder_).entryInfoList(QDir::Files | QDir::NoSymLinks);
  for (const QFileInfo& file : files) {
    const QString id = file.completeBaseName();
    // Files whose base name is not an id, or whose suffix is not one of the three, are left alone:
    // neither listed nor removed.
    if (!isId(id) || !kExtensions.contains(file.suffix()) || begunHere_.contains(id)) continue;
    // A recording that never handed over a piece has nothing to offer.
    if (file.size() == 0) {
      QFile::remove(file.filePath());
      continue;
    }
    found.append(SpoolEntry{id, file.size(), file.lastModified(), file.suffix()});
  }
  std::sort(found.begin(), found.end(),
            [](const SpoolEntry& a, const SpoolEntry& b) { return a.modified < b.modified; });
  return found;
}

void RecordingSpool::discard(const QString& id) {
  begunHere_.remove(id);
  if (const QString path = pathOf(id); !path.isEmpty()) QFile::remove(path);
}

QString RecordingSpool::recover(const QString& id, const QString& target, QString* error) {
  const QString source = pathOf(id);
  if (source.isEmpty()) {
    *error = QStringLiteral("找不到这段录制");
    return {};
  }
  const QString landed = freePathFor(target);
  // QFile::rename copies across file systems and never replaces a file.
  QFile file(source);
  // On failure the spool stays where it is and begunHere_ is unchanged, so the move can be tried
  // again.
  if (!file.rename(landed)) {
    *error = QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(landed), file.errorString());
    return {};
  }
  begunHere_.remove(id);
  return landed;
}

QString freePathFor(const QString& target) {
  const QFileInfo info(target);
  // isSymLink also catches a dangling link, which exists reports as absent, so no candidate ever
  // lands on a link's name.
  if (!info.exists() && !info.isSymLink()) return target;
  // With "/r/lesson.webm" taken, the stem is "lesson" and the suffix ".webm", giving
  // "/r/lesson-1.webm", then "-2" and so on. completeBaseName keeps inner dots, so "a.b.webm"
  // becomes "a.b-1.webm", and a name with no suffix, such as "notes", becomes "notes-1".
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  const QString stem = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
  for (int n = 1;; ++n) {
    const QString candidate = info.dir().filePath(QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(suffix));
    const QFileInfo next(candidate);
    if (!next.exists() && !next.isSymLink()) return candidate;
  }
}

}  // namespace quillex::host
