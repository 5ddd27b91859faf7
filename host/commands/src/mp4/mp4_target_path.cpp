// Where the MP4 of a recording goes. Plain C++, no FFmpeg: every build has it.
#include <string>

#include "quillex_host/mp4_conversion.hpp"

namespace quillex::host {

std::filesystem::path numberedMp4Path(const std::filesystem::path& target, int number) {
  if (number == 0) return target;
  std::filesystem::path numbered = target.parent_path() / target.stem();
  numbered += "-" + std::to_string(number) + ".mp4";
  return numbered;
}

std::filesystem::path freeMp4Path(const std::filesystem::path& source) {
  std::filesystem::path target = source;
  target.replace_extension(".mp4");
  // A file the user already has is never replaced. (A name that turns up
  // meanwhile is caught again when the finished file gets its name.)
  std::error_code error;
  std::filesystem::path candidate = target;
  for (int number = 1; std::filesystem::exists(candidate, error); ++number) {
    candidate = numberedMp4Path(target, number);
  }
  return candidate;
}

}  // namespace quillex::host
