// DATABASE entries through the real program: a pillar read from a row's map fragment stands in the
// demo's hall in front of the player; UNBUILD takes it out again, leaving the hall as it was, and BUILD
// through a view with an origin object puts a pillar read elsewhere at the same place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/frame_png.h"
#include "app/program.h"

namespace {

using orbek::testing::DemoCopy;
using orbek::testing::Frame;
using orbek::testing::read_png;

// A pillar two units square: a solid region of its own (floor and ceiling meet) in the hall.
constexpr const char* kPillar =
    "REGION pillar_inside, 0, 0;\n"
    "VERTEX 0,0; VERTEX 0,2; VERTEX 2,2; VERTEX 2,0;\n"
    "WALL pillar_side, 0, 1, 0, hall; WALL pillar_side, 1, 2, 0, hall;\n"
    "WALL pillar_side, 2, 3, 0, hall; WALL pillar_side, 3, 0, 0, hall;\n";

// The demo with a DATABASE of one pillar at (x, y) and a view onto it (with GENIUS when given), and an
// action at the start (IF_START has one slot: the demo's own start action is called first).
Frame shot(const DemoCopy& game, const std::string& name, const std::string& row, const std::string& genius,
           const std::string& start) {
  game.write("pillar.wmp", kPillar);
  game.write("rows.txt", "pillar.wmp," + row + "\n");
  game.write("entries.wdl", "WALL pillar_side { TEXTURE stone_tex; }\n"
                            "DATABASE pillars { DATAFILE rows.txt; BUILDING; POS_X; POS_Y; }\n"
                            "REGION pillar_inside { FLOOR_TEX wood_tex; CEIL_TEX wood_tex; }\n"
                            "DATAVIEW pillar_view { " +
                                genius + "DATABASE pillars; }\n" +
                                (start.empty() ? ""
                                               : "ACTION entries_start { CALL start_music; " + start +
                                                     " }\nIF_START entries_start;\n"));
  const std::string png = (game.folder() / (name + ".png")).string();
  const orbek::testing::ProgramRun run = game.run("DEMO.WDL --headless --frames=3 --screenshot='" + png + "'");
  EXPECT_EQ(run.exit_code, 0) << name << run.err;
  EXPECT_EQ(run.err.find("rror"), std::string::npos) << name << run.err;
  return read_png(png);
}

int differing(const Frame& a, const Frame& b) {
  int n = 0;
  for (std::size_t i = 0; i + 2 < a.rgb.size(); i += 3) n += std::memcmp(&a.rgb[i], &b.rgb[i], 3) != 0;
  return n;
}

TEST(EntriesFrames, APillarIsBuiltIntoTheHallAndTakenOutAgain) {
  const DemoCopy game("entries");
  const std::string demo = game.read("DEMO.WDL");
  // The player starts at (16, 6) looking north along the hall; the pillar stands to his right, where
  // it hides nothing that moves (a sprite hidden on the first frames would animate later).
  const Frame plain = shot(game, "plain", "18,11", "", "");
  game.write("DEMO.WDL", demo + "\nINCLUDE <entries.wdl>;\n");
  const Frame pillar = shot(game, "pillar", "18,11", "", "");
  const Frame taken_out = shot(game, "taken_out", "18,11", "", "UNBUILD pillar_view;");
  // Read south of the map, built from the grille's first vertex (0, 32).
  const Frame built = shot(game, "built", "18,-21", "GENIUS grille; ", "BUILD pillar_view;");
  ASSERT_FALSE(plain.rgb.empty());
  ASSERT_EQ(plain.rgb.size(), pillar.rgb.size());
  ASSERT_EQ(plain.rgb.size(), taken_out.rgb.size());
  ASSERT_EQ(plain.rgb.size(), built.rgb.size());
  // The pillar covers a good part of the right of the view.
  EXPECT_GT(differing(plain, pillar), plain.width * plain.height / 50);
  EXPECT_EQ(differing(plain, taken_out), 0);
  EXPECT_EQ(differing(pillar, built), 0);
}

}  // namespace
