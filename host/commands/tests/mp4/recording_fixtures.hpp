// Recordings made at test time with the ffmpeg program from its generated
// sources (a test picture and a tone), written the way the web-view's
// recorder writes them: live, without a duration or sizes of their clusters.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quillex::host::testing {

// Whether the ffmpeg program runs here (Debian package ffmpeg).
bool haveFfmpeg();

struct RecordingSpec {
  int width = 320;
  int height = 240;
  double seconds = 3;
  std::string video = "vp8";   // "vp8", "vp9" or "h264"
  std::string audio = "opus";  // "opus", "aac" or "" for none
  int64_t videoBitRate = 500'000;
  // A whiteboard at work (strokes appearing on a light page) instead of the
  // busy test picture; for the benchmark.
  bool whiteboard = false;
};

// Runs ffmpeg with these arguments (quiet, overwriting); throws
// std::runtime_error with its complaint when it fails.
void runFfmpeg(const std::vector<std::string>& arguments);

// Writes the recording (WebM for VP8/VP9, Matroska for H.264); throws
// std::runtime_error with ffmpeg's complaint when it fails.
void makeRecording(const std::filesystem::path& file, const RecordingSpec& spec);

// A fresh folder under the system's temporary folder, removed on destruction.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace quillex::host::testing
