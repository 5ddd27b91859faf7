// Where the page may write, over real folders, links and special files: a
// folder the user picked (also after a restart), a file the save dialog
// answered, the fixed folders, and nothing else however the path is spelled.
#include "write_permissions.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <utility>
#include <vector>

using namespace quillex::host;

namespace {

class WritePermissionsTest : public ::testing::Test {
 protected:
  WritePermissionsTest() {
    for (const char* name : {"videos", "downloads", "data/host", "data/profile", "picked/inner", "elsewhere"}) {
      QDir(root.path()).mkpath(name);
    }
  }

  QString path(const QString& relative) const { return root.filePath(relative); }

  // A fresh policy over the same folders, as after a restart of the program.
  WritePermissions policy() const {
    return WritePermissions(path("data/host/write-permissions.ini"),
                            {path("videos"), path("downloads"), path("data"), path("not-made-yet")},
                            {path("data/host"), path("data/profile")});
  }

  static QString problem(const WritePermissions& permissions, const QString& file, QString* target = nullptr) {
    QString resolved = target ? *target : QString();
    const QString answer = permissions.writeProblem(file, &resolved);
    if (target) *target = resolved;
    return answer;
  }

  static bool touch(const QString& file) {
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write("x") == 1;
  }

  QTemporaryDir root;
};

const QString kOutside = QStringLiteral("只能保存到你选择的保存目录或保存位置，或系统的视频、下载文件夹");

}  // namespace

TEST_F(WritePermissionsTest, AllowsTheFixedFoldersAndAnswersTheResolvedFile) {
  const WritePermissions permissions = policy();
  const QString real = QDir(root.path()).canonicalPath();
  const std::vector<std::pair<QString, QString>> cases = {
      {"videos/录制 1.webm", "videos/录制 1.webm"},
      {"downloads/a.png", "downloads/a.png"},
      {"data/notes/../a.json", "data/a.json"},
      {"videos//./b.webm", "videos/b.webm"},
  };
  for (const auto& [file, resolved] : cases) {
    QString target;
    EXPECT_EQ(problem(permissions, path(file), &target), "") << file.toStdString();
    EXPECT_EQ(target, real + "/" + resolved);
  }
  // A missing folder is named as such inside an allowed one.
  EXPECT_EQ(problem(permissions, path("videos/gone/a.webm")),
            "文件夹不存在：" + QDir::toNativeSeparators(path("videos/gone")));
}

TEST_F(WritePermissionsTest, RefusesEverythingOutsideTheChosenPlaces) {
  const WritePermissions permissions = policy();
  QFile::link(path("elsewhere"), path("videos/link-out"));
  const QStringList refused = {
      path("elsewhere/a.webm"),
      path("videos/../elsewhere/a.webm"),  // ".." out of an allowed folder
      path("videos/link-out/a.webm"),      // a folder link out of it
      path("videos/link-out/../../elsewhere/a.webm"),
      path("data/host/write-permissions.ini"),  // the host's own state
      path("data/profile/Preferences"),         // the web-view's profile
      path("elsewhere/missing/a.webm"),         // outside: not even whether it exists is told
      path("videos-not/a.webm"),                // a sibling whose name only begins like an allowed one
      path("not-made-yet-either/a.webm"),
      QDir::homePath() + "/.bashrc",
      "/etc/profile.d/quillex.sh",
  };
  for (const QString& file : refused) {
    QString target = QStringLiteral("unchanged");
    const QString answer = problem(permissions, file, &target);
    EXPECT_TRUE(answer.endsWith(kOutside)) << file.toStdString() << " → " << answer.toStdString();
    EXPECT_EQ(target, "unchanged");
  }
  EXPECT_EQ(problem(permissions, "relative/a.webm"), "the path must be absolute: \"relative/a.webm\"");
  EXPECT_FALSE(QFileInfo::exists(path("elsewhere/a.webm")));
}

TEST_F(WritePermissionsTest, WritesNothingHiddenAndNeverTakesTheHomeForASystemFolder) {
  WritePermissions permissions = policy();
  QDir(root.path()).mkpath("videos/.config/autostart");
  QDir(root.path()).mkpath("picked/.local");
  permissions.allowChosenFolder(path("picked"));
  for (const QString& file : {path("videos/.bashrc"), path("videos/.config/autostart/lesson.desktop"),
                              path("picked/.local/a.png"), path("picked/.profile")}) {
    EXPECT_TRUE(problem(permissions, file).endsWith(kOutside)) << file.toStdString();
  }
  EXPECT_EQ(problem(permissions, path("picked/lesson.v2.png")), "");

  // user-dirs.dirs names the home itself for a folder the user turned off.
  const QByteArray home = qgetenv("HOME");
  qputenv("HOME", path("videos").toLocal8Bit());
  EXPECT_TRUE(problem(permissions, path("videos/a.webm")).endsWith(kOutside));
  EXPECT_EQ(problem(permissions, path("downloads/a.png")), "");
  qputenv("HOME", home);
}

