// Recordings in progress, copied to disk as they arrive. The page's recorder
// holds a recording in memory until it stops, so a crash or a kill of the
// program would lose all of it; the page therefore appends each piece to a
// spool file here as well. A recording that ends normally removes its spool;
// one left from an earlier run is offered back to the user at the next
// start, and moved into a folder of the user's choice or removed.
//
// The spools live in a folder of the host's own, one file "<id>.<extension>"
// each. Window thread only (the file endpoint appends to a spool's path,
// which it received with its ticket).
#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

namespace quillex::host {

struct SpoolEntry {
  QString id;
  qint64 size = 0;
  QDateTime modified;
  QString extension;
};

class RecordingSpool {
 public:
  explicit RecordingSpool(QString folder);

  // A fresh empty spool for a recording of that extension ("webm", "mkv" or
  // "mp4"); its id, or empty with *error.
  QString begin(const QString& extension, QString* error);
  // The file of the spool id names, or empty when it names none. Ids become
  // file names, so anything but an id this class makes names none.
  QString pathOf(const QString& id) const;
  // Spools of earlier runs that hold bytes, oldest first; empty ones go.
  QList<SpoolEntry> leftovers();
  void discard(const QString& id);
  // Moves the spool to target, or beside it under the first free name
  // "<name>-1.<ext>", "<name>-2.<ext>"… when target exists: never over a
  // file. Answers where it landed, or empty with *error.
  QString recover(const QString& id, const QString& target, QString* error);

 private:
  QString folder_;
  QSet<QString> begunHere_;  // this run's spools, never offered as leftovers
};

// The first of target, "<name>-1.<ext>", "<name>-2.<ext>"… that names no file.
QString freePathFor(const QString& target);

}  // namespace quillex::host
