// The MP4 conversion command as the page calls it: refusals answer at once,
// a conversion answers later while the window's thread keeps running, sends
// progress events, removes the WebM only once the MP4 is in place, and is
// cancelled when its owner (the window) goes away.
#include "recording_conversion.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>

#include "bridge_reply.hpp"
#include "operations.hpp"
#include "recording_fixtures.hpp"
#include "temporary_file_journal.hpp"
#include "write_permissions.hpp"

using namespace quillex::host;
namespace fixtures = quillex::host::testing;

namespace {

// given tells an answered call from one still waiting; the value is kept as an object.
struct Answer {
  bool given = false;
  bool ok = false;
  QJsonObject value;
  QString error;
};

struct Event {
  QString name;
  QJsonObject payload;
};

// Every refusal and failure starts with this prefix, which says the MP4 conversion failed and the
// WebM file was kept.
const QString kPrefix = QStringLiteral("转换 MP4 失败，已保留 WebM 文件：");

class RecordingConversionTest : public ::testing::Test {
 protected:
  // Events are collected in order. The permissions allow only folder. The journal file sits in
  // settings, and later checks open a second journal on the same file to see what it lists.
  RecordingConversionTest() {
    services.sendEvent = [this](const QString& name, const QJsonObject& payload) { events.push_back({name, payload}); };
    services.permissions = std::make_shared<WritePermissions>(settings.filePath("permissions.ini"),
                                                              QStringList{folder.path()}, QStringList{});
    services.journal = std::make_shared<TemporaryFileJournal>(journalFile());
    addRecordingConversionOperations(table, services);
  }

  QString journalFile() const { return settings.filePath("temporary-files.json"); }

  // As the file endpoint does once the page's upload of the file completed.
  void markWritten(const QString& path) {
    QString target;
    // ASSERT_EQ returns only from this helper; the calling test goes on, already marked failed.
    ASSERT_EQ(services.permissions->writeProblem(path, &target), "");
    // Records the resolved target, as the endpoint would, so a later finished-write check can find
    // it.
    services.permissions->recordWritten(target);
  }

  void needFfmpeg() {
    if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is not installed (Debian package ffmpeg)";
  }

  QString record(const QString& name, const fixtures::RecordingSpec& spec) {
    const QString path = folder.filePath(name);
    // Builds the recording with the fixtures, then marks it finished as if the page had uploaded
    // it.
    fixtures::makeRecording(toFilesystemPath(path), spec);
    markWritten(path);
    return path;
  }

  // Calls the command; the answer lands in answer, now or later.
  void call(const QJsonObject& args) {
    // A refusal calls the reply before call returns. A running conversion keeps the reply and
    // answers on a later turn of the event loop.
    table.at("convert_recording_to_mp4")(args,
                                         BridgeReply([this](bool ok, const QJsonValue& value, const QString& error) {
                                           answer = {true, ok, value.toObject(), error};
                                         }));
  }

  // Runs the window thread's event loop until the answer comes, counting
  // the turns of a 20 ms timer meanwhile.
  int waitForAnswer() {
    int ticks = 0;
    QEventLoop loop;
    QTimer tick;
    // The answer is looked at only on each tick, so the loop quits up to 20 ms after it arrives.
    // The 120-second single shot ends the loop if no answer comes.
    QObject::connect(&tick, &QTimer::timeout, [&] {
      ++ticks;
      if (answer.given) loop.quit();
    });
    tick.start(20);
    QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
    loop.exec();
    return ticks;
  }

