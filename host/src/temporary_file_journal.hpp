// The temporary files a kill would leave behind: the bytes of an upload
// before they replace their target, an MP4 while it is being written (4 to
// 15 MB each, beside the user's files). Each is listed here before it is
// created and struck off once it is renamed or removed; whatever is still
// listed at the next start is removed then.
//
// Kept as a small JSON list in the data folder, rewritten whole on every
// change. Used from any thread.
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

namespace quillex::host {

// The ending every listed file has; nothing else is ever removed.
inline constexpr char kTemporaryFileSuffix[] = ".part";

class TemporaryFileJournal {
 public:
  explicit TemporaryFileJournal(QString journalFile);

  // Removes what an earlier run left listed (regular files ending in
  // ".part" only) and empties the list. Answers the files removed.
  QStringList removeLeftovers();

  void add(const QString& path);
  void strike(const QString& path);

 private:
  void save();  // mutex_ held

  QMutex mutex_;
  QString journalFile_;
  QStringList paths_;
};

// A fresh name for the temporary file of target, beside it:
// "<target>.<8 hex digits>.part".
QString temporaryFileFor(const QString& target);

}  // namespace quillex::host
