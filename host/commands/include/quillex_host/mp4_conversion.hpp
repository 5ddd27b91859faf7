// Turning a saved recording (WebM or Matroska from the web-view's media
// recorder) into an ordinary MP4 file beside it: H.264 video and AAC audio,
// the index at the front (fast start), yuv420p.
//
// H.264 video is copied as it is ("remux"); any other video is encoded again
// ("transcode") with the H.264 encoder the user's preference points to, or in
// software when that encoder is missing. Plain C++ over FFmpeg's libraries;
// a build without them answers every call with kMp4ConversionUnsupported.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillex::host {

// The encoder preferences of the recording settings.
inline constexpr std::string_view kEncoderPreferences[] = {"auto", "nvidia", "amd", "intel", "software"};

inline constexpr std::string_view kMp4ConversionUnsupported = "此版本不支持转换 MP4";
inline constexpr std::string_view kMp4ConversionCancelled = "转换已取消";

struct Mp4ConversionRequest {
  std::filesystem::path source;
  // The MP4 to write; it is created only when the conversion succeeds, and an
  // existing file of that name is never replaced (see freeMp4Path).
  std::filesystem::path target;
  std::string encoderPreference = "auto";
  // Called on the converting thread, often (per packet), with a fraction in
  // [0, 1] that never goes down; 1 once the file is complete.
  std::function<void(double fraction)> onProgress;
  // Checked between packets; when set the conversion stops and cleans up.
  const std::atomic_bool* cancel = nullptr;
  // Called with the name of the temporary file beside the target before it
  // is created (a caller may list it, to remove it after a kill); it is gone
  // or renamed by the time convertToMp4 returns.
  std::function<void(const std::filesystem::path& temporary)> onTemporaryFile;
};

struct Mp4ConversionResult {
  // Empty on success; otherwise a short Chinese reason for the user.
  std::string error;
  std::filesystem::path path;  // the MP4 written (target, or a free name beside it)
  bool remuxed = false;        // the video was copied rather than encoded again
  std::string encoder;         // the video encoder used, "copy" when remuxed
  double seconds = 0;          // how long the conversion took
};

// Blocks until done (minutes for a long recording). The source is only read.
// On failure neither the target nor any temporary file is left behind.
Mp4ConversionResult convertToMp4(const Mp4ConversionRequest& request);

// The MP4 name for a recording: its base name with ".mp4" in the same folder,
// or "name-1.mp4", "name-2.mp4", … when that exists already.
std::filesystem::path freeMp4Path(const std::filesystem::path& source);
// target itself for 0, else "name-<number>.mp4" beside it.
std::filesystem::path numberedMp4Path(const std::filesystem::path& target, int number);

// The H.264 encoders to try, in order, for an encoder preference on this
// platform: the hardware ones it names, then software (libx264, then any
// other software H.264 encoder FFmpeg has). "software" skips the hardware.
std::vector<std::string> h264EncoderCandidates(std::string_view preference);

}  // namespace quillex::host
