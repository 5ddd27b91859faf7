#include "staged_file.hpp"

#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "temporary_file_journal.hpp"

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quillex::host {
namespace {

std::filesystem::path nativePath(const QString& path) {
#ifdef Q_OS_WIN
  return std::filesystem::path(path.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

bool syncToDisk(QFile& file) {
  if (!file.flush()) return false;
#ifdef Q_OS_WIN
  return _commit(file.handle()) == 0;
#else
  return fsync(file.handle()) == 0;
#endif
}

}  // namespace

StagedFile::StagedFile(QString target, std::shared_ptr<TemporaryFileJournal> journal, Mode mode)
    : target_(std::move(target)),
      staged_(mode == Mode::Append ? target_ : temporaryFileFor(target_)),
      journal_(std::move(journal)),
      file_(staged_),
      mode_(mode) {}

StagedFile::~StagedFile() { discard(); }

bool StagedFile::open() {
  if (mode_ == Mode::Append) {
    // Only to a file that exists: appending never creates one.
    if (!QFileInfo(target_).isFile() ||
        !file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly)) {
      error_ = file_.errorString();
      return false;
    }
    return true;
  }
  // Listed before it exists: a kill right after creating it still finds it.
  if (journal_) journal_->add(staged_);
  listed_ = true;
  if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    error_ = file_.errorString();
    // Not ours to remove, whatever is there.
    if (journal_) journal_->strike(staged_);
    listed_ = false;
    return false;
  }
  // A replaced file keeps who may read it.
  const QFileInfo existing(target_);
  if (existing.isFile()) file_.setPermissions(existing.permissions());
  return true;
}

qint64 StagedFile::write(const char* data, qint64 size) {
  const qint64 written = file_.write(data, size);
  if (written != size && error_.isEmpty()) error_ = file_.errorString();
  return written;
}

bool StagedFile::commit() {
  if (!file_.isOpen() || !syncToDisk(file_)) {
    if (error_.isEmpty()) error_ = file_.errorString();
    discard();
    return false;
  }
  file_.close();
  if (mode_ == Mode::Append) return true;
  // Replaces an existing target in one step (QFile::rename would refuse it).
  std::error_code error;
  std::filesystem::rename(nativePath(staged_), nativePath(target_), error);
  if (error) {
    error_ = QString::fromStdString(error.message());
    discard();
    return false;
  }
  if (journal_) journal_->strike(staged_);
  listed_ = false;
  return true;
}

void StagedFile::discard() {
  if (!listed_) return;
  file_.close();
  QFile::remove(staged_);
  if (journal_) journal_->strike(staged_);
  listed_ = false;
}

}  // namespace quillex::host
