/*
 * Tests for parse_options, which turns start-up words into an Options record. The parse helper
 * runs each word list through the parser and keeps whatever the parser wrote to stderr, so tests
 * can check both the resulting fields and the "unknown" reports. The cases cover game names and
 * folders, value forms and clamping, switches, keys, defines, the "--" options, the known-games
 * lookup and the option table's shape. Key names and the usage text are checked at the end.
 */
#include "core/options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/keys.h"

namespace orbek::core {
namespace {

// One parse result: the filled Options plus everything written to stderr while parsing, which is
// empty when every word was accepted.
struct Parsed {
  Options options;
  std::string console;
};

// Puts a program name first, as argv has it, so the given words are the arguments proper. Capture
// starts before the call and is collected after it, so the console text belongs to this parse
// only.
Parsed parse(std::vector<std::string> words, KnownGames* known = nullptr) {
  words.insert(words.begin(), "orbek");
  Parsed p;
  testing::internal::CaptureStderr();
  parse_options(p.options, words, known);
  p.console = testing::internal::GetCapturedStderr();
  return p;
}

// A bare word is upper-cased and gets its extension. The stem is cut to 8 characters, so
// "LONGGAMENAME" gives "LONGGAME.WDL" and "LONGGAME.WRS". An archive word also sets the folder,
// here "data/".
TEST(Options, GameNamesFromBareWords) {
  EXPECT_EQ(parse({"game.wdl"}).options.script_name.view(), "GAME.WDL");
  const Options bare = parse({"GAME"}).options;
  EXPECT_EQ(bare.script_name.view(), "GAME.WDL");
  EXPECT_EQ(bare.archive_name.view(), "GAME.WRS");
  const Options long_name = parse({"LONGGAMENAME"}).options;
  EXPECT_EQ(long_name.script_name.view(), "LONGGAME.WDL");
  EXPECT_EQ(long_name.archive_name.view(), "LONGGAME.WRS");
  const Options archive = parse({"data/x.wrs"}).options;
  EXPECT_EQ(archive.archive_name.view(), "X.WRS");
  EXPECT_EQ(archive.script_name.view(), "X.WDL");  // derived from the stem
  EXPECT_EQ(archive.game_folder, "data/");
}

// A game named with its path: its folder is entered at start-up, the rest is the 12-character name.
TEST(Options, GameNamedWithItsFolder) {
  // Expected script, archive and folder for one word list. The archive stays ".WRS" whenever only
  // a script is named.
  struct Case {
    std::vector<std::string> words;
    std::string_view script, archive, folder;
  };
  const Case cases[] = {
      {{"games/demo/DEMO.WDL"}, "DEMO.WDL", ".WRS", "games/demo/"},
      {{"/srv/games/demo/demo.wdl"}, "DEMO.WDL", ".WRS", "/srv/games/demo/"},
      {{"-WDL", "C:\\GAMES\\QUEST.WDL"}, "QUEST.WDL", ".WRS", "C:\\GAMES\\"},
      {{"-WRS../pack/BIG.WRS"}, "BIG.WDL", "BIG.WRS", "../pack/"},
      {{"GAME.WDL"}, "GAME.WDL", ".WRS", ""},
  };
  // Each case must parse silently. The last word labels any failure.
  for (const Case& c : cases) {
    const Parsed p = parse(c.words);
    EXPECT_EQ(p.options.script_name.view(), c.script) << c.words.back();
    EXPECT_EQ(p.options.archive_name.view(), c.archive) << c.words.back();
    EXPECT_EQ(p.options.game_folder, c.folder) << c.words.back();
    EXPECT_EQ(p.console, "") << c.words.back();
  }
  // The family's own "/" words stay options.
  EXPECT_TRUE(parse({"/?"}).options.game_folder.empty());
}

// Unlike bare names, these values are not upper-cased. A value longer than 12 characters is cut to
// 12.
TEST(Options, ValuesAttachedOrFromTheNextWordKeepTheirCase) {
  const Parsed attached = parse({"-WDLgame.wdl", "-wmp", "Level1.wmp", "-WRS", "Pack.wrs"});
  EXPECT_EQ(attached.options.script_name.view(), "game.wdl");
  EXPECT_EQ(attached.options.map_name.view(), "Level1.wmp");
  EXPECT_EQ(attached.options.archive_name.view(), "Pack.wrs");
  EXPECT_EQ(attached.console, "");
  // Names live in 12-character fields.
  EXPECT_EQ(parse({"-WDL", "averylongname.wdl"}).options.script_name.view(), "averylongnam");
}

// "-EXTRA" reads as -E with no digits, giving 0. "-wdlerr" is its own row and is not -WDL with the
// value "err", so the script name keeps its default ".WDL".
TEST(Options, TheFirstMatchingRowWins) {
  EXPECT_EQ(parse({"-EXTRA"}).options.error_limit, 0);
  EXPECT_EQ(parse({"-E5"}).options.error_limit, 5);
  EXPECT_EQ(parse({"-e", "7"}).options.error_limit, 7);
  const Options wdlerr = parse({"-wdlerr"}).options;
  EXPECT_TRUE(wdlerr.print_errors);
  EXPECT_EQ(wdlerr.script_name.view(), ".WDL");
  // -FOV alone switches the override; -FOV with a value sets the angle too.
  const Options fov = parse({"-FOV"}).options;
  EXPECT_TRUE(fov.fov_override);
  EXPECT_EQ(fov.fov, 90);
  const Options fov120 = parse({"-NFOV", "-FOV=120"}).options;
  EXPECT_TRUE(fov120.fov_override);
  EXPECT_EQ(fov120.fov, 120);
  // 500 is clamped to the largest angle, 143.
  EXPECT_EQ(parse({"-FOV:500"}).options.fov, 143);
  // -ML is exact, so -MLX is a row of its own.
  const Options ml = parse({"-ML", "-MLX300"}).options;
  EXPECT_TRUE(ml.mouse_look);
  EXPECT_EQ(ml.mlx, 300);
}

// A member pointer lets one parameterised test check any int field of Options.
struct NumberCase {
  std::vector<std::string> words;
  int Options::*member;
  int expected;
};

class NumberOptions : public testing::TestWithParam<NumberCase> {};

// Out-of-range values are clamped without any console report.
TEST_P(NumberOptions, AreReadAndClamped) {
  const NumberCase& c = GetParam();
  const Parsed p = parse(c.words);
  EXPECT_EQ(p.options.*c.member, c.expected);
  EXPECT_EQ(p.console, "");
}

// Worked limits: -RESW=100 rises to 160, 99999 falls to 16384. -SIMHZ1000 is capped at 240.
// -NETPORT 70000 or 0 falls back to 2300 instead of clamping. -HERECHECK alone gives 32.
INSTANTIATE_TEST_SUITE_P(
    Ranges, NumberOptions,
    testing::Values(
        NumberCase{{"-MLX=50"}, &Options::mlx, 1},  // "=" is not skipped: 0, clamped to 1
        NumberCase{{"-RESW=100"}, &Options::res_w, 160}, NumberCase{{"-RESW99999"}, &Options::res_w, 16384},
        NumberCase{{"-RESH:600"}, &Options::res_h, 600}, NumberCase{{"-MAXFPS-5"}, &Options::max_fps, 0},
        NumberCase{{"-MAXFPS144"}, &Options::max_fps, 144}, NumberCase{{"-SIMHZ1000"}, &Options::sim_hz, 240},
        NumberCase{{"-SIMHZ0"}, &Options::sim_hz, 1}, NumberCase{{"-SSAOR0"}, &Options::ssao_radius, 1},
        NumberCase{{"-SSAOS150"}, &Options::ssao_strength, 100}, NumberCase{{"-JLDZ95"}, &Options::jldz, 90},
        NumberCase{{"-JLAX40"}, &Options::jlax, 31}, NumberCase{{"-FVZS0"}, &Options::fvz_strength, 1},
        NumberCase{{"-NODE1"}, &Options::node, 1}, NumberCase{{"-NETPORT", "70000"}, &Options::net_port, 2300},
        NumberCase{{"-NETPORT4000"}, &Options::net_port, 4000}, NumberCase{{"-NETPORT0"}, &Options::net_port, 2300},
        NumberCase{{"-HERECHECK"}, &Options::herecheck, 32}, NumberCase{{"-HERECHECK=5"}, &Options::herecheck, 5},
        NumberCase{{"-HERECHECK:0"}, &Options::herecheck, 1}, NumberCase{{"-FRAMES=-3"}, &Options::frames, 0},
        NumberCase{{"-SVOL50"}, &Options::sound_percent, 50}, NumberCase{{"-svol=999"}, &Options::sound_percent, 400},
        NumberCase{{"-MVOL:0"}, &Options::music_percent, 0}, NumberCase{{"-MVOL250"}, &Options::music_percent, 250}));

// Opposite words are read in order, so the later one wins. -GL then -SW leaves opengl off, and
// -TICK16 then -NTICK16 leaves deterministic off. -SIMHZ60 also turns deterministic on.
TEST(Options, SwitchesAndTheirOpposites) {
  const Options o = parse({"-WND", "-GL", "-NVSYNC", "-DETERMINISTIC", "-NINTERP", "-NOPATCH", "-NIWDL", "-V308",
                           "-NJBIND", "-nmiev", "-3d_simeye", "-INTERPTGT"})
                        .options;
  EXPECT_FALSE(o.fullscreen);
  EXPECT_TRUE(o.opengl);
  EXPECT_FALSE(o.vsync);
  EXPECT_TRUE(o.deterministic);
  EXPECT_FALSE(o.interp);
  EXPECT_FALSE(o.patch);
  EXPECT_FALSE(o.internal_wdl);
  EXPECT_TRUE(o.v308);
  EXPECT_FALSE(o.joy_binds);
  EXPECT_FALSE(o.modern_events);
  EXPECT_EQ(o.stereo, 3);
  const Options back = parse({"-GL", "-SW", "-TICK16", "-NTICK16"}).options;
  EXPECT_FALSE(back.opengl);
  EXPECT_FALSE(back.deterministic);
  EXPECT_TRUE(parse({"-SIMHZ60"}).options.deterministic);
}

// -OT turns off the timer, sound, music and CD together. -OM turns off music only and keeps the
// sound request.
TEST(Options, DevicesAndTheTimer) {
  const Options ot = parse({"-OT"}).options;
  EXPECT_FALSE(ot.timer);
  EXPECT_EQ(ot.sound_request, kSoundRequestOff);
  EXPECT_EQ(ot.music_request, kMusicRequestOff);
  EXPECT_TRUE(ot.no_cd);
  const Options om = parse({"-OM"}).options;
  EXPECT_EQ(om.music_request, kMusicRequestOff);
  EXPECT_EQ(om.sound_request, kSoundRequest);
}

TEST(Options, NetworkWords) {
  const Options o = parse({"-COM2", "-PLAYERAnna", "-NETIP", "10.0.0.2"}).options;
  EXPECT_EQ(o.com_port, 2);
  EXPECT_EQ(o.link_kind, kLinkSerial);
  EXPECT_EQ(o.player_name.view(), "Anna");
  EXPECT_EQ(o.net_ip.view(), "10.0.0.2");
  EXPECT_EQ(parse({"-TCPIP"}).options.link_kind, kLinkTcp);
  EXPECT_EQ(parse({"-NETIP", ""}).options.net_ip.view(), "255.255.255.255");
  EXPECT_EQ(parse({"-PLAYER", std::string(40, 'x')}).options.player_name.view(), std::string(31, 'x'));
}

TEST(Options, DefinesAndTheDataFile) {
  // Define names match without regard to case. "cheats,0" therefore replaces the first entry in
  // place, new spelling and value included, rather than adding a third.
  const Options o = parse({"-d", "CHEATS", "-D", "LEVEL,3", "-d", "cheats,0", "-WDFsaves"}).options;
  ASSERT_EQ(o.defines.size(), 2u);
  EXPECT_EQ(o.defines[0].name, "cheats");
  EXPECT_EQ(o.defines[0].value, "0");
  EXPECT_EQ(o.defines[1].name, "LEVEL");
  EXPECT_EQ(o.defines[1].value, "3");
  EXPECT_EQ(o.data_file.view(), "saves.WDF");
  // A define without a comma takes its own name as its value.
  EXPECT_EQ(parse({"-d", "X"}).options.defines.at(0).value, "X");
  EXPECT_EQ(Options{}.data_file.view(), "ORBEK.WDF");
}

// Key values follow "=", ":" or nothing, and name keys in any case. NONE stores 0, even though
// key_code("NONE") is -1. Keys not named keep their defaults, here key_right 32.
TEST(Options, KeyOptionsTakeKeyNames) {
  const Options o = parse({"-KPANEL=F12", "-KFWD:cuu", "-KBACKNONE", "-KLEFT=a"}).options;
  EXPECT_EQ(o.key_panel, 88);
  EXPECT_EQ(o.key_fwd, 72);
  EXPECT_EQ(o.key_back, 0);
  EXPECT_EQ(o.key_left, 30);
  EXPECT_EQ(o.key_right, 32);
  // An unknown key name leaves the default (87) and is reported. A key word with no value is
  // reported too.
  const Parsed bad = parse({"-KPANEL=NOPE", "-KRIGHT"});
  EXPECT_EQ(bad.options.key_panel, 87);
  EXPECT_EQ(bad.console, "\n option  -KPANEL=NOPE  unknown \n option  -KRIGHT  unknown ");
}

// Number options without a number and -WDL with no following word are reported as unknown. Later
// words are still applied: -WND still clears fullscreen, and the bare -SIMHZ does not set
// deterministic.
TEST(Options, UnknownWordsAreReportedAndParsingGoesOn) {
  const Parsed p = parse({"-XYZ", "-SIMHZ", "-AD", "-WND", "-MLX", "/x", "-WDL"});
  EXPECT_EQ(p.console,
            "\n option  -XYZ  unknown \n option  -SIMHZ  unknown \n option  -AD  unknown "
            "\n option  -MLX  unknown \n option  /x  unknown \n option  -WDL  unknown ");
  EXPECT_FALSE(p.options.fullscreen);
  EXPECT_FALSE(p.options.deterministic);
  // The help words are accepted quietly: start-up answers them with the usage text.
  EXPECT_EQ(parse({"/?", "?", "-?"}).console, "");
}

// "--" names match in any case, so "--CHECK" sets check.
TEST(Options, ModernOptionsHaveTheirOwnNamespace) {
  const Parsed p = parse({"--headless", "--frames=120", "--screenshot=out/Frame.png", "--help", "--CHECK"});
  EXPECT_TRUE(p.options.headless);
  EXPECT_TRUE(p.options.check);
  EXPECT_EQ(p.options.frame_limit, 120);
  EXPECT_EQ(p.options.screenshot, "out/Frame.png");
  EXPECT_TRUE(p.options.help);
  EXPECT_EQ(p.console, "");
  // Never read as a family option: "--FRAMES=5" is not -FRAMES, "--e" is not the error limit.
  const Parsed bad = parse({"--frames=x", "--e", "--screenshot=", "--check=1"});
  EXPECT_EQ(bad.options.frame_limit, -1);
  EXPECT_FALSE(bad.options.check);
  EXPECT_EQ(bad.console,
            "\n option  --frames=x  unknown \n option  --e  unknown \n option  --screenshot=  unknown "
            "\n option  --check=1  unknown ");
  EXPECT_EQ(parse({"--frames=0"}).options.frame_limit, 0);
}

// Records the archive name it was asked about. It knows only QUEST.WRS, which it maps to MAIN.WDL,
// and answers "" for any other.
struct FakeKnownGames : KnownGames {
  std::string asked;
  std::string script_for_archive(std::string_view archive) override {
    asked = std::string(archive);
    return archive == "QUEST.WRS" ? "MAIN.WDL" : "";
  }
};

// When the lookup answers "", the script comes from the archive stem: its case is kept and it is
// cut to 8 characters. When a script is named with -WDL, known games are never asked.
TEST(Options, ScriptNameFromTheKnownGamesOrTheArchiveStem) {
  FakeKnownGames known;
  EXPECT_EQ(parse({"-WRSQUEST.WRS"}, &known).options.script_name.view(), "MAIN.WDL");
  EXPECT_EQ(known.asked, "QUEST.WRS");
  EXPECT_EQ(parse({"-WRSOther.wrs"}, &known).options.script_name.view(), "Other.WDL");
  EXPECT_EQ(parse({"-WRSVERYLONGNA.WRS"}, &known).options.script_name.view(), "VERYLONG.WDL");
  // A named script stays.
  known.asked.clear();
  EXPECT_EQ(parse({"-WRSQUEST.WRS", "-WDLOWN.WDL"}, &known).options.script_name.view(), "OWN.WDL");
  EXPECT_EQ(known.asked, "");
}

// The same Options goes through two passes, and the first word of each is skipped. Values from the
// first pass survive unless the second sets them again: fullscreen stays off, while res_w becomes
// 1280.
TEST(Options, LaterWordsOverrideEarlierOnes) {
  Options o;
  const char* settings[] = {"orbek.cfg", "-RESW800", "-WND"};
  parse_options(o, 3, settings);
  const char* command_line[] = {"orbek", "-RESW1280"};
  parse_options(o, 2, command_line);
  EXPECT_EQ(o.res_w, 1280);
  EXPECT_FALSE(o.fullscreen);
}

// Each row must be exactly one kind: flag, number or special. Exact-match names must be unique,
// and flag rows must take no value.
TEST(OptionTable, RowsAreWellFormed) {
  std::set<std::string> exact;
  for (const OptionRow& row : kOptionTable) {
    const int kinds = (row.flag != nullptr) + (row.number != nullptr) + (row.special != Special::none);
    EXPECT_EQ(kinds, 1) << row.name;
    if (row.match == Match::exact) {
      EXPECT_TRUE(exact.insert(std::string(row.name)).second) << row.name;
    }
    if (row.flag) {
      EXPECT_EQ(row.form, ValueForm::none) << row.name;
    }
  }
}

// Names match without regard to case. "NONE" and "" both give -1. key_name returns the first name
// listed for a code, so code 13 gives "APO" although "EQUALS" is also 13. Codes without a name
// give nullptr. The static_assert shows key_code can run at compile time.
TEST(Keys, NamesAndCodes) {
  EXPECT_EQ(key_code("f11"), 87);
  EXPECT_EQ(key_code("Cuu"), 72);
  EXPECT_EQ(key_code("EQUALS"), 13);
  EXPECT_EQ(key_code("NONE"), -1);
  EXPECT_EQ(key_code(""), -1);
  EXPECT_STREQ(key_name(13), "APO");  // the first name listed for a code
  EXPECT_STREQ(key_name(51), "CAL");
  EXPECT_STREQ(key_name(0), "None");
  EXPECT_EQ(key_name(100), nullptr);
  static_assert(key_code("PAUSE") == 69);
}

// The file is read in binary so line endings are not translated before the byte-for-byte
// comparison. The spot checks below still work if the data file is missing.
TEST(Usage, TextIsTheFamilysOwn) {
  std::ifstream file(ORBEK_TEST_DATA "/core/usage.txt", std::ios::binary);
  const std::string expected((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(usage_text(), expected);
  const std::string_view usage = usage_text();
  EXPECT_TRUE(
      usage.starts_with("\nUse: PELOR name[.WDL] [options]\n -WDL <WDL file>  -WMP <WMP file>   -WRS <WRS file>"));
  EXPECT_TRUE(usage.ends_with(" -TCP  TCP/IP network mode\n -?    Help"));
  EXPECT_NE(usage.find(" -AD   Use Adlib/OPL2 (default)     -RO   Use Wavetable/MPU401 for music\n"),
            std::string_view::npos);
}

}  // namespace
}  // namespace orbek::core
