// Recordings kept on disk while they are made: what an earlier run left is
// offered, moved where the user chose without replacing any file, or removed.
#include "recording_spool.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "staged_file.hpp"

using namespace quillex::host;

namespace {

// Appends through StagedFile in Append mode, which never creates a file, so each call works only
// because begin already left a file at pathOf(id). A failed ASSERT here ends this helper, not the
// calling test.
void append(const QString& path, const QByteArray& bytes) {
  StagedFile file(path, nullptr, StagedFile::Mode::Append);
  ASSERT_TRUE(file.open()) << file.errorString().toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
  ASSERT_TRUE(file.commit());
}

// Returns the marker text "<missing>" when the file cannot be opened, so a missing file fails a
// comparison visibly instead of reading as empty.
QByteArray contents(const QString& path) {
  QFile in(path);
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
}

// SetUp makes only the videos folder and leaves the spool folder absent, so every test also covers
// begin creating it.
class RecordingSpoolTest : public ::testing::Test {
 protected:
  QTemporaryDir root;
  QString spoolFolder() const { return QDir(root.path()).filePath("spool"); }
  QString videos() const { return QDir(root.path()).filePath("videos"); }
  void SetUp() override { ASSERT_TRUE(QDir().mkpath(videos())); }
};

// Two RecordingSpool objects over one folder play two runs; first still exists while next looks,
// yet next reports first's recording.
TEST_F(RecordingSpoolTest, PiecesAppendedInOrderAreOfferedByTheNextRunOnly) {
  QString error;
  RecordingSpool first(spoolFolder());
  const QString id = first.begin("webm", &error);
  ASSERT_FALSE(id.isEmpty()) << error.toStdString();
  append(first.pathOf(id), "piece-1;");
  append(first.pathOf(id), "piece-2;");
  EXPECT_EQ(contents(first.pathOf(id)), "piece-1;piece-2;");
  // A recording still running is nobody's leftover.
  EXPECT_TRUE(first.leftovers().isEmpty());
  const QString empty = first.begin("mkv", &error);

  RecordingSpool next(spoolFolder());
  const QList<SpoolEntry> left = next.leftovers();
  ASSERT_EQ(left.size(), 1);
  EXPECT_EQ(left[0].id, id);
  // 16 is the two appended pieces, eight bytes each.
  EXPECT_EQ(left[0].size, 16);
  EXPECT_EQ(left[0].extension, "webm");
  // One that never got a piece is simply dropped.
  EXPECT_TRUE(next.pathOf(empty).isEmpty());
}

TEST_F(RecordingSpoolTest, OnlyItsOwnIdsNameASpool) {
  RecordingSpool spool(spoolFolder());
  QString error;
  // An extension outside the accepted set, exe here, yields an empty id.
  EXPECT_TRUE(spool.begin("exe", &error).isEmpty());
  const QString id = spool.begin("webm", &error);
  ASSERT_FALSE(id.isEmpty());
  // Each form differs from the issued id: a relative path climbing out of the folder, the empty
  // string, a changed case, a trailing slash and a truncated id.
  for (const QString& other : {QString("../../videos/x"), QString(), id.toUpper(), id + "/", id.left(31)}) {
    EXPECT_TRUE(spool.pathOf(other).isEmpty()) << other.toStdString();
  }
  StagedFile missing(QDir(spoolFolder()).filePath("absent.webm"), nullptr, StagedFile::Mode::Append);
  EXPECT_FALSE(missing.open());  // appending never creates a file
}

TEST_F(RecordingSpoolTest, RecoveredRecordingsNeverReplaceAFile) {
  QString error;
  RecordingSpool earlier(spoolFolder());
  const QString a = earlier.begin("webm", &error);
  const QString b = earlier.begin("webm", &error);
  append(earlier.pathOf(a), "first");
  append(earlier.pathOf(b), "second");

  RecordingSpool spool(spoolFolder());
  const QString target = QDir(videos()).filePath("课堂-恢复.webm");
  QFile existing(target);
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("the user's own");
  existing.close();

  // Both go to the same taken name; recover picks the next free numbered name before the
  // extension, -1 and then -2, and leaves the user's file as it was.
  const QString landedA = spool.recover(a, target, &error);
  const QString landedB = spool.recover(b, target, &error);
  EXPECT_EQ(landedA, QDir(videos()).filePath("课堂-恢复-1.webm"));
  EXPECT_EQ(landedB, QDir(videos()).filePath("课堂-恢复-2.webm"));
  EXPECT_EQ(contents(target), "the user's own");
  EXPECT_EQ(contents(landedA), "first");
  EXPECT_EQ(contents(landedB), "second");
  EXPECT_TRUE(spool.leftovers().isEmpty());
  // A recovered entry has left the spool, so recovering it again yields an empty path.
  EXPECT_TRUE(spool.recover(a, target, &error).isEmpty());
}

TEST_F(RecordingSpoolTest, ADiscardedLeftoverIsGone) {
  QString error;
  RecordingSpool earlier(spoolFolder());
  const QString id = earlier.begin("mp4", &error);
  append(earlier.pathOf(id), "bytes");
  RecordingSpool spool(spoolFolder());
  ASSERT_EQ(spool.leftovers().size(), 1);
  // discard deletes the file itself, as the folder listing below checks.
  spool.discard(id);
  EXPECT_TRUE(spool.leftovers().isEmpty());
  EXPECT_TRUE(QDir(spoolFolder()).entryList(QDir::Files).isEmpty());
}

}  // namespace
