// Where the page may write files: only where the user chose. A document the
// user imports may run script in a frame of the page; if that script ever
// reached the host, it must still not be able to write a shell profile or an
// autostart entry. So a write goes only to
// - a file the native save dialog answered in this session,
// - a place inside a folder the user picked (kept across restarts: the page
//   keeps its chosen output folders in its preferences),
// - a place inside the fixed folders (the user's Videos and Downloads, the
//   program's data folder), except the folders the host keeps for itself,
// judged after resolving "..", symbolic links and the folder's real path.
// Inside a folder, nothing hidden (a name starting with ".") is written, and
// a system folder that is the home folder itself counts for nothing.
//
// It also remembers the files the page finished writing in this session:
// only those may be converted (and so removed) afterwards.
//
// Used from the window's thread and the file endpoint's thread.
#pragma once

#include <QDateTime>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>

namespace quillex::host {

class WritePermissions {
 public:
  // settingsFile keeps the picked folders. fixedFolders are allowed whether
  // or not they exist yet; hostFolders (inside them) are never written.
  WritePermissions(QString settingsFile, QStringList fixedFolders, QStringList hostFolders);

  // The save dialog answered path: the page may write exactly that file.
  void allowChosenFile(const QString& path);
  // The user picked folder: the page may write anywhere inside it.
  void allowChosenFolder(const QString& folder);

  // Empty when the page may write path, and *target is then the file to
  // write (its folder resolved, no symbolic link left in it); otherwise the
  // reason, in the user's words.
  QString writeProblem(const QString& path, QString* target) const;

  // The page finished writing target (as writeProblem answered it).
  void recordWritten(const QString& target);
  // Empty when path is a file the page finished writing in this session and
  // that nothing changed since; *source is then its resolved path.
  QString finishedWriteProblem(const QString& path, QString* source) const;
  void forgetWritten(const QString& source);

 private:
  struct Written {
    qint64 size = -1;
    QDateTime modified;
  };

  bool insideAllowedFolder(const QString& path) const;  // mutex_ held
  QStringList pickedFolders() const;                    // mutex_ held

  mutable QMutex mutex_;
  QString settingsFile_;
  QStringList fixedFolders_;
  QStringList hostFolders_;
  QSet<QString> chosenFiles_;
  std::map<QString, Written> written_;
};

}  // namespace quillex::host
