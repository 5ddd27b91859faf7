// FFmpeg takes file names as UTF-8 on every platform (on Windows too, where
// the native form is UTF-16).
#pragma once

#include <filesystem>
#include <string>

namespace quillex::host::mp4 {

inline std::string utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace quillex::host::mp4