  // Lists files only, so a folder such as folder.webm is left out. The default name sort puts
  // lesson-1.mp4 before lesson.mp4, since - sorts before the dot.
  QStringList folderEntries() const { return QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

  QTemporaryDir folder;
  QTemporaryDir settings;
  HostServices services;
  OperationTable table;
  Answer answer;
  std::vector<Event> events;
};

}  // namespace

// Each refusal here answers before call returns, so no event loop is run.
TEST_F(RecordingConversionTest, RefusesWhatIsNoRecordingAtOnce) {
  std::ofstream(toFilesystemPath(folder.filePath("clip.mp4"))) << "x";
  QDir(folder.path()).mkdir("folder.webm");
  const QString missing = folder.filePath("gone.webm");
  // The cases are a relative path, a missing file, a folder, an MP4 and a path that is not a
  // string. The last one pairs an unknown encoder preference with a missing file, and only the
  // argument error is reported.
  const std::vector<std::pair<QJsonObject, QString>> cases = {
      {{{"path", "lessons/a.webm"}}, "录制文件的路径必须是绝对路径：lessons/a.webm"},
      {{{"path", missing}}, "找不到录制文件：" + QDir::toNativeSeparators(missing)},
      {{{"path", folder.filePath("folder.webm")}},
       "不是录制文件：" + QDir::toNativeSeparators(folder.filePath("folder.webm"))},
      {{{"path", folder.filePath("clip.mp4")}},
       "只能转换 WebM 或 MKV 录制文件：" + QDir::toNativeSeparators(folder.filePath("clip.mp4"))},
      {{{"path", 7}}, "argument \"path\" must be a string"},
      {{{"path", missing}, {"encoderPreference", "quantum"}},
       "argument \"encoderPreference\" must be one of: auto, nvidia, amd, intel, software"},
  };
  for (const auto& [args, reason] : cases) {
    answer = {};
    call(args);
    EXPECT_TRUE(answer.given);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, kPrefix + reason);
  }
}

