// What the mouse points at through the real program: the demo with the pointer on, moved by its
// script from the courtyard's far wall to the courtyard's grass and then to the hall's floor. The
// textures' IF_TOUCH and IF_RELEASE actions write what they saw to a print file.
#include <gtest/gtest.h>

#include <string>

#include "app/program.h"

namespace {

void replace(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// The player stands at the start looking north through the arch: at (400, 200) the courtyard's far
// stone wall shows, at (400, 300) the courtyard's grass, at (400, 420) the hall's tiles.
constexpr const char* kPointer = R"(
STRING touch_file, "touch";
STRING saw_stone, "stone\n";
STRING left_stone, "left stone\n";
STRING saw_grass, "grass\n";
SKILL pointer_tick { }
ACTION touched_stone { PRINT_STRING saw_stone; }
ACTION released_stone { PRINT_STRING left_stone; }
ACTION touched_grass { PRINT_STRING saw_grass; }
ACTION move_pointer {
  ADD pointer_tick, 1;
  IF (pointer_tick == 1) {
    SET APPEND_MODE, 0;
    PRINTFILE touch_file, 0;
    SET MOUSE_MODE, 1;
    SET MOUSE_X, 400;
    SET MOUSE_Y, 200;
  }
  IF (pointer_tick == 5) { SET MOUSE_Y, 300; }
  IF (pointer_tick == 9) { SET MOUSE_Y, 420; }
}
)";

TEST(TouchProgram, ThePointerTouchesWhatTheViewShowsUnderIt) {
  const orbek::testing::DemoCopy game("touch");
  std::string demo = game.read("DEMO.WDL");
  replace(demo, "TEXTURE stone_tex { BMAPS stone_map; ALBEDO 0.5; }",
          "TEXTURE stone_tex { BMAPS stone_map; ALBEDO 0.5; IF_TOUCH touched_stone; IF_RELEASE released_stone; }");
  replace(demo, "TEXTURE grass_tex { BMAPS grass_map; }", "TEXTURE grass_tex { BMAPS grass_map; IF_TOUCH touched_grass; }");
  replace(demo, "EACH_TICK walk_keys, walking, breathe, game_tick;",
          "EACH_TICK walk_keys, walking, breathe, game_tick, move_pointer;");
  game.write("DEMO.WDL", demo + kPointer);
  const orbek::testing::ProgramRun run = game.run("DEMO.WDL --headless -DETERMINISTIC --frames=14");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The hall's tiles have no touch action: leaving the grass for them shows nothing.
  EXPECT_EQ(game.read("touch0.TXT"), "stone\nleft stone\ngrass\n") << run.err;
}

}  // namespace
