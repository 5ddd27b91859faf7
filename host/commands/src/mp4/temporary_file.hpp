// The MP4 while it is being written: a file of its own beside the target, so
// that a failed or cancelled conversion never leaves a half-written MP4
// under the name the user will look for. It is removed unless it was given
// its final name.
#pragma once

#include <filesystem>

namespace quillex::host::mp4 {

class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& target);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Renames the closed file to target, or to the next free "-N" name if a
  // file of that name appeared meanwhile; answers the name it got. Throws
  // ConversionFailure.
  std::filesystem::path commit(const std::filesystem::path& target);

 private:
  std::filesystem::path path_;
  bool committed_ = false;
};

}  // namespace quillex::host::mp4
