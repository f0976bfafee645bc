// The built-ins that pick entries and objects (the SELECT family, PLACE_SEL, NEXT_MY and its kin) and
// those that act on texts, text textures, palettes and screenshots, run from actions as a game runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "actions/actions_fixture.h"
#include "actions/select_builtins.h"

namespace orbek::actions {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Adds to the Actions fixture a loader and two readers: the selection state of a DATAVIEW and the
// script's RESULT variable.
class SelectBuiltins : public Actions {
 protected:
  void start(const std::string& script) {
    load(script);
  }
  // Walks every row of the view's DATABASE in file order and writes 0 for a selected row and 1
  // otherwise, so an expectation reads as a pattern like {0, 0, 1, 0, 1}.
  std::vector<int> marks(const char* view) {
    auto* d = get<script::Dataview>(view, Kind::dataview);
    std::vector<int> out;
    for (std::size_t i = 0; i < d->database->rows.size(); ++i) out.push_back(d->selected(i) ? 0 : 1);
    return out;
  }
  Fixed result() { return model->variables.get(script::var::RESULT); }
};

// Five entries; the fourth has no name.
constexpr const char* kShop =
    "DATABASE shop { DATAFILE <shop.txt>; STRING name; POS_X; POS_Y; }"
    "DATAVIEW picks { DATABASE shop; }"
    "STRING ap, \"ap\"; STRING apr, \"APR\"; STRING tb, \"b\"; STRING tc, \"c\"; STRING zz, \"zz\"; STRING empty, \"\";";

struct SelectCase {
  const char* name;
  const char* body;
  std::vector<int> marks;  // 0 selected
};

// Lets gtest print only the case's name when a parameter appears in a failure message.
void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

class SelectFamily : public SelectBuiltins, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectFamily, MarksTheEntries) {
  // The fourth row has an empty name field. The cases show it stays selected through a SELECT, an
  // AND_SELECT and an UNSELECT whose patterns do not name it.
  files.add("shop.txt", "apple,1,2\napricot,3.7,4.2\nbanana,5,6\n,7,8\ncherry,9,10\n");
  start(std::string(kShop) + "ACTION T { " + GetParam().body + " }");
  (void)run();
  EXPECT_EQ(marks("picks"), GetParam().marks);
}

