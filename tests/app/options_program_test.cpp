// Options through the real program: each row starts the demo game headless with some option words
// and looks for what a player or an author would see of them: a value the game's script reads (in a
// print file the script writes), a file on disk, a message, a frame. The settings file, the launcher
// and the panel produce the same words, so their rows join this table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "actions/math.h"
#include "app/program.h"
#include "core/trig.h"

namespace {

using orbek::testing::DemoCopy;
using orbek::testing::ProgramRun;

// The demo game with a probe among its per-tick actions, which walks the player slowly east. On tick
// 2 the script turns the player to 1.0 and saves the game as "probe1.SAV"; on tick 3 it writes what
// it reads into "probe0.TXT" (in the save folder, wherever the options and the script put it) and
// ends the game. The defines add what some rows need: a SAVEDIR, statements only older engine
// versions accept, a name from the internal default script.
constexpr const char* kProbe = R"(MAPFILE DEMO.WMP;
INCLUDE <DEMO.WDL>;
STRING probe_file, "probe";
STRING sep, " ";
STRING nl, "\n";
STRING k_arc, "arc=";
STRING k_node, "node=";
STRING k_corr, "corr=";
STRING k_mouse, "mouse=";
STRING k_angle, "angle=";
STRING k_maxx, "maxx=";
SKILL probe_ticks { }
IFDEF SAVER;
SAVEDIR "sdir";
ENDIF;
IFDEF SHARED;
SKILL hall { }
ENDIF;
IFDEF LONG_NAME;
SKILL a_skill_whose_name_is_longer_than_thirty { }
ENDIF;
IFDEF DELAY_FIRST;
TEXTURE early_delay { DELAY 2; BMAPS brick_map; }
ENDIF;
IFDEF INTERNAL_NAME;
ACTION shot_count { ADD _shot_no, 1; }
ENDIF;
ACTION probe {
  ADD probe_ticks, 1;
  SET PLAYER_VX, 0.25;
  IF (probe_ticks == 2) { SET PLAYER_ANGLE, 1; SAVE "probe", 1; }
  IF (probe_ticks == 3) {
    SET APPEND_MODE, 0;
    PRINTFILE probe_file, 0;
    PRINT_STRING k_arc; PRINT_VALUE PLAYER_ARC; PRINT_STRING sep;
    PRINT_STRING k_node; PRINT_VALUE NODE; PRINT_STRING sep;
    PRINT_STRING k_corr; PRINT_VALUE TIME_CORR; PRINT_STRING sep;
    PRINT_STRING k_mouse; PRINT_VALUE MOUSE_X; PRINT_STRING sep;
    PRINT_STRING k_angle; PRINT_VALUE PLAYER_ANGLE; PRINT_STRING sep;
    PRINT_STRING k_maxx; PRINT_VALUE MAP_MAXX; PRINT_STRING nl;
    EXIT "probe: done";
  }
}
EACH_TICK walk_keys, walking, breathe, game_tick, probe;
)";

// One thing to look for after a run: `text` in the file (standard error when `file` is empty), or,
// with an empty `text`, the file itself; `present` says whether it must be there or must not.
struct Look {
  std::string file;
  std::string text;
  bool present = true;
};

struct Row {
  const char* words;
  std::vector<Look> looks;
};

Look has(std::string file, std::string text) { return {std::move(file), std::move(text), true}; }
Look lacks(std::string file, std::string text) { return {std::move(file), std::move(text), false}; }
Look exists(std::string file) { return {std::move(file), "", true}; }
Look missing(std::string file) { return {std::move(file), "", false}; }
Look says(std::string text) { return {"", std::move(text), true}; }

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What every run leaves behind, removed before the next one.
void clear_outputs(const DemoCopy& demo) {
  for (const char* leftover : {"probe0.TXT", "probe1.SAV", "svd", "sdir", "mtrace.txt", "shot.png", "heard.wav"})
    std::filesystem::remove_all(demo.folder() / leftover);
}

void check_row(const DemoCopy& demo, const Row& row) {
  clear_outputs(demo);
  const ProgramRun run = demo.run(std::string("PROBE.WDL --headless --frames=10 ") + row.words);
  EXPECT_EQ(run.exit_code, 0) << row.words << "\n" << run.err;
  for (const Look& look : row.looks) {
    const std::filesystem::path path = demo.folder() / look.file;
    if (look.text.empty()) {
      EXPECT_EQ(std::filesystem::exists(path), look.present)
          << row.words << ": " << look.file << (look.present ? " is missing" : " is there") << "\n" << run.err;
      continue;
    }
    const std::string seen = look.file.empty() ? run.err : read_file(path);
    EXPECT_EQ(seen.find(look.text) != std::string::npos, look.present)
        << row.words << ": " << (look.present ? "no " : "") << "\"" << look.text << "\" in "
        << (look.file.empty() ? "the messages" : look.file) << ":\n" << seen;
  }
}

class OptionsProgram : public ::testing::Test {
 protected:
  OptionsProgram() : demo_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    demo_.write("PROBE.WDL", kProbe);
  }
  DemoCopy demo_;
};

