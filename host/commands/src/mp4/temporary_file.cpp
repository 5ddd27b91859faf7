#include "temporary_file.hpp"

#include <cstdio>
#include <random>
#include <string>

#include "av_handles.hpp"
#include "quillex_host/mp4_conversion.hpp"

namespace quillex::host::mp4 {

TemporaryFile::TemporaryFile(const std::filesystem::path& target) {
  std::random_device random;
  char tag[16];
  std::snprintf(tag, sizeof tag, ".%08x.part", static_cast<unsigned>(random()));
  path_ = target;
  path_ += tag;
}

TemporaryFile::~TemporaryFile() {
  if (committed_) return;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

std::filesystem::path TemporaryFile::commit(const std::filesystem::path& target) {
  for (int number = 0;; ++number) {
    const std::filesystem::path name = numberedMp4Path(target, number);
    // A hard link never replaces an existing file, so nothing the user has
    // is lost even if a file of that name appeared just now.
    std::error_code error;
    std::filesystem::create_hard_link(path_, name, error);
    if (!error) {
      std::filesystem::remove(path_, error);
      committed_ = true;
      return name;
    }
    if (error == std::errc::file_exists) continue;
    // File systems without hard links (FAT on a USB stick): rename when free.
    if (std::filesystem::exists(name, error)) continue;
    std::filesystem::rename(path_, name, error);
    if (error) throw ConversionFailure("无法保存 MP4 文件：" + error.message());
    committed_ = true;
    return name;
  }
}

}  // namespace quillex::host::mp4
