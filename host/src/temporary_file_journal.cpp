/*
 * Keeps an on-disk list of temporary files so that those a killed run left behind can be removed
 * at the next start. removeLeftovers reads the journal file, removes the listed ".part" regular
 * files, then empties the list. It must run before any add, because it clears paths_. add and
 * strike change the in-memory list under the mutex and rewrite the whole journal through save.
 */
#include "temporary_file_journal.hpp"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSaveFile>
#include <cstdio>

namespace quillex::host {

TemporaryFileJournal::TemporaryFileJournal(QString journalFile) : journalFile_(std::move(journalFile)) {}

QStringList TemporaryFileJournal::removeLeftovers() {
  QMutexLocker lock(&mutex_);
  QFile journal(journalFile_);
  // A missing or unreadable journal means nothing to remove; the list and the file are left as
  // they are.
  if (!journal.open(QIODevice::ReadOnly)) return {};
  const QJsonArray listed = QJsonDocument::fromJson(journal.readAll()).array();
  journal.close();

  QStringList removed;
  for (const QJsonValue& entry : listed) {
    const QString path = entry.toString();
    // The journal lies in a folder the user can edit: it never makes the
    // host remove anything but a temporary file of its own kind.
    const QFileInfo file(path);
    if (!path.endsWith(QLatin1String(kTemporaryFileSuffix)) || file.isSymLink() || !file.isFile()) continue;
    if (QFile::remove(path)) {
      removed << path;
    } else {
      std::fprintf(stderr, "quillex: cannot remove the leftover %s\n", qPrintable(path));
    }
  }
  // Entries whose removal failed are dropped as well, so each leftover is tried at one start only.
  paths_.clear();
  save();
  return removed;
}

void TemporaryFileJournal::add(const QString& path) {
  QMutexLocker lock(&mutex_);
  paths_ << path;
  save();
}

void TemporaryFileJournal::strike(const QString& path) {
  QMutexLocker lock(&mutex_);
  if (paths_.removeOne(path)) save();
}

// QSaveFile replaces the journal only at commit, so a failed write keeps the previous list; the
// failure is only logged.
void TemporaryFileJournal::save() {
  QSaveFile journal(journalFile_);
  if (journal.open(QIODevice::WriteOnly)) {
    journal.write(QJsonDocument(QJsonArray::fromStringList(paths_)).toJson());
    if (journal.commit()) return;
  }
  std::fprintf(stderr, "quillex: cannot write %s: %s\n", qPrintable(journalFile_), qPrintable(journal.errorString()));
}

// The 32-bit random value is zero-padded to exactly 8 hex digits, so every name gets the same
// suffix shape.
QString temporaryFileFor(const QString& target) {
  return QStringLiteral("%1.%2%3")
      .arg(target)
      .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'))
      .arg(QLatin1String(kTemporaryFileSuffix));
}

}  // namespace quillex::host
