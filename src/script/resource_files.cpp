#include "script/resource_files.h"

#include <string>

namespace orbek::script {

std::optional<std::vector<std::uint8_t>> ResourceFiles::read(std::string_view name) {
  const resources::FileBuffer file = resources::load_file(resources_, name);
  if (!file || file.size() == 0) return std::nullopt;
  return std::vector<std::uint8_t>(file.data(), file.data() + file.size());
}

void ResourceFiles::add_search_path(std::string_view folder) {
  // A full search list is counted as an error of the statement; the reader goes on.
  static_cast<void>(resources::add_search_path(resources_, std::string(folder).c_str()));
}

std::optional<Picture> ResourcePictures::load(std::string_view file) {
  int width = 0, height = 0;  // 0 x 0 asks for the whole picture
  std::optional<resources::Bitmap> bitmap = resources::cut_bitmap(resources_, file, 0, 0, width, height);
  if (!bitmap) return std::nullopt;
  Picture picture;
  picture.width = bitmap->width;
  picture.height = bitmap->height;
  picture.pixels = std::move(bitmap->pixels);
  picture.has_palette = resources_.palette.present;
  picture.palette = resources_.palette.colours;
  return picture;
}

}  // namespace orbek::script
