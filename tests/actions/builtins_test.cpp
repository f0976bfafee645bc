// The built-in instructions that act on strings and the print file, and the rows of the graphics page
// that this system does not have, run from actions as a game would run them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "actions/actions_fixture.h"

namespace orbek::actions {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class Builtins : public Actions {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("orbek-builtins-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // Loads the script and points the script's files at the test's folder.
  void start(const std::string& script, const std::string& save_dir = "") {
    load(script);
    interpreter->files().rules.game_folder = folder;
    interpreter->files().rules.save_dir = save_dir;
  }
  std::string text(const char* name) { return get<script::String>(name, Kind::string)->text; }
  std::string file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fs::path folder;
};

TEST(NumberText, FormsOfToString) {
  EXPECT_EQ(number_text(1536), "1.500");
  EXPECT_EQ(number_text(3 * 1024), "3");
  EXPECT_EQ(number_text(-256), "-0.250");
  EXPECT_EQ(number_text(-5 * 1024), "-5");
  EXPECT_EQ(number_text(1), "0.001");
}

TEST_F(Builtins, StringsKeepTheirDeclaredRoom) {
  // "abc" was declared with room for 5: four characters stay.
  start("STRING s, \"abc\"; STRING digits, \"0123456789\"; STRING wide, \"          \"; STRING ab, \"ab\";"
        "ACTION T { SET_STRING s, digits; SET_STRING wide, ab; ADD_STRING wide, digits; }");
  (void)run();
  EXPECT_EQ(text("s"), "0123");
  EXPECT_EQ(text("wide"), "ab012345678");  // 12 of room: 11 characters
}

TEST_F(Builtins, ToStringAndSetSkill) {
  start("STRING s, \"            \"; STRING n, \"-12.75xyz\";"
        "ACTION T { TO_STRING s, 1.5; SET_SKILL a, n; TO_STRING n, a; }");
  (void)run();
  EXPECT_EQ(text("s"), "1.500");
  EXPECT_EQ(value("a"), -13056);  // -12.75 × 1024
  EXPECT_EQ(text("n"), "-12.750");
}

TEST_F(Builtins, GraphicsPageRows) {
  start("ACTION T { GFX_LINETO 3, 4; GFX_CLEAR; SET_INFO s, NULL; GFX_MAP; GFX_PRINT; } STRING s, \"x\";");
  (void)run();
  auto* vars = model->variables.cell(script::var::GFX_LAST_X);
  ASSERT_NE(vars, nullptr);
  EXPECT_EQ(model->variables.get(script::var::GFX_LAST_X), 3 * U);
  EXPECT_EQ(model->variables.get(script::var::GFX_LAST_Y), 4 * U);
  EXPECT_EQ(model->variables.get(script::var::RESULT), -U);
}

TEST_F(Builtins, PrintFileNamesAndModes) {
  start("STRING base, \"report\"; STRING line, \"hello\"; STRING toolong, \"abcdefghijklm\";"
        "ACTION T { PRINTFILE base, 7; PRINT_STRING line; PRINT_VALUE 2.5;"
        "  PRINTFILE toolong, 3; PRINT_STRING line; }");
  (void)run();
  interpreter->files().print.close();
  EXPECT_EQ(file(folder / "repor7.TXT"), "hello2.500");
  // A name of 13 characters prints to the default file.
  EXPECT_EQ(file(folder / "print0.TXT"), "hello");
  // The print file appends while APPEND_MODE is set, and starts afresh when it is 0.
  (void)run();
  interpreter->files().print.close();
  EXPECT_EQ(file(folder / "repor7.TXT"), "hello2.500hello2.500");
  model->variables.set(script::var::APPEND_MODE, 0);
  (void)run();
  interpreter->files().print.close();
  EXPECT_EQ(file(folder / "repor7.TXT"), "hello2.500");
}

TEST_F(Builtins, PrintingWithoutPrintfileOpensTheDefaultFile) {
  start("ACTION T { PRINT_VALUE -0.25; PRINT_VALUE 1000000; }");
  (void)run();
  interpreter->files().print.close();
  EXPECT_EQ(file(folder / "print0.TXT"), "-0.2501000000.000");
}

// Names come from script text: they never lead outside the game's folder or its save folder.
TEST_F(Builtins, ScriptFileNamesStayInTheirFolder) {
  start("STRING up, \"../../x\"; STRING drive, \"C:\\\\y\"; STRING line, \"z\";"
        "ACTION T { PRINTFILE up, 1; PRINT_STRING line; PRINTFILE drive, 2000; PRINT_STRING line; }",
        "..\\saves");
  (void)run();
  interpreter->files().print.close();
  EXPECT_EQ(file(folder / "saves" / "x1.TXT"), "z");
  EXPECT_EQ(file(folder / "saves" / "y999.TXT"), "z");
  EXPECT_FALSE(fs::exists(folder.parent_path() / "x1.TXT"));
}

TEST(ScriptFiles, NumberedAndPlainNames) {
  EXPECT_EQ(numbered_file_name("SAVEGAME", 1 * 1024, "SAV"), "SAVEG1.SAV");
  EXPECT_EQ(numbered_file_name("GAME", 3 * 1024, "SAV"), "GAME3.SAV");
  EXPECT_EQ(numbered_file_name("x", 1024000, "SAV"), "x999.SAV");
  EXPECT_EQ(numbered_file_name("x", 1023999, "SAV"), "x999.SAV");
  EXPECT_EQ(numbered_file_name("x", -5, "SAV"), "x0.SAV");
  EXPECT_EQ(plain_file_name("a/b\\c.txt"), "c.txt");
  EXPECT_EQ(plain_file_name("D:name"), "name");
  EXPECT_EQ(plain_file_name(".."), "");
  EXPECT_EQ(plain_file_name("/"), "");
}

}  // namespace
}  // namespace orbek::actions
