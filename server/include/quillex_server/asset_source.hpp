// Where the static site's files come from: a folder on disk for a web
// deployment, or whatever else holds the built page (the desktop host
// reads its compiled-in copy).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillex::server {

class AssetSource {
 public:
  virtual ~AssetSource() = default;

  // The bytes of the file at `path`, relative and already checked
  // ("index.html", "assets/index-1a2b3c.js"), or nullopt when there is no
  // such file. Must be safe to call from several threads at once.
  virtual std::optional<std::string> read(std::string_view path) const = 0;
};

class FolderAssets final : public AssetSource {
 public:
  // Throws std::runtime_error when `root` is not a folder.
  explicit FolderAssets(const std::filesystem::path& root);

  // Also refuses a file whose real path (after symbolic links) lies outside
  // the folder.
  std::optional<std::string> read(std::string_view path) const override;

 private:
  std::filesystem::path root_;
};

}  // namespace quillex::server