TEST_F(WritePermissionsTest, RefusesLinksFoldersAndSpecialFilesAsTargets) {
  const QString target = path("elsewhere/target.txt");
  ASSERT_TRUE(touch(target));
  ASSERT_TRUE(QFile::link(target, path("videos/link.webm")));
  ASSERT_TRUE(QFile::link(path("elsewhere/none"), path("videos/dangling.webm")));
  ASSERT_TRUE(QFile::link("/dev/null", path("videos/null.webm")));
  ASSERT_EQ(mkfifo(path("videos/pipe.webm").toLocal8Bit().constData(), 0600), 0);
  QDir(path("videos")).mkdir("folder.webm");

  const WritePermissions permissions = policy();
  EXPECT_EQ(problem(permissions, path("videos/link.webm")),
            "“" + QDir::toNativeSeparators(path("videos/link.webm")) + "”是一个链接，不能作为文件保存");
  EXPECT_TRUE(problem(permissions, path("videos/dangling.webm")).endsWith("是一个链接，不能作为文件保存"));
  EXPECT_TRUE(problem(permissions, path("videos/null.webm")).endsWith("是一个链接，不能作为文件保存"));
  EXPECT_TRUE(problem(permissions, path("videos/pipe.webm")).endsWith("不是普通文件，不能作为文件保存"));
  EXPECT_TRUE(problem(permissions, path("videos/folder.webm")).endsWith("是一个文件夹，不能作为文件保存"));

  // A device itself, in a folder the user might pick.
  const WritePermissions devices(path("data/host/devices.ini"), {"/dev"}, {});
  EXPECT_EQ(problem(devices, "/dev/null"), "“/dev/null”不是普通文件，不能作为文件保存");

  // An existing regular file may be replaced.
  ASSERT_TRUE(touch(path("videos/old.webm")));
  EXPECT_EQ(problem(permissions, path("videos/old.webm")), "");
}

TEST_F(WritePermissionsTest, APickedFolderStaysAllowedAfterARestartAndOnlyItsInside) {
  {
    WritePermissions permissions = policy();
    EXPECT_TRUE(problem(permissions, path("picked/a.png")).endsWith(kOutside));
    // Picked through a link: the folder's real path is what counts.
    QFile::link(path("picked"), path("elsewhere/to-picked"));
    permissions.allowChosenFolder(path("elsewhere/to-picked"));
    EXPECT_EQ(problem(permissions, path("picked/a.png")), "");
  }
  const WritePermissions restarted = policy();
  EXPECT_EQ(problem(restarted, path("picked/inner/a.png")), "");
  EXPECT_EQ(problem(restarted, path("elsewhere/to-picked/a.png")), "");  // resolves into it
  EXPECT_TRUE(problem(restarted, path("picked/../elsewhere/a.png")).endsWith(kOutside));
  EXPECT_TRUE(problem(restarted, path("elsewhere/a.png")).endsWith(kOutside));

  // A folder that does not exist cannot be picked.
  WritePermissions again = policy();
  again.allowChosenFolder(path("elsewhere/missing"));
  QDir(root.path()).mkpath("elsewhere/missing");
  EXPECT_TRUE(problem(again, path("elsewhere/missing/a.png")).endsWith(kOutside));
}

TEST_F(WritePermissionsTest, ASaveDialogAnswerAllowsThatFileForThisSessionOnly) {
  {
    WritePermissions permissions = policy();
    permissions.allowChosenFile(path("elsewhere/导出.png"));
    EXPECT_EQ(problem(permissions, path("elsewhere/导出.png")), "");
    EXPECT_EQ(problem(permissions, path("elsewhere/../elsewhere/导出.png")), "");
    EXPECT_TRUE(problem(permissions, path("elsewhere/other.png")).endsWith(kOutside));
    // The answer was a file, not a link: one put there afterwards is refused.
    ASSERT_TRUE(QFile::link(path("data/x"), path("elsewhere/导出.png")));
    EXPECT_TRUE(problem(permissions, path("elsewhere/导出.png")).endsWith("是一个链接，不能作为文件保存"));
  }
  QFile::remove(path("elsewhere/导出.png"));
  EXPECT_TRUE(problem(policy(), path("elsewhere/导出.png")).endsWith(kOutside));
}

TEST_F(WritePermissionsTest, OnlyAFinishedUnchangedWriteOfThisSessionCountsAsWritten) {
  WritePermissions permissions = policy();
  QString target;
  ASSERT_EQ(problem(permissions, path("videos/lesson.webm"), &target), "");
  ASSERT_TRUE(touch(target));
  QString source;
  // Not finished yet (the upload has not completed).
  EXPECT_EQ(permissions.finishedWriteProblem(path("videos/lesson.webm"), &source),
            "只能转换本次录制并已保存完成的文件：" + QDir::toNativeSeparators(path("videos/lesson.webm")));

  permissions.recordWritten(target);
  EXPECT_EQ(permissions.finishedWriteProblem(path("videos/../videos/lesson.webm"), &source), "");
  EXPECT_EQ(source, target);

  // Another file of the same folder, and the same file grown since.
  ASSERT_TRUE(touch(path("videos/other.webm")));
  EXPECT_NE(permissions.finishedWriteProblem(path("videos/other.webm"), &source), "");
  QFile grow(target);
  ASSERT_TRUE(grow.open(QIODevice::Append));
  grow.write("more");
  grow.close();
  EXPECT_EQ(permissions.finishedWriteProblem(target, &source),
            "录制文件保存后已被改动：" + QDir::toNativeSeparators(target));

  permissions.recordWritten(target);
  permissions.forgetWritten(target);
  EXPECT_NE(permissions.finishedWriteProblem(target, &source), "");
  // Nor does a restart keep it.
  permissions.recordWritten(target);
  EXPECT_NE(policy().finishedWriteProblem(target, &source), "");
}