// Read together, the cases match a name by its start and ignore case: "ap" takes apple and
// apricot, "APR" takes only apricot, and "c" takes cherry but not apricot. An empty pattern in
// OR_SELECT takes every row. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Routines, SelectFamily,
    ::testing::Values(
        SelectCase{"select", "SELECT picks, name, ap;", {0, 0, 1, 0, 1}},
        SelectCase{"select_ignores_case", "SELECT picks, name, apr;", {1, 0, 1, 0, 1}},
        SelectCase{"and_narrows", "SELECT picks, name, ap; AND_SELECT picks, name, apr;", {1, 0, 1, 0, 1}},
        SelectCase{"and_without_match", "SELECT picks, name, ap; AND_SELECT picks, name, zz;", {1, 1, 1, 0, 1}},
        SelectCase{"or_widens", "SELECT picks, name, tb; OR_SELECT picks, name, tc;", {1, 1, 0, 0, 0}},
        SelectCase{"or_empty_takes_all", "SELECT picks, name, zz; OR_SELECT picks, name, empty;", {0, 0, 0, 0, 0}},
        SelectCase{"unselect", "UNSELECT picks, name, ap;", {1, 1, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

class PlaceSel : public SelectBuiltins {
 protected:
  void extra_world() override {
    script::Region* r = map_region("room", 0, 10);
    box = map_thing("box", false, 0, 0, 0, r);
    // The origin sits at (100, 200) in whole units, and the box's new place is measured from it.
    origin = map_thing("origin", false, 100 * U, 200 * U, 0, r);
  }
  script::MapObject* box = nullptr;
  script::MapObject* origin = nullptr;
};

TEST_F(PlaceSel, PutsTheObjectAtTheNthSelectedEntry) {
  files.add("shop.txt", "apple,1,2\napricot,3.7,4.2\nbanana,5,6\n,7,8\ncherry,9,10\n");
  // After SELECT, the selected rows are apple, apricot and the unnamed one. The values n 0, 4 and
  // 2 test the clamp, the miss and a normal pick, and only the last PLACE_SEL leaves its RESULT
  // for result().
  start(std::string(kShop) +
        "SKILL first { } SKILL missing { }"
        "ACTION T { SELECT picks, name, ap; PLACE_SEL picks, box, 0; SET first, RESULT; PLACE_SEL picks, box, 4;"
        " SET missing, RESULT; PLACE_SEL picks, box, 2; }");
  // Makes origin the view's genius, the object that the chosen row's POS_X and POS_Y are added to.
  get<script::Dataview>("picks", Kind::dataview)->genius = origin;
  (void)run();
  EXPECT_EQ(value("first"), 1 * U);     // n below 1 counts as 1
  EXPECT_EQ(value("missing"), -U);      // two names match, and the entry without one stays selected
  // RESULT counts rows from 1 in fixed point, so apricot, the second row of the file, gives 2 * U.
  EXPECT_EQ(result(), 2 * U);           // the second entry among all
  EXPECT_EQ(box->vertex1->x, 103 * U);  // whole units of 3.7, from the origin object
  EXPECT_EQ(box->vertex1->y, 204 * U);
}

class NextObjects : public SelectBuiltins {
 protected:
  void extra_world() override {
    script::Region* a = map_region("hall", 0, 10);
    script::Region* b = map_region("cellar", -10, 0);
    // A second region also named "hall" is made after cellar. NEXT_THERE then has two of a kind to
    // cycle between, while cellar has no other of its kind.
    hall2 = map_region("hall", 0, 10);
    // The object list is newest first: crate3, barrel, crate2, crate1.
    crate1 = map_thing("crate", false, 0, 0, 0, a);
    crate2 = map_thing("crate", false, 0, 0, 0, b);
    barrel = map_thing("barrel", false, 0, 0, 0, a);
    crate3 = map_thing("crate", false, 0, 0, 0, a);
    hall1 = a;
    cellar = b;
  }
  // Sets both MY and THERE before each run, so no case depends on the one before. NT is read back
  // through THERE, and NM and NMT through MY. The comparison is of text, because one side is a
  // std::string.
  script::Object* step(script::Object* my, script::Object* there, const char* action) {
    interpreter->set_my(my);
    interpreter->set_there(there);
    (void)interpreter->run(actions.at(action));
    return action == std::string("NT") ? interpreter->there() : interpreter->my();
  }
  std::map<std::string, script::Action*> actions;
  script::MapObject *crate1 = nullptr, *crate2 = nullptr, *crate3 = nullptr, *barrel = nullptr;
  script::Region *hall1 = nullptr, *hall2 = nullptr, *cellar = nullptr;
};

TEST_F(NextObjects, FollowTheListAndWrapAfterNamesAreDropped) {
  start("ACTION NM { NEXT_MY; } ACTION NT { NEXT_THERE; } ACTION NMT { NEXT_MY_THERE; }");
  for (const char* name : {"NM", "NT", "NMT"}) actions[name] = get<script::Action>(name, Kind::action);
  model->drop_world_names();  // as after start-up: the objects are told apart by their definitions
  struct Case {
    const char* action;
    script::Object* my;
    script::Object* there;
    script::Object* expected;
  };
  const Case cases[] = {
      {"NM", crate3, nullptr, crate2},   // the barrel between is passed over
      {"NM", crate1, nullptr, crate3},   // the last one wraps to the first of its kind
      {"NM", barrel, nullptr, barrel},   // alone of its kind: itself
      {"NM", nullptr, nullptr, nullptr},
      {"NMT", crate3, nullptr, barrel},  // the next in the same region
      {"NMT", crate1, nullptr, crate3},  // wraps
      {"NMT", crate2, nullptr, crate2},  // alone in the cellar
      {"NT", nullptr, hall2, hall1},     // regions are newest first too
      {"NT", nullptr, hall1, hall2},
      {"NT", nullptr, cellar, cellar},
  };
  // Turns pointers back into the fixture's names, so a failure message says which object came out;
  // a null pointer prints as "none".
  auto label = [&](script::Object* o) -> std::string {
    if (o == crate1) return "crate1";
    if (o == crate2) return "crate2";
    if (o == crate3) return "crate3";
    if (o == barrel) return "barrel";
    if (o == hall1) return "hall1";
    if (o == hall2) return "hall2";
    if (o == cellar) return "cellar";
    return o ? "other" : "none";
  };
  for (const Case& c : cases)
    EXPECT_EQ(label(step(c.my, c.there, c.action)), label(c.expected)) << c.action << " from " << label(c.my ? c.my : c.there);
}

// s2 holds an embedded newline and so fills two lines. The list therefore has five lines, and s3,
// matched by "gAM" regardless of case, starts after three of them.
constexpr const char* kList =
    "FONT f, <FONT.PCX>, 8, 8; STRING s1, \"alpha\"; STRING s2, \"beta\\nbis\"; STRING s3, \"Gamma\";"
    "STRING key, \"gAM\"; STRING nokey, \"zz\";"
    "TEXT list { FONT f; STRINGS 4; STRING s1, s2, s3, \"delta\"; }";

TEST_F(SelectBuiltins, FindScrollsToTheFirstMatchingString) {
  pictures.set_size("FONT.PCX", 128, 128);
  // A FIND with no match leaves -U in RESULT. That value is saved into missed before the second
  // FIND overwrites RESULT.
  start(std::string(kList) + "SKILL missed { } ACTION T { FIND list, nokey; SET missed, RESULT; FIND list, key; }");
  (void)run();
  const script::TextRecord& t = get<script::Text>("list", Kind::text)->record;
  EXPECT_EQ(value("missed"), -U);
  EXPECT_EQ(result(), 3 * U);
  EXPECT_EQ(t.index, 3 * U);
  EXPECT_EQ(t.shown, get<script::String>("s3", Kind::string));
  EXPECT_EQ(t.offset_y, 8 * 3 * U);  // three lines before it, 8 rows each
  EXPECT_EQ(t.lines, 5 * U);
  EXPECT_EQ(t.size_y, 8 * 5 * U);
}

TEST_F(SelectBuiltins, InflateDrawsATextTextureAgain) {
  pictures.set_size("FONT.PCX", 128, 128);
  // sign is drawn when loaded, 16 pixels wide for two 8-wide characters. later carries STANDBY and
  // has no picture until INFLATE. plain has no font and gets no text picture at all.
  start("FONT f, <FONT.PCX>, 8, 8; STRING title, \"ab\"; STRING longer, \"abcdef\"; BMAP pic, <B.PCX>;"
        "TEXTURE sign { FONT f; TITLE title; } TEXTURE later { FONT f; TITLE title; FLAGS STANDBY; }"
        "TEXTURE plain { BMAPS pic; }"
        "ACTION T { SET_STRING title, longer; INFLATE sign; INFLATE later; INFLATE plain; }");
  EXPECT_EQ(get<script::Texture>("sign", Kind::texture)->text_picture.width, 16);
  EXPECT_EQ(get<script::Texture>("later", Kind::texture)->text_picture.width, 0);
  (void)run();
  // "ab" was declared with room for three characters: "abc".
  EXPECT_EQ(get<script::Texture>("sign", Kind::texture)->text_picture.width, 24);
  // Once INFLATE reaches it, later is drawn at the same 24 pixels as sign, STANDBY or not.
  EXPECT_EQ(get<script::Texture>("later", Kind::texture)->text_picture.width, 24);
  EXPECT_TRUE(get<script::Texture>("plain", Kind::texture)->text_picture.pixels.empty());
}

TEST_F(SelectBuiltins, FadePalGoesToThePalettesWithItsLevel) {
  start("PALETTE dusk { PALFILE <DUSK.PCX>; } ACTION T { FADE_PAL dusk, 0.5; FADE_PAL dusk, 3; }");
  (void)run();
  auto* dusk = get<script::Palette>("dusk", Kind::palette);
  ASSERT_EQ(host.fades.size(), 2u);
  // The level reaches the host in fixed point: 0.5 arrives as 512, so U is 1024 here. A level of 3
  // is passed on unchanged as 3 * U.
  EXPECT_EQ(host.fades[0], std::make_pair(dusk, Fixed{512}));
  EXPECT_EQ(host.fades[1], std::make_pair(dusk, 3 * U));
}

TEST_F(SelectBuiltins, ScreenshotMakesTheSaveFolderAndWritesNoFile) {
  // The folder is named after the process id, so that runs in separate processes get separate
  // folders. It is cleared first so the test starts from nothing.
  const fs::path folder = fs::temp_directory_path() / ("orbek-shot-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  start("SKILL n { VAL 7; } ACTION T { SCREENSHOT \"shot_\", n; }");
  interpreter->files().rules.game_folder = folder;
  interpreter->files().rules.save_dir = "..\\saves";  // reduced to a folder inside the game's
  // The path part of the prefix is dropped and only "shot_" is kept. The number and ".pcx" are
  // appended, and the file goes in the save folder under the game folder.
  EXPECT_EQ(screenshot_name(*interpreter, "c:\\x\\shot_", 7 * U), (folder / "saves" / "shot_7.pcx").string());
  // Removed again, so the run below has to create the save folder itself.
  fs::remove_all(folder / "saves");
  (void)run();
  EXPECT_TRUE(fs::is_directory(folder / "saves"));
  // The folder was made by the SCREENSHOT run, yet no picture file appears in it.
  EXPECT_TRUE(fs::is_empty(folder / "saves"));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace orbek::actions
