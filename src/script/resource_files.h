// The script reader's files and pictures come from the resource layer: patched replacements, then the
// archive, then the game folder and the script's search folders.
#pragma once

#include "resources/resources.h"
#include "script/script.h"

namespace orbek::script {

class ResourceFiles final : public FileSource {
 public:
  explicit ResourceFiles(resources::ResourceState& resources) : resources_(resources) {}
  std::optional<std::vector<std::uint8_t>> read(std::string_view name) override;
  void add_search_path(std::string_view folder) override;

 private:
  resources::ResourceState& resources_;
};

// Whole pictures through the resource layer's cutter, whose cache reads a sheet once for all the
// declarations that cut pieces of it.
class ResourcePictures final : public PictureLoader {
 public:
  explicit ResourcePictures(resources::ResourceState& resources) : resources_(resources) {}
  std::optional<Picture> load(std::string_view file) override;

 private:
  resources::ResourceState& resources_;
};

}  // namespace orbek::script
