/*
 * Serves static files from a folder fixed once by its real path; each read resolves the real path
 * of the requested file and answers its bytes only for a regular file under that folder.
 */
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "quillex_server/asset_source.hpp"

namespace quillex::server {

FolderAssets::FolderAssets(const std::filesystem::path& root) {
  std::error_code error;
  root_ = std::filesystem::canonical(root, error);
  if (error || !std::filesystem::is_directory(root_)) {
    throw std::runtime_error("the asset folder " + root.string() + " is not a folder");
  }
}

std::optional<std::string> FolderAssets::read(std::string_view path) const {
  std::error_code error;
  const std::filesystem::path file = std::filesystem::canonical(root_ / std::filesystem::path(path), error);
  if (error || !std::filesystem::is_regular_file(file, error)) return std::nullopt;
  // The file is inside only when the root's components lead the file's path, so an absolute path
  // or a ".." that escapes the folder fails here.
  const auto [rootEnd, fileAt] = std::mismatch(root_.begin(), root_.end(), file.begin(), file.end());
  if (rootEnd != root_.end()) return std::nullopt;
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

}  // namespace quillex::server