// Options whose effect a game's script reads, or a folder and the files in it.
TEST_F(OptionsProgram, ValuesAndFiles) {
  const char* probe = "probe0.TXT";
  const Row rows[] = {
      // Without options: the print file and the save lie in the game's folder, the script turns the
      // player, the clock follows the frames.
      {"", {has(probe, "angle=1.000"), exists("probe1.SAV"), missing("svd"), missing("mtrace.txt")}},
      // The save folder: saves and print files go there, made when missing, whatever SAVEDIR says.
      {"-DIR svd", {has("svd/probe0.TXT", "arc="), exists("svd/probe1.SAV"), missing(probe), missing("probe1.SAV")}},
      {"-DIRsvd", {exists("svd/probe0.TXT"), missing(probe)}},
      {"-d SAVER", {exists("sdir/probe0.TXT"), exists("sdir/probe1.SAV"), missing(probe)}},
      {"-d SAVER -DIR svd", {exists("svd/probe0.TXT"), exists("svd/probe1.SAV"), missing("sdir"), missing(probe)}},
      // The field of view: PLAYER_ARC from the degrees, (d × 17872201 + 500000) / 1000000.
      {"-FOV=60", {has(probe, "arc=1.047")}},
      {"-FOV:60", {has(probe, "arc=1.047")}},
      {"-FOV", {has(probe, "arc=1.570")}},
      {"-FOV=60 -NFOV", {lacks(probe, "arc=1.047"), lacks(probe, "arc=1.570")}},
      {"-FOV=500", {has(probe, "arc=2.496")}},
      // The network node reaches NODE.
      {"-NODE1", {has(probe, "node=1.000")}},
      {"-NODE 0", {has(probe, "node=0.000")}},
      // The fixed-rate clock: TIME_CORR is the tick's length.
      {"-SIMHZ64", {has(probe, "corr=0.250")}},
      {"-DETERMINISTIC", {has(probe, "corr=0.500")}},
      {"-TICK16", {has(probe, "corr=0.500")}},
      // The pointer held at the view's centre (the demo's view is 640 wide).
      {"-CURLOCK", {has(probe, "mouse=320.000")}},
      // Mouse look owns the view: the script's turn does not take.
      {"-ML", {lacks(probe, "angle=1.000")}},
      // Every player step traced.
      {"-MTRACE", {exists("mtrace.txt")}},
      // The program's own outputs.
      {"--screenshot=shot.png --audio-out=heard.wav", {exists("shot.png"), exists("heard.wav")}},
  };
  for (const Row& row : rows) check_row(demo_, row);
}

// Options whose effect is a message, or a script the program reads or refuses.
TEST_F(OptionsProgram, MessagesAndScripts) {
  const char* refused = "Rodiroz failed";
  const Row rows[] = {
      {"-OT", {says("Test run without sound, music, CD audio & timer")}},
      {"-R", {says("Record Mode active")}},
      {"-P", {says("Replay Mode active")}},
      {"-3D_SIMEYE", {says("Stereoscopic mode activated")}},
      {"-HERECHECK", {says("herecheck: ok")}},
      {"-FUZZWALK=3", {says("herecheck: ok")}},
      {"-XYZZY", {says(" option  -XYZZY  unknown ")}},
      // Versions of the engine that accepted more: a name shared by two kinds, long names, a DELAY
      // before the BMAPS.
      {"-d SHARED", {says(refused)}},
      {"-d SHARED -V308", {lacks("", refused), exists("probe0.TXT")}},
      {"-d LONG_NAME", {says(refused)}},
      {"-d LONG_NAME -V368", {lacks("", refused), exists("probe0.TXT")}},
      {"-d DELAY_FIRST", {says(refused)}},
      {"-d DELAY_FIRST -V356", {lacks("", refused), exists("probe0.TXT")}},
      // The internal default script's names are there only when it is read.
      {"-d INTERNAL_NAME", {lacks("", refused), exists("probe0.TXT")}},
      {"-d INTERNAL_NAME -NIWDL", {says(refused)}},
      // -WDLERR explains a refused statement.
      {"-d SHARED -WDLERR", {says("WDL error near line")}},
  };
  for (const Row& row : rows) check_row(demo_, row);
}

