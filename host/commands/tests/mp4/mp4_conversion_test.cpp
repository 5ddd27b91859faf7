// Conversions of real recordings (made with the ffmpeg program, written live
// like the web-view's recorder writes them), checked by reading the MP4 back.
#include "quillex_host/mp4_conversion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "mp4_probe.hpp"
#include "recording_fixtures.hpp"

using namespace quillex::host;
using namespace quillex::host::testing;

namespace {

// Each test gets a fresh ScratchFolder and an empty progress list; SetUp skips the test when
// haveFfmpeg() is false, since recordings are made with that program.
class Mp4ConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is not installed (Debian package ffmpeg)";
  }

  std::filesystem::path record(const std::string& name, const RecordingSpec& spec) {
    const std::filesystem::path file = folder / name;
    makeRecording(file, spec);
    return file;
  }

  // The target comes from freeMp4Path, as a caller would choose it, and every progress fraction is
  // appended to progress.
  Mp4ConversionResult convert(const std::filesystem::path& source, const std::string& preference = "auto") {
    Mp4ConversionRequest request;
    request.source = source;
    request.target = freeMp4Path(source);
    request.encoderPreference = preference;
    request.onProgress = [this](double fraction) { progress.push_back(fraction); };
    return convertToMp4(request);
  }

  // Everything in the folder but the recordings the test made itself.
  std::vector<std::string> leftovers(const std::vector<std::string>& expected) const {
    // Names in the folder that are not in expected; an empty result means no temporary or partial
    // files were left.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      const std::string name = entry.path().filename().string();
      if (std::find(expected.begin(), expected.end(), name) == expected.end()) names.push_back(name);
    }
    return names;
  }

  ScratchFolder folder;
  // Accumulates across every convert call in one test.
  std::vector<double> progress;
};

void expectProgressRisesToOne(const std::vector<double>& progress) {
  // At least three reports, never falling, starting at 0 (allowing -0.0001 of rounding), and
  // ending at exactly 1.0.
  ASSERT_GE(progress.size(), 3u);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_GT(progress.front(), -0.0001);
  EXPECT_EQ(progress.back(), 1.0);
  // It moved through the file, rather than jumping to the end.
  EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](double f) { return f > 0.2 && f < 0.8; }));
}

struct TranscodeCase {
  const char* name;
  RecordingSpec spec;
  const char* preference;
  // Width and height expected in the MP4, which can differ from the recording's.
  int width;
  int height;
};

class TranscodeTest : public Mp4ConversionTest, public ::testing::WithParamInterface<TranscodeCase> {};

