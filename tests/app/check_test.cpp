// The real program's script check, the internal default script as a game sees it, and actions compiled
// at start-up: through `orbek` on copies of the demo game.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/program.h"

namespace {

using orbek::testing::DemoCopy;
using orbek::testing::ProgramRun;

bool has(const ProgramRun& run, const std::string& text) { return run.err.find(text) != std::string::npos; }

TEST(Check, TheDemoGameIsClean) {
  const ProgramRun run = orbek::testing::run_orbek(ORBEK_BINARY_DIR "/games/demo", "--check DEMO.WDL");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(has(run, "orbek: check: 0 errors in DEMO.WDL\n")) << run.err;
}

TEST(Check, AScriptErrorIsListedWithItsFileAndLine) {
  const ProgramRun run = orbek::testing::run_orbek(ORBEK_TEST_DATA "/app/bad_script", "--check BAD.WDL");
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_TRUE(has(run, "orbek: check: BAD.WDL line 3: SKIL b {")) << run.err;
  EXPECT_TRUE(has(run, "orbek: check: 1 error in BAD.WDL\n")) << run.err;
  EXPECT_FALSE(has(run, "Rodiroz failed")) << run.err;  // the check's own list stands instead
}

// Every action compiles, so every bad statement of every action is listed, each under the file that
// holds it (an INCLUDE's actions under the included file).
TEST(Check, EveryActionErrorIsListedWithItsFileAndLine) {
  const DemoCopy game("check-actions");
  game.write("EXTRA.WDL", "ACTION extra {\n\tSTOMP 1;\n\tNOP;\n}\n");
  const std::string demo = game.read("DEMO.WDL");
  ASSERT_EQ(demo.back(), '\n');
  // The lines after the demo's own: a blank one, then these.
  const int first = static_cast<int>(std::count(demo.begin(), demo.end(), '\n')) + 2;
  game.write("DEMO.WDL", demo +
                             "\nSKILL counter { VAL 0; }\nACTION count_up {\n  ADD counter, 1;\n  FROB counter;\n"
                             "  SET counter, 2;\n  GOTO nowhere;\n}\nINCLUDE <EXTRA.WDL>;\n");
  const ProgramRun run = game.run("--check DEMO.WDL");
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_TRUE(has(run, "orbek: check: DEMO.WDL line " + std::to_string(first + 3) + ": FROB counter")) << run.err;
  EXPECT_TRUE(has(run, "orbek: check: DEMO.WDL line " + std::to_string(first + 5) + ": undefined label nowhere")) << run.err;
  EXPECT_TRUE(has(run, "orbek: check: EXTRA.WDL line 2: STOMP 1")) << run.err;
  EXPECT_TRUE(has(run, "orbek: check: 3 errors in DEMO.WDL\n")) << run.err;

  // The game itself stops where the family's start-up stops on a bad script, and ends normally.
  const ProgramRun play = game.run("DEMO.WDL --headless --frames=3");
  EXPECT_EQ(play.exit_code, 0) << play.err;
  EXPECT_TRUE(has(play, "Rodiroz failed - invalid database file")) << play.err;
  EXPECT_FALSE(has(play, "Building the level")) << play.err;
}

// The check reads every sound file a start reads, though it opens no device: a damaged WAV or MIDI
// file is listed at its line, as the start stops at it.
TEST(Check, ADamagedSoundFileIsListedAtItsLine) {
  const DemoCopy game("check-sounds");
  std::string noise;
  for (int i = 0; i < 4096; ++i) noise.push_back(static_cast<char>((i * 7919 + 13) >> 3));
  struct Case {
    const char* keyword;
    const char* file;
    const char* reason;
  };
  for (const Case& c : {Case{"SOUND", "NOISE.WAV", "not a RIFF WAVE file"}, Case{"MUSIC", "NOISE.MID", "MThd"}}) {
    game.write(c.file, noise);
    game.write("sound.wdl", std::string("# a damaged sound\n") + c.keyword + " noise, <" + c.file + ">;\n");
    const ProgramRun run = game.run("--check DEMO.WDL");
    EXPECT_EQ(run.exit_code, 1) << c.file << run.err;
    EXPECT_TRUE(has(run, std::string("orbek: sound file ") + c.file + " cannot be played: ")) << run.err;
    EXPECT_TRUE(has(run, c.reason)) << run.err;
    EXPECT_TRUE(has(run, std::string("orbek: check: sound.wdl line 2: ") + c.keyword + " noise")) << run.err;
    EXPECT_TRUE(has(run, "orbek: check: 1 error in DEMO.WDL\n")) << run.err;

    const ProgramRun play = game.run("DEMO.WDL --headless --frames=3");
    EXPECT_TRUE(has(play, "Rodiroz failed")) << c.file << play.err;
  }
  // Sound switched off by option is not read by the start, nor by the check.
  const ProgramRun quiet = game.run("--check DEMO.WDL -OS -OM");
  EXPECT_EQ(quiet.exit_code, 0) << quiet.err;
}

TEST(Check, UsageErrorsEndWithCodeTwo) {
  const ProgramRun none = orbek::testing::run_orbek(ORBEK_BINARY_DIR "/games/demo", "--check");
  EXPECT_EQ(none.exit_code, 2) << none.err;
  EXPECT_TRUE(has(none, "orbek: check: no game named")) << none.err;
  const ProgramRun missing = orbek::testing::run_orbek(ORBEK_BINARY_DIR "/games/demo", "--check NOGAME.WDL");
  EXPECT_EQ(missing.exit_code, 2) << missing.err;
  EXPECT_TRUE(has(missing, "orbek: check: cannot find NOGAME.WDL")) << missing.err;
}

// A game may use what the internal script declares; "-NIWDL" leaves it out.
TEST(InternalScript, ItsObjectsAreThereUnlessSwitchedOff) {
  const DemoCopy game("internal");
  game.write("DEMO.WDL", game.read("DEMO.WDL") + "\nACTION next_shot { SET _shot_no, 1; }\nIF_F7 next_shot;\n");
  const ProgramRun with = game.run("--check DEMO.WDL");
  EXPECT_EQ(with.exit_code, 0) << with.err;
  const ProgramRun without = game.run("--check DEMO.WDL -NIWDL");
  EXPECT_EQ(without.exit_code, 1) << without.err;
  EXPECT_TRUE(has(without, "SET _shot_no 1\norbek: check: 1 error in DEMO.WDL")) << without.err;
}

}  // namespace
