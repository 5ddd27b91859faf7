// How long the desktop host takes to turn a ten-minute 1080p30 recording
// into MP4, both ways: copying H.264 from Matroska (remux) and encoding a
// VP8 WebM of about 8 Mbit/s again (transcode). Prints seconds and the
// realtime factor (recording length / conversion time); figures only.
//
//   mp4_conversion_bench FIXTURE_FOLDER [PREFERENCE]
//
// The recordings are made once with the ffmpeg program (a minute of a
// whiteboard at work, with a camera picture, written ten times over) and
// kept in FIXTURE_FOLDER for later runs.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "quillex_host/mp4_conversion.hpp"
#include "recording_fixtures.hpp"

using namespace quillex::host;
using namespace quillex::host::testing;

namespace {

constexpr double kMinuteSeconds = 60;
constexpr int kMinutes = 10;

// A minute recorded once, then joined ten times into one live recording.
std::filesystem::path fixture(const std::filesystem::path& folder, const std::string& name, RecordingSpec spec) {
  const std::filesystem::path file = folder / name;
  if (std::filesystem::exists(file)) return file;
  std::printf("making %s (once; a few minutes)...\n", file.c_str());
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const std::string extension = file.extension().string();
  const std::filesystem::path minute = folder / ("minute-" + name);
  spec.seconds = kMinuteSeconds;
  makeRecording(minute, spec);
  const std::filesystem::path list = folder / (name + ".txt");
  {
    std::ofstream out(list);
    for (int i = 0; i < kMinutes; ++i) out << "file '" << minute.filename().string() << "'\n";
  }
  const std::filesystem::path partial = folder / ("partial-" + name);
  runFfmpeg({"-f", "concat", "-safe", "0", "-i", list.string(), "-c", "copy", "-f",
             extension == ".mkv" ? "matroska" : "webm", "-live", "1", partial.string()});
  std::filesystem::rename(partial, file);
  std::filesystem::remove(minute);
  std::filesystem::remove(list);
  std::printf("  made in %.0f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return file;
}

void measure(const char* label, const std::filesystem::path& source, const std::string& preference) {
  const std::filesystem::path target = source.parent_path() / "bench-output.mp4";
  std::filesystem::remove(target);
  Mp4ConversionRequest request;
  request.source = source;
  request.target = target;
  request.encoderPreference = preference;
  const Mp4ConversionResult result = convertToMp4(request);
  if (!result.error.empty()) {
    std::printf("%-10s failed: %s\n", label, result.error.c_str());
    return;
  }
  const double length = kMinuteSeconds * kMinutes;
  const double inMegabits = static_cast<double>(std::filesystem::file_size(source)) * 8 / 1e6;
  const double outMegabits = static_cast<double>(std::filesystem::file_size(result.path)) * 8 / 1e6;
  std::printf("%-10s %-8s %7.1f s  %5.2fx realtime  in %6.1f MB (%.1f Mbit/s)  out %6.1f MB (%.1f Mbit/s)\n", label,
              result.encoder.c_str(), result.seconds, length / result.seconds, inMegabits / 8, inMegabits / length,
              outMegabits / 8, outMegabits / length);
  std::filesystem::remove(result.path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FIXTURE_FOLDER [PREFERENCE]\n", argv[0]);
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress lines in order with FFmpeg's own
  const std::filesystem::path folder = argv[1];
  const std::string preference = argc > 2 ? argv[2] : "auto";
  std::filesystem::create_directories(folder);
  const RecordingSpec fullHd{.width = 1920, .height = 1080, .videoBitRate = 8'000'000, .whiteboard = true};
  RecordingSpec h264 = fullHd;
  h264.video = "h264";
  const std::filesystem::path mkv = fixture(folder, "whiteboard-10min-1080p30-h264.mkv", h264);
  const std::filesystem::path webm = fixture(folder, "whiteboard-10min-1080p30-vp8.webm", fullHd);

  std::printf("ten-minute 1080p30 recording, preference \"%s\"\n", preference.c_str());
  measure("remux", mkv, preference);
  measure("transcode", webm, preference);
  return 0;
}