// The script's trigonometry and the player's facing and step direction, as a game reads them (the step
// taken on tick 2 is measured on tick 3, when its direction becomes MOVE_ANGLE). In the
// deterministic mode they are the integer routines' values, the same on every machine; otherwise the
// double-precision ones the games were written against.
constexpr const char* kTrig = R"(MAPFILE DEMO.WMP;
INCLUDE <DEMO.WDL>;
STRING trig_file, "trig";
STRING sep, " ";
SKILL trig_ticks { }
SKILL v { }
SKILL dx { }
SKILL dy { }
ACTION trig {
  ADD trig_ticks, 1;
  SET PLAYER_VX, 0.375; SET PLAYER_VY, 0.5;
  IF (trig_ticks == 2) { SET PLAYER_ANGLE, 0.75; }
  IF (trig_ticks == 3) {
    RULE dx = (PLAYER_X - PLAYER_LAST_X) * 1024;
    RULE dy = (PLAYER_Y - PLAYER_LAST_Y) * 1024;
  }
  IF (trig_ticks == 4) {
    SET APPEND_MODE, 0;
    PRINTFILE trig_file, 0;
    RULE v = SIN(0.25) * 1024; PRINT_VALUE v; PRINT_STRING sep;
    RULE v = cos(0.25) * 1024; PRINT_VALUE v; PRINT_STRING sep;
    RULE v = SIN(-2.0) * 1024; PRINT_VALUE v; PRINT_STRING sep;
    RULE v = cos(5.0) * 1024; PRINT_VALUE v; PRINT_STRING sep;
    RULE v = tan(0.75) * 1024; PRINT_VALUE v; PRINT_STRING sep;
    RULE v = ASIN(0.375) * 1024; PRINT_VALUE v; PRINT_STRING sep;
    RULE v = acos(0.375) * 1024; PRINT_VALUE v; PRINT_STRING sep;
    RULE v = atan(2.5) * 1024; PRINT_VALUE v; PRINT_STRING sep;
    RULE v = PLAYER_ANGLE * 1024; PRINT_VALUE v; PRINT_STRING sep;
    RULE v = PLAYER_SIN * 1024; PRINT_VALUE v; PRINT_STRING sep;
    RULE v = PLAYER_COS * 1024; PRINT_VALUE v; PRINT_STRING sep;
    PRINT_VALUE dx; PRINT_STRING sep;
    PRINT_VALUE dy; PRINT_STRING sep;
    RULE v = MOVE_ANGLE * 1024; PRINT_VALUE v;
    EXIT "trig: done";
  }
}
EACH_TICK trig;
)";

std::vector<long> numbers(const std::string& text) {
  std::vector<long> out;
  std::istringstream in(text);
  for (double d; in >> d;) out.push_back(std::lround(d));
  return out;
}

// What the game must read, computed by the engine's math in the given mode from the inputs the
// script used and the angle and step it printed.
std::vector<long> expected_trig(orbek::actions::MathMode mode, const std::vector<long>& seen) {
  using namespace orbek::actions;
  MathState m;
  m.mode = mode;
  const bool integer = mode == MathMode::deterministic;
  const auto angle = static_cast<orbek::Fixed>(seen[8]);
  const auto dx = static_cast<orbek::Fixed>(seen[11]), dy = static_cast<orbek::Fixed>(seen[12]);
  const long facing_sin = integer ? orbek::core::deterministic_sin(angle)
                                  : static_cast<orbek::Fixed>(std::sin(angle / 1024.0) * 1024.0);
  const long facing_cos = integer ? orbek::core::deterministic_cos(angle)
                                  : static_cast<orbek::Fixed>(std::cos(angle / 1024.0) * 1024.0);
  return {math_sin(m, 256),  math_cos(m, 256),  math_sin(m, -2048),   math_cos(m, 5120),
          math_tan(m, 768),  math_asin(m, 384), math_acos(m, 384),    math_atan(m, 2560),
          angle,             facing_sin,        facing_cos,           dx,
          dy,                math_atan2(m, dx, dy, 1608)};
}

TEST(OptionsProgramTrig, TheDeterministicModeComputesWithTheIntegerRoutines) {
  using orbek::actions::MathMode;
  DemoCopy demo("options-trig");
  demo.write("TRIG.WDL", kTrig);
  struct Case {
    const char* words;
    MathMode mode;
  };
  const Case cases[] = {{"", MathMode::precise},
                        {"-DETERMINISTIC", MathMode::deterministic},
                        {"-SIMHZ16", MathMode::deterministic},
                        {"-TICK16", MathMode::deterministic},
                        {"-SIMHZ16 -NDETERMINISTIC", MathMode::precise}};
  std::vector<std::vector<long>> seen_by_mode[2];
  for (const Case& c : cases) {
    std::filesystem::remove(demo.folder() / "trig0.TXT");
    const ProgramRun run = demo.run(std::string("TRIG.WDL --headless --frames=10 ") + c.words);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::vector<long> seen = numbers(demo.read("trig0.TXT"));
    ASSERT_EQ(seen.size(), 14u) << c.words << ": " << demo.read("trig0.TXT") << "\n" << run.err;
    EXPECT_NE(seen[8], 0) << "the script's turn did not take";
    EXPECT_NE(seen[11], 0) << "the player did not step";
    EXPECT_EQ(seen, expected_trig(c.mode, seen)) << c.words;
    seen_by_mode[static_cast<int>(c.mode)].push_back(seen);
  }
  // The inputs are chosen so that the two forms differ in each group: the script's functions, the
  // facing and the step's direction.
  const std::vector<long> sample = seen_by_mode[1].front();
  const std::vector<long> a = expected_trig(MathMode::precise, sample);
  const std::vector<long> b = expected_trig(MathMode::deterministic, sample);
  EXPECT_NE(std::vector<long>(a.begin(), a.begin() + 8), std::vector<long>(b.begin(), b.begin() + 8));
  EXPECT_TRUE(a[9] != b[9] || a[10] != b[10]);
  EXPECT_NE(a[13], b[13]);
}

}  // namespace
