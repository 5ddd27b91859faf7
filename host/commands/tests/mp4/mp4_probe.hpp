// What a media file holds, read back with libavformat for the tests: the
// container's length, each stream's codec and picture, and every packet's
// size; for MP4 also the order of its top-level boxes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillex::host::testing {

struct StreamFacts {
  std::string codec;        // "h264", "aac", "vp8", ...
  std::string pixelFormat;  // video only
  int width = 0;
  int height = 0;
  std::vector<int> packetSizes;
  double lastEndSeconds = 0;  // end of the last packet
};

struct MediaFacts {
  double statedSeconds = 0;  // the container's own length; 0 when it states none
  std::optional<StreamFacts> video;
  std::optional<StreamFacts> audio;
};

// Throws std::runtime_error when the file cannot be read.
MediaFacts probeMedia(const std::filesystem::path& file);

// The four-letter types of the file's top-level MP4 boxes, in order.
std::vector<std::string> topLevelBoxes(const std::filesystem::path& file);

}  // namespace quillex::host::testing
