/*
 * Builds ffmpeg command lines for test recordings and runs them through the shell, and provides a
 * temporary folder tied to an object's lifetime. makeRecording picks a source, either a single
 * testsrc2 input or the whiteboard filter graph. It adds a sine tone when audio is asked for, then
 * codec options and a live Matroska or WebM output, and hands the list to runFfmpeg. runFfmpeg
 * quotes each argument for the shell before calling std::system.
 */
#include "recording_fixtures.hpp"

#include <cstdlib>
#include <random>
#include <sstream>
#include <stdexcept>

namespace quillex::host::testing {

namespace {

// Wraps the argument in single quotes for a POSIX shell. Each quote inside becomes '\'' (close the
// quotes, an escaped quote, reopen), so a path such as it's.webm reaches ffmpeg as one word.
std::string quoted(const std::string& argument) {
  std::string text = "'";
  for (const char c : argument) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

// Uses the stream's default formatting, so 3 becomes "3" and 2.5 becomes "2.5", without the six
// decimals that std::to_string writes.
std::string number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// The page in white with a pen writing on it, and the camera picture in its
// frame at the bottom right (a test picture with sensor noise): the kind of
// picture the recorder sees during a lesson.
std::string whiteboardGraph(const RecordingSpec& spec) {
  const std::string size = std::to_string(spec.width) + "x" + std::to_string(spec.height);
  const std::string duration = number(spec.seconds);
  // The camera is a quarter of the width and 3:4 of that, both rounded down to even numbers. A
  // width of 320 gives an 80x60 camera.
  const int cameraWidth = spec.width / 4 & ~1;
  const int cameraHeight = cameraWidth * 3 / 4 & ~1;
  // A 10x10 white square moves over black on a sine path. lagfun with decay=1 keeps the brightest
  // value each pixel has had, so the path builds up into strokes, and negate turns them into dark
  // strokes on white. The camera sits 40 pixels in from the bottom-right corner.
  return "color=c=black:s=" + size + ":r=30:d=" + duration + "[page];color=c=white:s=10x10:r=30:d=" + duration +
         "[pen];testsrc2=s=" + std::to_string(cameraWidth) + "x" + std::to_string(cameraHeight) +
         ":r=30:d=" + duration +
         ",noise=alls=12:allf=t[camera];"
         "[page][pen]overlay=x='W/2+W*0.4*sin(t*0.25)*cos(t*0.07)':y='H/2+H*0.4*sin(t*0.45)',"
         "lagfun=decay=1,negate,format=yuv420p[board];"
         "[board][camera]overlay=x=W-w-40:y=H-h-40[v]";
}

}  // namespace

// std::system returns 0 only when the shell ran the command and the command exited with 0.
bool haveFfmpeg() { return std::system("ffmpeg -hide_banner -version >/dev/null 2>&1") == 0; }

void runFfmpeg(const std::vector<std::string>& arguments) {
  std::string command = "ffmpeg -hide_banner -nostdin -loglevel error -y";
  for (const std::string& argument : arguments) command += " " + quoted(argument);
  // 2>&1 merges ffmpeg's error output into its standard output; any nonzero result becomes an
  // exception.
  if (std::system((command + " 2>&1").c_str()) != 0) throw std::runtime_error("ffmpeg failed: " + command);
}

void makeRecording(const std::filesystem::path& file, const RecordingSpec& spec) {
  const std::string size = std::to_string(spec.width) + "x" + std::to_string(spec.height);
  const std::string duration = number(spec.seconds);
  std::vector<std::string> arguments;
  // The graph needs no input file, so the sine input added below becomes input 0. That is why it
  // is mapped as 0:a.
  if (spec.whiteboard) {
    arguments = {"-filter_complex", whiteboardGraph(spec)};
  } else {
    arguments = {"-f", "lavfi", "-i", "testsrc2=s=" + size + ":r=30:d=" + duration};
  }
  if (!spec.audio.empty()) {
    arguments.insert(arguments.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:d=" + duration});
  }
  // Explicit -map lines are needed only for the graph's labelled output; with plain inputs ffmpeg
  // picks the streams itself.
  if (spec.whiteboard) {
    arguments.insert(arguments.end(), {"-map", "[v]"});
    if (!spec.audio.empty()) arguments.insert(arguments.end(), {"-map", "0:a"});
  }

  const std::string bitRate = std::to_string(spec.videoBitRate);
  // -g 300 at 30 frames per second places a keyframe at most every 10 s, so the default 3-second
  // recording holds one.
  if (spec.video == "h264") {
    // Like a browser's software H.264: baseline profile, no B-frames.
    arguments.insert(arguments.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-profile:v", "baseline", "-pix_fmt",
                                       "yuv420p", "-b:v", bitRate, "-g", "300"});
  } else {
    // Any video name other than h264 and vp9 selects libvpx, the VP8 encoder.
    arguments.insert(arguments.end(), {"-c:v", spec.video == "vp9" ? "libvpx-vp9" : "libvpx", "-deadline", "realtime",
                                       "-cpu-used", "8", "-b:v", bitRate, "-g", "300"});
  }
  // An audio name other than opus or aac adds no -c:a, which leaves ffmpeg's default audio encoder
  // for the container.
  if (spec.audio == "opus") arguments.insert(arguments.end(), {"-c:a", "libopus"});
  if (spec.audio == "aac") arguments.insert(arguments.end(), {"-c:a", "aac"});
  // Written as a recorder streams it: no duration, no cluster sizes, no index.
  arguments.insert(arguments.end(), {"-f", spec.video == "h264" ? "matroska" : "webm", "-live", "1", file.string()});
  runFfmpeg(arguments);
}

// Draws random names until create_directory reports that it made a new folder. It returns false
// when the name already exists, so up to 100 collisions are tolerated.
ScratchFolder::ScratchFolder() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = std::filesystem::temp_directory_path() / ("quillex-mp4-" + std::to_string(random()));
    if (std::filesystem::create_directory(path_)) return;
  }
  throw std::runtime_error("no scratch folder");
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace quillex::host::testing