TEST_F(RecordingConversionTest, RefusesARecordingThisProgramDidNotFinishWriting) {
  QTemporaryDir elsewhere;
  const QString foreign = elsewhere.filePath("foreign.webm");
  const QString unfinished = folder.filePath("unfinished.webm");
  const QString changed = folder.filePath("changed.webm");
  // All three files exist on disk, so only the finished-write record tells them apart. foreign
  // lies outside folder and unfinished was never recorded. changed was recorded and then grew.
  for (const QString& path : {foreign, unfinished, changed}) std::ofstream(toFilesystemPath(path)) << "webm";
  markWritten(changed);
  // Appending changes the size recorded by recordWritten, so the file no longer counts as
  // finished.
  std::ofstream(toFilesystemPath(changed), std::ios::app) << "appended by another program";

  const std::vector<std::pair<QString, QString>> cases = {
      {foreign, "只能转换本次录制并已保存完成的文件：" + QDir::toNativeSeparators(foreign)},
      {unfinished, "只能转换本次录制并已保存完成的文件：" + QDir::toNativeSeparators(unfinished)},
      {changed, "录制文件保存后已被改动：" + QDir::toNativeSeparators(changed)},
  };
  for (const auto& [path, reason] : cases) {
    answer = {};
    call({{"path", path}});
    EXPECT_TRUE(answer.given);
    EXPECT_EQ(answer.error, kPrefix + reason);
  }
  // A refused conversion leaves every file in place.
  for (const QString& path : {foreign, unfinished, changed}) EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(RecordingConversionTest, AnswersLaterWithTheMp4AndRemovesTheWebm) {
  needFfmpeg();
  const QString source = record("课堂.webm", {.seconds = 4});

  call({{"path", source}, {"encoderPreference", "auto"}});
  EXPECT_FALSE(answer.given) << "the conversion must not run on the window's thread";
  const int ticks = waitForAnswer();

  ASSERT_TRUE(answer.ok) << answer.error.toStdString();
  EXPECT_EQ(answer.value["path"].toString(), QDir::toNativeSeparators(folder.filePath("课堂.mp4")));
  // Under the auto preference this recording is re-encoded with libx264. The h264 MKV below is
  // only remuxed.
  EXPECT_EQ(answer.value["mode"].toString(), "transcode");
  EXPECT_EQ(answer.value["encoder"].toString(), "libx264");
  EXPECT_GT(answer.value["seconds"].toDouble(), 0);
  // The WebM is gone, and the journal lists nothing left over, so the MP4 was put in place and its
  // entry dropped.
  EXPECT_EQ(folderEntries(), QStringList{"课堂.mp4"});
  EXPECT_EQ(TemporaryFileJournal(journalFile()).removeLeftovers(), QStringList{});
  // The window's thread went on turning while the file was converted.
  EXPECT_GE(ticks, 3);

  // The progress events are all for this source, never go backward, and end at exactly 1.
  ASSERT_FALSE(events.empty());
  double last = 0;
  for (const Event& event : events) {
    EXPECT_EQ(event.name, "recording-conversion-progress");
    EXPECT_EQ(event.payload["path"].toString(), source);
    EXPECT_GE(event.payload["progress"].toDouble(), last);
    last = event.payload["progress"].toDouble();
  }
  EXPECT_EQ(last, 1.0);
  // At most ten a second, and the last one.
  EXPECT_LE(events.size(), static_cast<size_t>(answer.value["seconds"].toDouble() * 10) + 2);
}

TEST_F(RecordingConversionTest, KeepsAnMp4OfTheSameNameAndNumbersTheNewOne) {
  needFfmpeg();
  const QString source = record("lesson.mkv", {.video = "h264"});
  // A user's file already holds the target name, so the new MP4 must take the next numbered name.
  std::ofstream(toFilesystemPath(folder.filePath("lesson.mp4"))) << "mine";

  call({{"path", source}});
  waitForAnswer();

  ASSERT_TRUE(answer.ok) << answer.error.toStdString();
  EXPECT_EQ(answer.value["path"].toString(), QDir::toNativeSeparators(folder.filePath("lesson-1.mp4")));
  EXPECT_EQ(answer.value["mode"].toString(), "remux");
  EXPECT_EQ(answer.value["encoder"].toString(), "copy");
  // The 4 bytes of "mine" are untouched.
  EXPECT_EQ(QFileInfo(folder.filePath("lesson.mp4")).size(), 4);
  EXPECT_EQ(folderEntries(), (QStringList{"lesson-1.mp4", "lesson.mp4"}));
}

TEST_F(RecordingConversionTest, AFailureKeepsTheWebmAndSaysSo) {
  const QString source = folder.filePath("broken.webm");
  // 4096 bytes of 'z' hold no media container, so the recording cannot be opened.
  std::ofstream(toFilesystemPath(source)) << std::string(4096, 'z');
  markWritten(source);

  call({{"path", source}});
  waitForAnswer();

  ASSERT_TRUE(answer.given);
  EXPECT_FALSE(answer.ok);
  // After the prefix, the reason says the recording file could not be opened.
  EXPECT_TRUE(answer.error.startsWith(kPrefix + "无法打开录制文件（")) << answer.error.toStdString();
  // Nothing is left of the failed output, and the WebM stays.
  EXPECT_EQ(folderEntries(), QStringList{"broken.webm"});
}

TEST_F(RecordingConversionTest, ClosingTheWindowCancelsTheConversion) {
  needFfmpeg();
  const QString source = record("lesson.webm", {.seconds = 20});
  // window is made the conversion's parent, so deleting it deletes the conversion.
  auto* window = new QObject;
  auto* conversion =
      new RecordingConversion(toFilesystemPath(source), "software", source,
                              BridgeReply([this](bool ok, const QJsonValue& value, const QString& error) {
                                answer = {true, ok, value.toObject(), error};
                              }),
                              services.sendEvent, services.journal, window);
  conversion->start();
  QElapsedTimer clock;
  clock.start();
  while (events.empty() && clock.elapsed() < 30'000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

  // The MP4 being written is listed: had the program been killed now, the
  // next start would remove it.
  const QStringList listed = TemporaryFileJournal(journalFile()).removeLeftovers();
  // Exactly one file is listed, named after lesson.mp4 with a further suffix that ends in .part.
  ASSERT_EQ(listed.size(), 1);
  EXPECT_TRUE(QFileInfo(listed.front()).fileName().startsWith("lesson.mp4.")) << listed.front().toStdString();
  EXPECT_TRUE(listed.front().endsWith(".part"));

  // Deleting the owner cancels the conversion. Its reply, dropped unanswered, rejects with the
  // dropped-call message. The folder keeps only the WebM, and the journal lists nothing.
  delete window;

  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, "the host dropped the call");
  EXPECT_EQ(folderEntries(), QStringList{"lesson.webm"});
  EXPECT_EQ(TemporaryFileJournal(journalFile()).removeLeftovers(), QStringList{});
}