TEST_P(TranscodeTest, BecomesAFastStartMp4WithH264AndAac) {
  const TranscodeCase& test = GetParam();
  const std::filesystem::path source = record("lesson.webm", test.spec);
  // Taken before converting, to show afterwards that the source was not written to.
  const auto sourceBytes = std::filesystem::file_size(source);

  const Mp4ConversionResult result = convert(source, test.preference);

  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.path, folder / "lesson.mp4");
  EXPECT_FALSE(result.remuxed);
  // No hardware encoder here: every preference ends in software.
  EXPECT_EQ(result.encoder, "libx264");
  EXPECT_GT(result.seconds, 0);
  const MediaFacts mp4 = probeMedia(result.path);
  ASSERT_TRUE(mp4.video);
  EXPECT_EQ(mp4.video->codec, "h264");
  EXPECT_EQ(mp4.video->pixelFormat, "yuv420p");
  EXPECT_EQ(mp4.video->width, test.width);
  EXPECT_EQ(mp4.video->height, test.height);
  // Stated duration within 5% of the recorded length, and about 30 video packets per second,
  // within 2 (a 4 s spec allows 118 to 122).
  EXPECT_NEAR(mp4.statedSeconds, test.spec.seconds, test.spec.seconds * 0.05);
  EXPECT_NEAR(static_cast<double>(mp4.video->packetSizes.size()), test.spec.seconds * 30, 2);
  // An empty audio name in the spec means the recording has no sound track.
  if (test.spec.audio.empty()) {
    EXPECT_FALSE(mp4.audio);
  } else {
    ASSERT_TRUE(mp4.audio);
    EXPECT_EQ(mp4.audio->codec, "aac");
    EXPECT_NEAR(mp4.audio->lastEndSeconds, test.spec.seconds, test.spec.seconds * 0.05);
  }
  // The index before the media: players start before reading it all.
  const std::vector<std::string> boxes = topLevelBoxes(result.path);
  // Order of top-level boxes in the file; moov must come before mdat.
  const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
  const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  ASSERT_NE(moov, boxes.end());
  ASSERT_NE(mdat, boxes.end());
  EXPECT_LT(moov, mdat);
  expectProgressRisesToOne(progress);
  // The converter only reads the recording (the host command removes it).
  EXPECT_EQ(std::filesystem::file_size(source), sourceBytes);
  EXPECT_EQ(leftovers({"lesson.webm", "lesson.mp4"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, TranscodeTest,
    ::testing::Values(TranscodeCase{"Vp8Opus", {.width = 320, .height = 240}, "auto", 320, 240},
                      TranscodeCase{"Vp9Opus", {.width = 320, .height = 180, .video = "vp9"}, "intel", 320, 180},
                      // 4:2:0 needs even sides: the odd last column and row go.
                      TranscodeCase{
                          "OddSizeWithoutSound", {.width = 321, .height = 241, .audio = ""}, "software", 320, 240}),
    [](const auto& info) { return std::string(info.param.name); });

class RemuxTest : public Mp4ConversionTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RemuxTest, CopiesH264PacketsUnchanged) {
  const std::string audio = GetParam();
  const std::filesystem::path source = record("lesson.mkv", {.video = "h264", .audio = audio});

  // The preference is "nvidia", yet H.264 input is copied ("copy") rather than encoded, so packet
  // sizes match the source exactly.
  const Mp4ConversionResult result = convert(source, "nvidia");

  ASSERT_EQ(result.error, "");
  EXPECT_TRUE(result.remuxed);
  EXPECT_EQ(result.encoder, "copy");
  const MediaFacts mkv = probeMedia(source);
  const MediaFacts mp4 = probeMedia(result.path);
  ASSERT_TRUE(mp4.video && mp4.audio);
  EXPECT_EQ(mp4.video->codec, "h264");
  EXPECT_EQ(mp4.video->packetSizes, mkv.video->packetSizes);
  EXPECT_EQ(mp4.audio->codec, "aac");
  // AAC is copied too; Opus is encoded as AAC.
  if (audio == "aac") {
    EXPECT_EQ(mp4.audio->packetSizes, mkv.audio->packetSizes);
  }
  // Duration within 0.15 s of 3 s.
  EXPECT_NEAR(mp4.statedSeconds, 3, 0.15);
  expectProgressRisesToOne(progress);
}

INSTANTIATE_TEST_SUITE_P(Recordings, RemuxTest, ::testing::Values("opus", "aac"),
                         [](const auto& info) { return std::string(info.param) + "Sound"; });

TEST_F(Mp4ConversionTest, UnreadableRecordingsFailAndLeaveNothingBehind) {
  const std::filesystem::path good = record("good.webm", {});
  // The good recording is read whole so that its first 200 bytes can form a cut case.
  std::string goodBytes(std::filesystem::file_size(good), '\0');
  std::ifstream(good, std::ios::binary).read(goodBytes.data(), static_cast<std::streamsize>(goodBytes.size()));

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty.webm", ""},
      {"garbage.webm", std::string(4096, '\x5a')},
      // Cut inside the track descriptions: nothing to convert.
      {"cut.webm", goodBytes.substr(0, 200)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const std::filesystem::path source = folder / name;
    std::ofstream(source, std::ios::binary) << bytes;

    const Mp4ConversionResult result = convert(source);

    // Each case needs a non-empty error, an untouched source size, and no file besides good.webm
    // and the case itself.
    EXPECT_NE(result.error, "");
    EXPECT_EQ(std::filesystem::file_size(source), bytes.size());
    EXPECT_EQ(leftovers({"good.webm", name}), std::vector<std::string>{});
    // Removing the case file keeps the next case's leftovers check clean.
    std::filesystem::remove(source);
  }
}

TEST_F(Mp4ConversionTest, ARecordingCutOffMidwayKeepsWhatItHolds) {
  // A recorder that stopped abruptly (the page crashed) leaves a file that
  // simply ends; everything before the cut is still worth having.
  const std::filesystem::path whole = record("whole.webm", {.seconds = 4});
  const std::filesystem::path cut = folder / "cut.webm";
  std::filesystem::copy_file(whole, cut);
  // Half the byte size of a 4 s recording; the result must be between 1 and 3 s, and progress must
  // still reach 1.0.
  std::filesystem::resize_file(cut, std::filesystem::file_size(whole) / 2);

  const Mp4ConversionResult result = convert(cut);

  ASSERT_EQ(result.error, "");
  const MediaFacts mp4 = probeMedia(result.path);
  EXPECT_GT(mp4.statedSeconds, 1);
  EXPECT_LT(mp4.statedSeconds, 3);
  EXPECT_EQ(progress.back(), 1.0);
}

TEST_F(Mp4ConversionTest, MissingFileNamesTheProblem) {
  const Mp4ConversionResult result = convert(folder / "gone.webm");
  // Only the fixed start of the message is compared, since the rest names the path.
  EXPECT_TRUE(result.error.starts_with("无法打开录制文件（")) << result.error;
}

TEST_F(Mp4ConversionTest, CancellingStopsAndRemovesThePartialFile) {
  const std::filesystem::path source = record("lesson.webm", {.seconds = 6});
  std::atomic_bool cancel{false};
  Mp4ConversionRequest request;
  request.source = source;
  // The target is set directly here, not through freeMp4Path.
  request.target = folder / "lesson.mp4";
  request.cancel = &cancel;
  request.onProgress = [&](double fraction) {
    // The flag is raised from inside the progress callback once past 0.3, so the cancel is seen
    // mid-conversion.
    if (fraction > 0.3) cancel = true;
  };

  const Mp4ConversionResult result = convertToMp4(request);

  EXPECT_EQ(result.error, kMp4ConversionCancelled);
  // Only the source remains: the partial MP4 was removed.
  EXPECT_EQ(leftovers({"lesson.webm"}), std::vector<std::string>{});
}

TEST_F(Mp4ConversionTest, ANameTakenMeanwhileGetsTheNextNumber) {
  const std::filesystem::path source = record("lesson.mkv", {.video = "h264"});
  Mp4ConversionRequest request;
  request.source = source;
  // The target is chosen first; a file of the same name appears only afterwards.
  request.target = freeMp4Path(source);
  // The user saves a file of that name while the conversion runs.
  std::ofstream(folder / "lesson.mp4") << "mine";

  const Mp4ConversionResult result = convertToMp4(request);

  ASSERT_EQ(result.error, "");
  // The converter moves on to "-1" instead of overwriting, and the user's 4-byte file stays as it
  // was.
  EXPECT_EQ(result.path, folder / "lesson-1.mp4");
  EXPECT_EQ(std::filesystem::file_size(folder / "lesson.mp4"), 4u);
  EXPECT_EQ(leftovers({"lesson.mkv", "lesson.mp4", "lesson-1.mp4"}), std::vector<std::string>{});
}

}  // namespace

TEST(FreeMp4Path, NumbersPastTakenNames) {
  ScratchFolder folder;
  const std::filesystem::path source = folder / "课堂 1.webm";
  // The extension is replaced by .mp4; spaces and non-ASCII names are kept.
  EXPECT_EQ(freeMp4Path(source), folder / "课堂 1.mp4");
  for (const char* taken : {"课堂 1.mp4", "课堂 1-1.mp4"}) std::ofstream(folder / taken) << "x";
  // With the plain name and "-1" taken, the next free number is 2.
  EXPECT_EQ(freeMp4Path(source), folder / "课堂 1-2.mp4");
}
