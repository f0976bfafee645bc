/*
 * Loads pictures through load_file and decode_image and reports most failures to the error log. It
 * keeps the last picture it loaded in cut_image and cut_name so that several cuts from one sheet
 * read the file once. It cuts rectangles into column-major, bottom-up bitmaps and copies palettes
 * out of the shared palette. The `reported` flag carries through so that each failure is counted
 * once.
 */
#include <new>

#include "core/result.h"
#include "resources/resources.h"

namespace orbek::resources {

namespace {

// load_image, telling whether a failure was already reported.
std::optional<Image> load_reporting(ResourceState& state, std::string_view name, bool& reported) {
  reported = false;
  // The palette is cleared before anything else, so a failed load, or a picture without a palette,
  // leaves present false.
  state.palette.present = false;
  const ImageKind kind = image_kind(name);
  if (kind == ImageKind::none) {
    state.errors.report();
    reported = true;
    return std::nullopt;
  }
  const FileBuffer file = load_file(state, name);
  // A file found nowhere is not reported here, and `reported` stays false for the caller.
  if (!file) return std::nullopt;
  ImageDecode decoded = decode_image(kind, file.bytes(), state.palette);
  if (decoded.fault == ImageFault::none) return std::move(decoded.image);
  // A file that is no PBM at all is left to the caller, like a missing file.
  if (decoded.fault != ImageFault::not_pbm) {
    state.errors.report();
    reported = true;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Image> load_image(ResourceState& state, std::string_view name) {
  bool reported = false;
  return load_reporting(state, name, reported);
}

void drop_cached_image(ResourceState& state) {
  state.cut_image.reset();
  state.cut_name.clear();
}

bool cached_image_is(const ResourceState& state, std::string_view name) {
  return state.cut_image.has_value() && same_name(state.cut_name, name);
}

std::optional<Bitmap> cut_bitmap(ResourceState& state, std::string_view name, int x, int y, int& width, int& height) {
  if (state.skip_resource_loading) {
    width = 1;
    height = 1;
    return Bitmap{1, 1, {0}};
  }
  if (!cached_image_is(state, name)) {
    drop_cached_image(state);
    if (name.empty()) {
      state.errors.report();
      return std::nullopt;
    }
    bool reported = false;
    std::optional<Image> image = load_reporting(state, name, reported);
    // The hook runs after every load attempt, including failed ones.
    if (state.image_loaded) state.image_loaded();
    if (!image) {
      // Only failures that load_reporting left unreported, such as a missing file or not_pbm, are
      // counted here.
      if (!reported) state.errors.report();
      return std::nullopt;
    }
    state.cut_name = name;
    state.cut_image = std::move(image);
  }
  const Image& image = *state.cut_image;
  // A zero size returns the whole picture's size through the reference parameters and ignores x
  // and y.
  if (width == 0 || height == 0) {
    x = 0;
    y = 0;
    width = image.width;
    height = image.height;
  } else if (x < 0 || y < 0 || width < 0 || height < 0 || static_cast<long long>(x) + width > image.width ||
             static_cast<long long>(y) + height > image.height) {
    // The sums are taken as long long so they cannot overflow int. For example, x 300 and width 30
    // on a 320-wide picture gives 330, which fails.
    state.errors.report();
    drop_cached_image(state);
    return std::nullopt;
  }
  Bitmap bitmap{width, height, {}};
  try {
    bitmap.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  } catch (const std::bad_alloc&) {
    state.errors.report();
    drop_cached_image(state);
    return std::nullopt;
  }
  // Column j of the bitmap, k pixels above its bottom, is picture column x + j, row y + h - 1 - k.
  std::uint8_t* out = bitmap.pixels.data();
  for (int j = 0; j < width; ++j)
    for (int k = 0; k < height; ++k) *out++ = image.at(x + j, y + height - 1 - k);
  return bitmap;
}

Result load_palette_file(ResourceState& state, std::string_view name, std::array<std::uint8_t, 768>& colours) {
  bool reported = false;
  const std::optional<Image> image = load_reporting(state, name, reported);
  // A readable picture without a palette fails too, and `colours` is left untouched.
  if (!image || !state.palette.present) {
    if (!reported) state.errors.report();
    return Result::failed;
  }
  colours = state.palette.colours;
  return Result::done;
}

}  // namespace orbek::resources
