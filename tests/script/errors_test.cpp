// Malformed scripts: one error at the right line, and the parse stops after that statement.
#include <gtest/gtest.h>

#include "core/result.h"
#include "script_fixture.h"

namespace orbek::script {
namespace {

using testing::ScriptFixture;

// One malformed script and the label that identifies it in failure messages and in the generated
// test name.
struct ErrorCase {
  const char* name;
  const char* script;  // the error is on its last line
};

const ErrorCase kErrorCases[] = {
    {"misspelled keyword", "SKIL a { VAL 1; }"},
    {"unknown video mode", "VIDEO 640x480;"},
    {"long map name", "MAPFILE abcdefghi.wmp;"},
    {"long save folder",
     "SAVEDIR aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;"},
    {"extra token", "NEXUS 1 2;"},
    {"bad integer", "NEXUS 1.5;"},
    {"bad fixed", "CLIP_DIST 1e3;"},
    {"skill type", "SKILL s {\nTYPE FOO; }"},
    {"skill property", "SKILL s {\nBOGUS 1; }"},
    {"skill missing value", "SKILL s {\nVAL; }"},
    {"name character", "STRING a-b, \"x\";"},
    {"name kind clash", "SKILL a { VAL 1; }\nREGION a { FLOOR_TEX t; }"},
    {"synonym default first", "SYNONYM s {\nDEFAULT x; }"},
    {"synonym unknown type", "SYNONYM s {\nTYPE BMAP; }"},
    {"synonym target missing", "SYNONYM s { TYPE REGION;\nDEFAULT nowhere; }"},
    {"synonym without type", "SYNONYM s {\n}"},
    {"sound extension", "SOUND s, <s.mp3>;"},
    {"sound without extension", "SOUND s, <noext>;"},
    {"music extension", "MUSIC m, <m.wav>;"},
    {"flic extension", "FLIC f, <f.avi>;"},
    {"sound redeclared", "SOUND s, <s.wav>;\nSOUND s, <t.wav>;"},
    {"string without text", "STRING s, word;"},
    {"string redeclared as skill", "STRING s, \"x\";\nSKILL s { }"},
    {"bitmap missing", "BMAP b, <missing.pcx>;"},
    {"bitmap three numbers", "BMAP b, <wall.pcx>, 1, 2, 3;"},
    {"bitmap outside", "BMAP b, <wall.pcx>, 6, 0, 4, 4;"},
    {"bitmap redeclared", "BMAP b, <wall.pcx>;\nBMAP b, <wall.pcx>;"},
    {"font zero width", "FONT f, <wall.pcx>, 0, 2;"},
    {"font not a multiple", "FONT f, <wall.pcx>, 3, 2;"},
    {"font too many cells", "FONT f, <big.pcx>, 1, 1;"},
    {"model missing", "MODEL m, <nothing.mdl>;"},
    {"model without frames", "MODEL m, <noframes.mdl>;"},
    {"too many layers", "OVERLAY o { OVLYS x; }\nLAYERS o,o,o,o,o,o,o,o,o,o,o,o,o,o,o,o,o;"},
    {"layer of another kind", "SKILL o { }\nLAYERS o;"},
    {"too many tick actions", "EACH_TICK a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a;"},
    {"unknown trigger", "IF_NOTAKEY act;"},
    {"trigger without action", "IF_F2;"},
    {"texture redefined", "BMAP b, <wall.pcx>; TEXTURE t { BMAPS b; }\nTEXTURE t { BMAPS b; }"},
    {"panel redefined", "PANEL p { }\nPANEL p { }"},
    {"wall with texture redefined",
     "BMAP b, <wall.pcx>; TEXTURE t { BMAPS b; } WALL w { TEXTURE t; }\nWALL w { TEXTURE t; }"},
    {"thing redefined as thing after actor",
     "BMAP b, <wall.pcx>; TEXTURE t { BMAPS b; } ACTOR a { TEXTURE t; }\nTHING a { }"},
    {"region with texture redefined",
     "BMAP b, <square.pcx>; TEXTURE t { BMAPS b; } REGION r { FLOOR_TEX t; CEIL_TEX t; }\nREGION r { }"},
    {"brace inside a definition", "SKILL a {\nVAL 1 {"},
    {"block keyword not a block", "STRING s {"},
    {"dataview without database", "DATAVIEW d {\n}"},
    {"dataview of unknown database", "DATAVIEW d {\nDATABASE nothere; }"},
    {"database without file", "DATABASE d { STRING s;\n}"},
    {"database long file", "DATABASE d {\nDATAFILE abcdefghijklm.txt; }"},
    {"database column word", "DATABASE d {\nCOLUMN x; }"},
    {"database column name", "DATABASE d {\nSTRING 0abc; }"},
    {"endif alone", "ENDIF;"},
    {"ifelse alone", "IFELSE;"},
    {"include loop", "INCLUDE <loop.wdl>;"},
};

// Carries no state of its own; every ErrorCase runs through the single parameterised test below.
class ScriptErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ScriptErrors, OneErrorOnTheLastLineAndTheParseStops) {
  const ErrorCase& c = GetParam();
  // A fresh fixture per case, so the log count and defined names never carry over between cases.
  ScriptFixture f;
  // The picture sizes are the ones the BMAP, FONT and region cases are written against; an
  // unregistered name such as missing.pcx stays absent.
  f.pictures.add("wall.pcx", testing::make_picture(8, 6));
  f.pictures.add("big.pcx", testing::make_picture(17, 16));
  f.pictures.add("square.pcx", testing::make_picture(4, 4));
  testing::MdlShape none;
  // A model with zero frames backs the "model without frames" case.
  none.frames = 0;
  f.files.add("noframes.mdl", testing::make_mdl(none));
  // The file includes itself, which is what the "include loop" case triggers.
  f.files.add("loop.wdl", "INCLUDE <loop.wdl>;");
  std::string text = c.script;
  // The error line is one more than the number of newlines; for example "SKILL s {\nTYPE FOO; }"
  // holds one newline, so 2.
  const int last_line = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  // A valid statement is appended on a new line; if the parse went on past the error, "after"
  // would be defined, which the last check rules out.
  text += "\nSTRING after, \"x\";";
  EXPECT_EQ(f.parse(text), Result::fatal) << c.name;
  // At least one report is required rather than exactly one.
  EXPECT_GE(f.log.count(), 1) << c.name;
  // The "include loop" case alone skips the line check.
  if (std::string_view(c.name) != "include loop") {
    // slot(1) is the first report in the log.
    EXPECT_EQ(f.log.slot(1).line, last_line) << c.name;
  }
  // Proves that no statement after the failing one was read.
  EXPECT_EQ(f.model->lookup("after", Kind::string), nullptr) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptErrors, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) {
                           // gtest test names may hold only letters, digits and underscores, so
                           // "misspelled keyword" becomes "misspelled_keyword"; the labels must
                           // stay distinct after this mapping or registration fails.
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(ScriptErrorsDetail, ErrorReportNamesFileLineAndStatement) {
  ScriptFixture f;
  // The bad statement sits on the third line of the included file, behind leading spaces.
  f.files.add("inc.wdl", "STRING ok, \"x\";\n\n  VIDEO bad;");
  ASSERT_EQ(f.parse("SKILL a { }\nINCLUDE <inc.wdl>;\nSTRING later, \"x\";"), Result::fatal);
  ASSERT_EQ(f.log.count(), 1);
  EXPECT_STREQ(f.log.slot(1).file, "inc.wdl");
  // The line counts within inc.wdl, not within the including text.
  EXPECT_EQ(f.log.slot(1).line, 3);
  // The recorded statement text starts at the keyword, without the leading spaces.
  EXPECT_STREQ(f.log.slot(1).text, "VIDEO bad;");
  // The caller's position is back after the INCLUDE.
  EXPECT_EQ(f.state->lexer.line(), 1);
  EXPECT_EQ(f.model->lookup("later", Kind::string), nullptr);
}

// The log is declared outside the block, so it outlives the model and the reader made inside it.
TEST(ScriptErrorsDetail, AfterTheParseReportsAreOutsideAnyScript) {
  core::ErrorLog log;
  {
    ObjectModel model(log);
    const ReadSetup setup;
    ScriptReader state(model, setup);
    ASSERT_EQ(parse_text(state, "SKILL a { }", "gone.wdl"), Result::done);
    // Once a parse has finished, the log holds no current script file.
    EXPECT_EQ(log.script_position().file, nullptr);
    // The failing parse logs a report under gone.wdl; its result is discarded on purpose.
    static_cast<void>(parse_text(state, "VIDEO x;", "gone.wdl"));
  }
  // Destroying the model and the reader leaves the position empty as well.
  EXPECT_EQ(log.script_position().file, nullptr);
  log.report();
  // The report made after the scope is expected in slot 2, marked as coming from outside any
  // script.
  EXPECT_EQ(log.slot(2).where, core::ErrorReport::Where::outside);
  // The file name is compared after the model and the reader are gone, so it must stay readable
  // past their scope.
  EXPECT_STREQ(log.slot(1).file, "gone.wdl");
}

// A lookup that disarmed the suppression switch and then found its name must not swallow the
// script's next error: a text starts armed.
TEST(ScriptErrorsDetail, ASwitchLeftDisarmedDoesNotSwallowAScriptError) {
  ScriptFixture f;
  // Even with the switch disarmed before the text starts, the VIDEO error must still be counted,
  // exactly once.
  f.log.disarm();
  ASSERT_EQ(f.parse("SKILL a { }\nVIDEO x;"), Result::fatal);
  EXPECT_EQ(f.log.count(), 1);
}

// With print_errors set, each report is written to stderr as "\r\nWDL error near line N: " plus
// the statement text, followed by an optional "\r\n  " reason line.
TEST(ScriptErrorsDetail, WdlerrPrintsTheDiagnostics) {
  ScriptFixture f;
  ParseOptions o;
  o.print_errors = true;
  // make rebuilds the fixture's reader with these options before the parse.
  f.make(o);
  ::testing::internal::CaptureStderr();
  static_cast<void>(f.parse("SKILL a { }\nSKIL b {\n}"));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "\r\nWDL error near line 2: SKIL b {"
            "\r\n  claimed by nothing: no handler and no top-level keyword answers to \"SKIL\"");

  // A second fixture gives an empty log and its own stderr capture.
  ScriptFixture g;
  g.make(o);
  ::testing::internal::CaptureStderr();
  // MAPFILE lacks its ';', so its statement takes in the next line and is printed with the newline
  // inside it, with no reason line after it.
  static_cast<void>(g.parse("MAPFILE a.wmp\nVIDEO S640x480;"));
  err = ::testing::internal::GetCapturedStderr();
  // MAPFILE claims the statement; the tokens it leaves over are the error.
  EXPECT_EQ(err, "\r\nWDL error near line 2: MAPFILE a.wmp\nVIDEO S640x480;");
}

TEST(ScriptErrorsDetail, StatementRunningPastItsLineIsNamed) {
  ScriptFixture f;
  ParseOptions o;
  o.print_errors = true;
  f.make(o);
  ::testing::internal::CaptureStderr();
  static_cast<void>(f.parse("SKILL a { }\nBOGUS x\nSTRING s, \"x\";"));
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Both reason lines are searched for separately; their order is not checked.
  EXPECT_NE(err.find("claimed by nothing: no handler and no top-level keyword answers to \"BOGUS\""),
            std::string::npos);
  EXPECT_NE(err.find("\r\n  ...and it runs past the end of its line: a statement ends at ';' and not at a newline, so "
                     "this one has taken the statement that followed it"),
            std::string::npos);
}

TEST(ScriptErrorsDetail, WithoutWdlerrNothingIsPrinted) {
  ScriptFixture f;
  ::testing::internal::CaptureStderr();
  // Without print_errors nothing is printed, yet the report is still logged.
  static_cast<void>(f.parse("SKIL b { }"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(f.log.count(), 1);
}

// --- Edge cases that hold without an error ----------------------------------------------------------

TEST(ScriptEdges, SkillBlockWithoutInnerSemicolon) {
  ScriptFixture f;
  // The closing brace also ends the inner statement, so no ';' is needed before it.
  ASSERT_EQ(f.parse("SKILL a { VAL 1 } SKILL b { MAX 3 }"), Result::done);
  // Skill values are stored at 1024 per unit: VAL 1 gives 1024 and MAX 3 gives 3072.
  EXPECT_EQ(f.get<Skill>("a", Kind::skill)->value, 1024);
  EXPECT_EQ(f.get<Skill>("b", Kind::skill)->max, 3072);
}

TEST(ScriptEdges, WindowBodyIsIgnored) {
  ScriptFixture f;
  // Every token inside the WINDOW braces is skipped, and parsing resumes after the closing brace.
  ASSERT_EQ(f.parse("WINDOW w { TITLE \"x\"; ANYTHING 1, 2; nonsense; } STRING s, \"ok\";"), Result::done);
  EXPECT_NE(f.get<String>("s", Kind::string), nullptr);
}

TEST(ScriptEdges, SaveDirIgnoredWithDirOption) {
  ScriptFixture f;
  ParseOptions o;
  o.save_dir_given = true;
  f.make(o);
  // When the save folder was already given, SAVEDIR is accepted but leaves save_dir empty.
  ASSERT_EQ(f.parse("SAVEDIR mine;"), Result::done);
  EXPECT_EQ(f.model->settings.save_dir, "");
}

TEST(ScriptEdges, IncludeActsAsIfItsStatementsStoodInPlace) {
  ScriptFixture f;
  // The included text ends inside an ignored block with words left over in its last statement.
  f.files.add("win.wdl", "WINDOW w { A B C }");
  f.files.add("nested.wdl", "INCLUDE <win.wdl>;\nSTRING inner, \"i\";");
  // The includes nest two deep, and the only error is on the main text's second line.
  ASSERT_EQ(f.parse("INCLUDE <nested.wdl>; STRING outer, \"o\";\nVIDEO bad;"), Result::fatal);
  EXPECT_EQ(f.log.count(), 1);
  // The main text is read under the name game.wdl.
  EXPECT_STREQ(f.log.slot(1).file, "game.wdl");
  EXPECT_EQ(f.log.slot(1).line, 2);
  // Both names defined around the includes exist, so nothing was lost across the file boundaries.
  EXPECT_NE(f.get<String>("inner", Kind::string), nullptr);
  EXPECT_NE(f.get<String>("outer", Kind::string), nullptr);
}

TEST(ScriptEdges, PathNotAddedTwice) {
  ScriptFixture f;
  // "data" and "DATA" yield one entry; the first spelling is kept and "other" follows it.
  ASSERT_EQ(f.parse("PATH data; BMAP_PATH DATA; SOUND_PATH other;"), Result::done);
  EXPECT_EQ(f.model->settings.search_paths, (std::vector<std::string>{"data", "other"}));
}

TEST(ScriptEdges, LenientExtensionsWithV368) {
  ScriptFixture f;
  ParseOptions o;
  o.v368 = true;
  f.make(o);
  // With v368 set, the extensions s.wav.bak, .mid1 and .flc2 are accepted; by default the
  // extension cases above are fatal.
  ASSERT_EQ(f.parse("SOUND s, <s.wav.bak>; MUSIC m, <a_mid.mid1>; FLIC x, <x.flc2>;"), Result::done);
  EXPECT_NE(f.get<Sound>("s", Kind::sound), nullptr);
}

TEST(ScriptEdges, SoundDeclaredAgainInV308MakesANewRecord) {
  ScriptFixture f;
  ParseOptions o;
  o.v308 = true;
  f.make(o);
  // Under v308 a second SOUND of the same name adds a record, where the default makes it fatal.
  ASSERT_EQ(f.parse("SOUND s, <a.wav>; SOUND s, <b.wav>;"), Result::done);
  EXPECT_EQ(f.model->list(Kind::sound).size(), 2u);
  // Lookup finds the later record.
  EXPECT_EQ(f.get<Sound>("s", Kind::sound)->file, "b.wav");
}

TEST(ScriptEdges, PersistentEntriesKeepTheirRecords) {
  ScriptFixture f;
  ASSERT_EQ(f.parse("STRING s, \"first\"; SOUND snd, <a.wav>;"), Result::done);
  // Marking an entry persistent makes the next parse keep its record unchanged.
  f.model->set_persistent("s", Kind::string, true);
  f.model->set_persistent("snd", Kind::sound, true);
  ASSERT_EQ(f.parse("STRING s, \"second\"; SOUND snd, <b.wav>;"), Result::done);
  EXPECT_EQ(f.get<String>("s", Kind::string)->text, "first");
  EXPECT_EQ(f.get<Sound>("snd", Kind::sound)->file, "a.wav");
  // A non-persistent STRING takes the new text.
  ASSERT_EQ(f.parse("STRING t, \"one\"; STRING t, \"two\";"), Result::done);
  EXPECT_EQ(f.get<String>("t", Kind::string)->text, "two");
}

TEST(ScriptEdges, LevelRestartLoadsNothingAndIgnoresSkills) {
  ScriptFixture f;
  f.pictures.add("wall.pcx", testing::make_picture(8, 6));
  // A first, ordinary parse loads the pictures and sets k to 1024.
  ASSERT_EQ(f.parse("BMAP b, <wall.pcx>; SKILL k { VAL 1; } FONT fn, <wall.pcx>, 2, 2;"), Result::done);
  const int loads = f.pictures.loads;
  f.setup.options.level_restart = true;
  // On a level restart, fresh and the OVLY name missing files, yet the parse still succeeds.
  ASSERT_EQ(f.parse("BMAP b, <wall.pcx>; BMAP fresh, <gone.pcx>; SKILL k { VAL 5; } FONT fn, <wall.pcx>, 2, 2;"
                    "OVLY o, <gone.pcx>;"),
            Result::done);
  // No picture was loaded during the restart parse.
  EXPECT_EQ(f.pictures.loads, loads);
  // The restart ignores the VAL 5.
  EXPECT_EQ(f.get<Skill>("k", Kind::skill)->value, 1024);
  EXPECT_TRUE(f.get<Bmap>("b", Kind::bmap)->loaded);
  // A BMAP first seen during a restart stays unloaded.
  EXPECT_FALSE(f.get<Bmap>("fresh", Kind::bmap)->loaded);
}

TEST(ScriptEdges, SkillRulesForGlobalAndReload) {
  ScriptFixture f;
  ASSERT_EQ(f.parse("SKILL g { VAL 1; TYPE GLOBAL; } SKILL p { VAL 1; MIN 0; }"), Result::done);
  // The second parse redefines both skills without any TYPE or MIN.
  ASSERT_EQ(f.parse("SKILL g { VAL 2; } SKILL p { VAL 2; }"), Result::done);
  EXPECT_EQ(f.get<Skill>("g", Kind::skill)->value, 1024);  // a GLOBAL skill keeps its value
  // The non-global skill takes the new value of 2048 and keeps its earlier MIN of 0.
  EXPECT_EQ(f.get<Skill>("p", Kind::skill)->value, 2048);
  EXPECT_EQ(f.get<Skill>("p", Kind::skill)->min, 0);
  f.setup.options.world_reload = true;
  // With world_reload set, the skill is reset before its body is applied.
  ASSERT_EQ(f.parse("SKILL p { VAL 3; }"), Result::done);
  // The default minimum is -2147483647, so MIN 0 is gone after the reset.
  EXPECT_EQ(f.get<Skill>("p", Kind::skill)->min, -2147483647);  // reset to defaults first
}

TEST(ScriptEdges, BitmapsWithoutAPictureLoaderKeepTheirDeclaration) {
  ScriptFixture f;
  // Without a picture loader, no BMAP, FONT or OVLY file is read, and missing files are not
  // errors.
  f.make({}, /*with_pictures=*/false);
  // BMAP takes x, y, w, h after the file name; here 1, 2, 3, 4.
  ASSERT_EQ(f.parse("BMAP b, <wall.pcx>, 1, 2, 3, 4; FONT fn, <font.pcx>, 8, 8; OVLY o, <o.pcx>;"), Result::done);
  auto* b = f.get<Bmap>("b", Kind::bmap);
  EXPECT_EQ(b->file, "wall.pcx");
  EXPECT_EQ(b->x, 1);
  EXPECT_EQ(b->h, 4);
  EXPECT_FALSE(b->loaded);
  EXPECT_EQ(f.get<Font>("fn", Kind::font)->cell_width, 8);
}

TEST(ScriptEdges, ActionRedefinitionReplacesTheBody) {
  ScriptFixture f;
  // The second ACTION a holds only END.
  ASSERT_EQ(f.parse("ACTION a { SET x, 1; SET y, 2; } ACTION a { END; }"), Result::done);
  auto* a = f.get<Action>("a", Kind::action);
  // The old body of two SETs is replaced, not appended to.
  ASSERT_EQ(a->body.size(), 1u);
  // Redefinition also adds no second record.
  EXPECT_EQ(f.model->list(Kind::action).size(), 1u);
}

TEST(ScriptEdges, ActionBodiesNestBlocks) {
  ScriptFixture f;
  // The blocks opened by WHILE, IF and ELSE are stored as flags on statements; the action's own
  // braces are not.
  ASSERT_EQ(f.parse("ACTION a { WHILE (x) { IF (y) { BREAK; } ELSE { CONTINUE; } } END; } STRING s, \"after\";"), Result::done);
  auto* a = f.get<Action>("a", Kind::action);
  int opens = 0, closes = 0;
  // The counts come from summing each statement's opens_block and closes_block flags.
  for (const StoredStatement& st : a->body) opens += st.opens_block, closes += st.closes_block;
  EXPECT_EQ(opens, 3);
  EXPECT_EQ(closes, 3);
  // END is the last stored statement, and the STRING after the action still parses.
  EXPECT_EQ(a->body.back().words[0].text, "END");
  EXPECT_NE(f.get<String>("s", Kind::string), nullptr);
}

TEST(ScriptEdges, DefineStandsForAKeyword) {
  ScriptFixture f;
  f.make();
  // A command-line define with an empty value still counts as defined for IFDEF.
  f.model->define_command_line("LOUD", "");
  f.model->define_command_line("VOL", "7");
  // SK stands for the SKILL keyword, and VAL VOL takes its value from the command line.
  ASSERT_EQ(f.parse("DEFINE SK SKILL; SK a { VAL VOL; } IFDEF LOUD; STRING s, \"loud\"; ENDIF; DEFINE VOL 1;"
                    "SKILL b { VAL VOL; }"),
            Result::done);
  EXPECT_EQ(f.get<Skill>("a", Kind::skill)->value, 7 * 1024);
  // The script's later DEFINE VOL 1 does not override the command-line value.
  EXPECT_EQ(f.get<Skill>("b", Kind::skill)->value, 7 * 1024);  // the command line's VOL wins
  EXPECT_NE(f.get<String>("s", Kind::string), nullptr);
}

// --- The first pass ---------------------------------------------------------------------------------

TEST(FirstPass, FindsTheFirstMapfileUnderThePreprocessor) {
  ScriptFixture f;
  // Only the first MAPFILE reached under the preprocessor counts. The unknown SKIL statement is
  // passed over, and the MAPFILE inside the ACTION and the later one are ignored.
  f.files.add("game.wdl",
              "DEFINE EASY; SKIL nonsense ignored; IFDEF EASY; MAPFILE easy.wmp; IFELSE; MAPFILE hard.wmp; ENDIF;"
              "ACTION a { MAPFILE inner.wmp; } MAPFILE second.wmp;");
  f.make();
  EXPECT_EQ(first_pass(*f.state, "game.wdl"), Result::done);
  EXPECT_EQ(f.model->settings.map_name, "easy.wmp");
  EXPECT_FALSE(f.state->lexer.defines().is_defined("EASY"));  // the pass's own defines are dropped
  // The first pass records no actions.
  EXPECT_TRUE(f.model->list(Kind::action).empty());
}

TEST(FirstPass, KeepsCommandLineDefinesAndReportsErrors) {
  ScriptFixture f;
  f.files.add("a.wdl", "IFDEF HARD; MAPFILE hard.wmp; ENDIF; MAPFILE normal.wmp;");
  // This IFDEF has no ENDIF.
  f.files.add("open.wdl", "IFDEF HARD; MAPFILE x.wmp;");
  // A map name of this length fails, like "long map name" in the error cases.
  f.files.add("long.wdl", "MAPFILE much_too_long.wmp;");
  f.make();
  f.model->define_command_line("HARD", "");
  EXPECT_EQ(first_pass(*f.state, "a.wdl"), Result::done);
  EXPECT_EQ(f.model->settings.map_name, "hard.wmp");
  // The command-line define survives the pass, unlike the pass's own defines in the test above.
  EXPECT_TRUE(f.state->lexer.defines().is_defined("HARD"));

  f.model->settings.map_name.clear();
  EXPECT_EQ(first_pass(*f.state, "open.wdl"), Result::failed);  // an IFDEF without its ENDIF
  // The total of one shows that a.wdl logged nothing and open.wdl logged exactly one report.
  EXPECT_EQ(f.log.count(), 1);

  // A new fixture, so the count for long.wdl starts from zero.
  ScriptFixture g;
  g.files.add("long.wdl", "MAPFILE much_too_long.wmp;");
  g.make();
  EXPECT_EQ(first_pass(*g.state, "long.wdl"), Result::failed);
  EXPECT_EQ(g.log.count(), 1);
}

TEST(FirstPass, ReadScriptReportsAMissingFile) {
  ScriptFixture f;
  f.make();
  // A missing file makes the read fail and logs exactly one report.
  EXPECT_EQ(read_script(*f.state, "none.wdl"), Result::failed);
  EXPECT_EQ(f.log.count(), 1);
}

// --- DATABASE rows ---------------------------------------------------------------------------------

TEST(Database, RejectedRowsReportTheirLine) {
  ScriptFixture f;
  // Rows 1 and 4 are valid. Row 2 has one field for two columns, and row 3's picture name has no
  // extension.
  f.files.add("rows.txt", "a,b.pcx\nonly\nc,nodot\nd,e.pcx\n");
  f.pictures.add("b.pcx", testing::make_picture(2, 2));
  f.pictures.add("e.pcx", testing::make_picture(2, 2));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(f.parse("DATABASE d { DATAFILE rows.txt; STRING name; BMAP pic; }"), Result::fatal);
  // The messages for rows 2 and 3 are printed back to back, with no separator between them.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "at line 2  fields: 1  expected: 2at line 3 field 2");
  EXPECT_EQ(f.log.count(), 2);
  auto* d = f.get<Database>("d", Kind::database);
  // Rejected rows are dropped, so row 4 becomes the second kept row.
  ASSERT_EQ(d->rows.size(), 2u);
  EXPECT_EQ(d->rows[1].line, 4);
  // Each row's objects are found under the column names in its own generation.
  f.model->generation = d->rows[1].generation;
  EXPECT_EQ(f.get<String>("name", Kind::string)->text, "d");
  f.model->generation = d->rows[0].generation;
  EXPECT_EQ(f.get<String>("name", Kind::string)->text, "a");
  // The generation is reset to 0 so that later lookups do not see a row's names.
  f.model->generation = 0;
  // The BMAP of the same file is shared, not loaded again.
  EXPECT_EQ(static_cast<Bmap*>(d->rows[0].objects[1])->picture.width, 2);
}

TEST(Database, BuildingFailureStopsTheRows) {
  ScriptFixture f;
  f.files.add("b.txt", "x.wdl,1\nbad.wdl,2\ny.wdl,3\n");
  f.make();
  int built = 0;
  // The callback counts its calls and defines ROW_n under each row's building name; it fails on
  // bad.wdl.
  f.setup.build_row = [&built](ScriptReader& s, Database&, DatabaseRow& row) {
    ++built;
    static_cast<void>(parse_text(s, "DEFINE ROW_" + std::to_string(built) + ";", row.building));
    return row.building == "bad.wdl" ? Result::failed : Result::done;
  };
  ::testing::internal::CaptureStderr();
  static_cast<void>(f.parse("DATABASE d { DATAFILE b.txt; BUILDING; POS_X; }"));
  // The failure of row 2 is reported with the building error text.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "at line 2 BUILDING WDL/WMP error");
  // The y.wdl row is never built after the failure.
  EXPECT_EQ(built, 2);
  // Only the row built before the failure is kept.
  EXPECT_EQ(f.get<Database>("d", Kind::database)->rows.size(), 1u);
  // Names defined while the rows were built go with the database's names.
  EXPECT_TRUE(f.state->lexer.defines().is_defined("ROW_1"));
  // Dropping the database's defines also removes names defined while the rows were built.
  f.state->lexer.defines().drop(Defines::Drop::database);
  EXPECT_FALSE(f.state->lexer.defines().is_defined("ROW_1"));
}

TEST(Database, HugeFieldIsSafe) {
  ScriptFixture f;
  // Each field is 4,194,304 characters long.
  std::string big(1 << 22, 'x');
  f.files.add("big.txt", big + "," + big + "\n");
  ::testing::internal::CaptureStderr();
  static_cast<void>(f.parse("DATABASE d { DATAFILE big.txt; STRING s; BUILDING; }"));
  // Only the cell of the second column, BUILDING, is reported as too long.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "at line 1 field 2");
  EXPECT_EQ(f.log.count(), 1);  // the BUILDING cell is too long
}

}  // namespace
}  // namespace orbek::script
