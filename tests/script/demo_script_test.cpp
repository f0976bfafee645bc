// The demo game's script reads without error: its palette, textures, regions and walls land in their
// records. The map's regions are placed first, as the level loader does; pictures come from a fake loader.
#include <fstream>
#include <sstream>

#include "script/defs_fixture.h"

namespace orbek::script {
namespace {

constexpr Fixed U = kFixedOne;

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class DemoScript : public testing::DefsFixture {};

TEST_F(DemoScript, ReadsWithoutError) {
  const std::string dir = std::string(ORBEK_SOURCE_DIR) + "/games/demo/";
  const std::string script = read_text(dir + "DEMO.WDL");
  const std::string map = read_text(dir + "DEMO.WMP");
  ASSERT_FALSE(script.empty() || map.empty()) << "the demo game is missing from " << dir;
  // The regions the map places, in its order (the map is read before the script).
  std::istringstream lines(map);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("REGION ", 0) != 0) continue;
    const std::string name = line.substr(7, line.find(',') - 7);
    map_region(name, 0, 10);
  }
  pictures.set_size("SKY.PCX", 256, 64);
  const Result r = parse_text(*state, script, "DEMO.WDL");
  ASSERT_EQ(log.count(), 0) << "DEMO.WDL line " << log.slot(1).line << ": " << log.slot(1).text;
  ASSERT_EQ(r, Result::done);

  auto* palette = get<Palette>("demo_palette", Kind::palette);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->ranges.size(), 7u);
  EXPECT_EQ(palette->colors[3 * 255], 63);  // from PALETTE.PCX
  EXPECT_EQ(get<Texture>("brick_tex", Kind::texture)->albedo, 512);
  EXPECT_TRUE(get<Texture>("sky_tex", Kind::texture)->flags & kTexSky);
  auto* platform = get<Region>("platform", Kind::region);
  auto* under = get<Region>("under_platform", Kind::region);
  ASSERT_TRUE(platform && under);
  EXPECT_EQ(platform->below, under);
  EXPECT_EQ(under->floor_hgt, -U);  // not placed by the map: the block's heights
  EXPECT_EQ(under->ceil_hgt, 2 * U);
  EXPECT_TRUE(platform->flags & kRegCeilSky);
  EXPECT_EQ(get<Region>("stage", Kind::region)->ambient, 256);
  EXPECT_EQ(get<Region>("hall", Kind::region)->clip_dist, 400 * U);
  EXPECT_TRUE(get<MapObject>("grille", Kind::wall)->flags & kObjTransparent);
  EXPECT_EQ(model->settings.map_name, "DEMO.WMP");
}

}  // namespace
}  // namespace orbek::script
