// The bytes of one upload on their way to the target: written to a file of
// their own beside it, which replaces the target only once every byte is on
// disk, so a failed or interrupted write leaves any existing file untouched.
// The file is listed in the journal while it exists, so that even a kill
// leaves nothing behind after the next start.
#pragma once

#include <QFile>
#include <QString>
#include <memory>

namespace quillex::host {

class TemporaryFileJournal;

class StagedFile {
 public:
  // journal may be null (nothing is listed then).
  StagedFile(QString target, std::shared_ptr<TemporaryFileJournal> journal);
  ~StagedFile();  // removes the staged bytes unless committed
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  bool open();
  qint64 write(const char* data, qint64 size);
  qint64 write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
  // Syncs the bytes to disk and puts them in place under the target's name.
  bool commit();

  const QString& target() const { return target_; }
  QString errorString() const { return error_; }

 private:
  void discard();

  QString target_;
  QString staged_;
  std::shared_ptr<TemporaryFileJournal> journal_;
  QFile file_;
  QString error_;
  bool listed_ = false;
};

}  // namespace quillex::host
