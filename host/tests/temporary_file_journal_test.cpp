// Temporary files beside the user's files, and what a kill leaves of them:
// an upload's staged bytes are listed while they exist, and the next start
// removes whatever is still listed, and nothing else.
#include "temporary_file_journal.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "staged_file.hpp"

using namespace quillex::host;

namespace {

class TemporaryFileJournalTest : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return folder.filePath(name); }
  QString journalFile() const { return state.filePath("temporary-files.json"); }
  std::shared_ptr<TemporaryFileJournal> journal() const {
    return std::make_shared<TemporaryFileJournal>(journalFile());
  }
  QStringList entries() const {
    return QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
  }

  static QByteArray contents(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
  }

  static void write(const QString& file, const QByteArray& bytes) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  }

  QTemporaryDir folder;
  QTemporaryDir state;
};

}  // namespace

TEST_F(TemporaryFileJournalTest, AStagedFileReplacesItsTargetOnlyWhenCommittedAndLeavesNothingListed) {
  write(path("lesson.webm"), "old");
  {
    StagedFile staged(path("lesson.webm"), journal());
    ASSERT_TRUE(staged.open());
    staged.write("new bytes");
    EXPECT_EQ(entries().size(), 2u);  // the target and the staged bytes beside it
    EXPECT_EQ(contents(path("lesson.webm")), "old");
    ASSERT_TRUE(staged.commit()) << staged.errorString().toStdString();
  }
  {
    StagedFile dropped(path("lesson.webm"), journal());
    ASSERT_TRUE(dropped.open());
    dropped.write("never finished");
  }
  EXPECT_EQ(entries(), QStringList{"lesson.webm"});
  EXPECT_EQ(contents(path("lesson.webm")), "new bytes");
  EXPECT_EQ(journal()->removeLeftovers(), QStringList{});
}

TEST_F(TemporaryFileJournalTest, TheNextStartRemovesWhatAKillLeftBehind) {
  // A kill: the staged file is never committed nor destroyed.
  auto* killed = new StagedFile(path("recording.webm"), journal());
  ASSERT_TRUE(killed->open());
  killed->write(QByteArray(4096, 'x'));
  const QStringList left = entries();
  ASSERT_EQ(left.size(), 1);
  EXPECT_TRUE(left.front().startsWith("recording.webm.") && left.front().endsWith(".part"))
      << left.front().toStdString();

  const QStringList removed = journal()->removeLeftovers();
  EXPECT_EQ(removed, QStringList{path(left.front())});
  EXPECT_EQ(entries(), QStringList{});
  // Once removed, they are no longer listed.
  EXPECT_EQ(journal()->removeLeftovers(), QStringList{});
}

TEST_F(TemporaryFileJournalTest, RemovesOnlyRegularFilesOfItsOwnKind) {
  // The journal lies in a folder the user (or anyone who can write there) can edit.
  write(path("notes.txt"), "mine");
  write(path("elsewhere.part"), "the target of a link");
  ASSERT_TRUE(QFile::link(path("elsewhere.part"), path("link.part")));
  QDir(folder.path()).mkdir("folder.part");
  write(path("real.part"), "left by a kill");
  {
    TemporaryFileJournal listing(journalFile());
    for (const char* name : {"notes.txt", "link.part", "folder.part", "real.part", "missing.part"}) {
      listing.add(path(name));
    }
  }
  EXPECT_EQ(journal()->removeLeftovers(), QStringList{path("real.part")});
  EXPECT_EQ(entries(), (QStringList{"elsewhere.part", "folder.part", "link.part", "notes.txt"}));
  EXPECT_EQ(contents(path("elsewhere.part")), "the target of a link");
}

TEST_F(TemporaryFileJournalTest, TemporaryNamesAreFreshAndBesideTheTarget) {
  const QString first = temporaryFileFor(path("a.mp4"));
  EXPECT_NE(first, temporaryFileFor(path("a.mp4")));
  EXPECT_TRUE(first.startsWith(path("a.mp4") + ".")) << first.toStdString();
  EXPECT_TRUE(first.endsWith(".part"));
  EXPECT_EQ(first.size(), path("a.mp4").size() + 1 + 8 + 5);
}
