#include "demo_level.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "script/engine_vars.h"

namespace orbek::assets {

std::optional<script::Picture> read_pcx(std::span<const std::uint8_t> b) {
  if (b.size() < 128 + 769 || b[0] != 0x0A || b[2] != 1 || b[3] != 8 || b[65] != 1) return std::nullopt;
  auto u16 = [&](std::size_t at) { return b[at] | (b[at + 1] << 8); };
  const int width = u16(8) - u16(4) + 1, height = u16(10) - u16(6) + 1, line = u16(66);
  if (width <= 0 || height <= 0 || line < width) return std::nullopt;
  const std::size_t palette_at = b.size() - 769;
  if (b[palette_at] != 0x0C) return std::nullopt;
  script::Picture pic;
  pic.width = width;
  pic.height = height;
  pic.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  std::size_t at = 128;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(line));
  for (int y = 0; y < height; ++y) {
    int x = 0;
    while (x < line) {
      if (at >= palette_at) return std::nullopt;
      std::uint8_t v = b[at++];
      int run = 1;
      if (v >= 0xC0) {
        run = v & 0x3F;
        if (at >= palette_at) return std::nullopt;
        v = b[at++];
      }
      for (; run > 0 && x < line; --run) row[static_cast<std::size_t>(x++)] = v;
    }
    // Column by column, each from its bottom pixel upward.
    for (int c = 0; c < width; ++c)
      pic.pixels[static_cast<std::size_t>(c) * height + static_cast<std::size_t>(height - 1 - y)] =
          row[static_cast<std::size_t>(c)];
  }
  for (int i = 0; i < 768; ++i)
    pic.palette[static_cast<std::size_t>(i)] = b[palette_at + 1 + static_cast<std::size_t>(i)] >> 2;
  pic.has_palette = true;
  return pic;
}

std::optional<std::vector<std::uint8_t>> FolderFiles::read(std::string_view name) {
  namespace fs = std::filesystem;
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  };
  const std::string wanted = lower(std::string(name));
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder_, ec)) {
    if (lower(e.path().filename().string()) != wanted) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return std::nullopt;
    return bytes;
  }
  return std::nullopt;
}

std::optional<script::Picture> PcxPictures::load(std::string_view file) {
  auto bytes = files_.read(file);
  if (!bytes) return std::nullopt;
  return read_pcx(*bytes);
}

namespace {

class Hooks : public world::LevelHooks {
 public:
  explicit Hooks(render::PaletteDef& palette) : palette_(palette) {}
  void activate_palette(script::Palette& p) override {
    palette_ = render::PaletteDef{};
    std::copy(p.colors.begin(), p.colors.end(), palette_.colours.begin());
    for (const script::ColorRange& r : p.ranges) {
      if (palette_.range_count >= render::kMaxColourRanges) break;
      palette_.ranges[static_cast<std::size_t>(palette_.range_count++)] = render::ColourRange{r.start, r.length};
    }
    palette_.flags = p.flags;
    palette_.cycle = p.cycle;
  }

 private:
  render::PaletteDef& palette_;
};

}  // namespace

Level::Level(const std::string& folder)
    : files(folder), hooks(std::make_unique<Hooks>(palette)), world(script, hooks.get()) {
  script.files = &files;
  script.pictures = &pictures;
}

render::Camera Level::start_camera(double eye) const {
  const script::VariableSlots& v = script.variables;
  render::Camera c;
  c.x = v.get(script::var::PLAYER_X);
  c.y = v.get(script::var::PLAYER_Y);
  c.angle = v.get(script::var::PLAYER_ANGLE);
  c.region = script.world.player_region;
  if (c.region) {
    c.floor_hgt = c.region->floor_hgt;
    c.ceil_hgt = c.region->ceil_hgt;
    c.z = c.region->floor_hgt + static_cast<Fixed>(std::lround(eye * 1024));
  }
  return c;
}

render::Camera Level::camera_at(double x, double y, double degrees, double eye, int down) const {
  render::Camera c;
  c.x = static_cast<Fixed>(std::lround(x * 1024));
  c.y = static_cast<Fixed>(std::lround(y * 1024));
  c.angle = static_cast<Fixed>(std::lround(degrees * 6433.0 / 360.0));
  script::Region* r = world::region_at(world, c.x, c.y);
  if (r) {
    r = r->top ? r->top : r;
    for (; down > 0 && r->below; --down) r = r->below;
    c.region = r;
    c.floor_hgt = r->floor_hgt;
    c.ceil_hgt = r->ceil_hgt;
    c.z = r->floor_hgt + static_cast<Fixed>(std::lround(eye * 1024));
  }
  return c;
}

std::unique_ptr<Level> load_level(const std::string& folder, const std::string& script_name) {
  auto level = std::make_unique<Level>(folder);
  level->result = world::load_game(level->world, script_name, "", "", 0);
  return level;
}

}  // namespace orbek::assets
