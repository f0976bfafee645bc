// Game and info saves of a small running game: what they keep, byte-identical round trips, and
// damaged or foreign images refused with the game unchanged.
#include <gtest/gtest.h>

#include "actions/actions_fixture.h"
#include "saves/game_save.h"

namespace orbek::saves {
namespace {

using actions::testing::U;
using script::Kind;

constexpr const char* kGame =
    "SKILL loc { TYPE LOCAL; VAL 5; }"
    "SOUND tune, <tune.wav>;"
    "STRING note, \"hello there\";"
    "ACTION waiter { SET b, 10; WAIT 3; SET b, 20; }"
    "ACTION ticker { ADD c, 1; WAIT 2; ADD a, 1; }"
    "ACTION T { SET c, 0; }"
    "EACH_TICK ticker;"
    "IF_F5 waiter;";

class Saves : public actions::testing::Actions {
 protected:
  void SetUp() override { start(); }
  void start(const std::string& script = kGame) {
    load(script);
    ctx = std::make_unique<SaveContext>(*model);
    ctx->programs = &programs;
    ctx->scheduler = scheduler.get();
    ctx->interpreter = interpreter.get();
    ctx->math = &math;
    ctx->level = {"GAME.WDL", "GAME.WMP", ""};
  }
  void extra_world() override {
    hall = map_region("hall", 0, 10);
    yard = map_region("yard", 0, 20);
    wall = map_wall("brick", 0, 0, 10 * U, 0, hall, yard);
    walker = map_thing("walker", true, 5 * U, 5 * U, 0, hall);
    hall->walls_right = walker;  // a thing stands on its region's list
    hall->flags |= script::kRegSave;
  }
  // Some play: the queue, the in-place WAIT, the world and the variables change.
  void play() {
    scheduler->start_action(get<script::Action>("waiter", Kind::action));
    ticks(2);
    walker->vertex1->x = 7 * U;
    walker->region1 = yard;
    walker->skills[2] = 33 * U;
    hall->floor_hgt = 3 * U;
    hall->skills[0] = 4 * U;
    get<script::Skill>("a", Kind::skill)->value = 42 * U;
    auto* note = get<script::String>("note", Kind::string);
    note->text = "typed";
    note->changed = true;
    model->triggers.keys[2] = get<script::Action>("T", Kind::action);
    math.seed = 777;
  }
  std::vector<std::uint8_t> game() { return write_game_image(*ctx); }

  std::unique_ptr<SaveContext> ctx;
  script::Region *hall = nullptr, *yard = nullptr;
  script::MapObject *wall = nullptr, *walker = nullptr;
};

TEST_F(Saves, ALoadBringsBackWhatTheGameChangedAndSavesTheSameBytesAgain) {
  play();
  const auto image = game();
  // The game goes on and changes everything again.
  ticks(5);
  walker->vertex1->x = 1 * U;
  walker->region1 = hall;
  hall->floor_hgt = 0;
  get<script::Skill>("a", Kind::skill)->value = 0;
  get<script::String>("note", Kind::string)->text = "x";
  model->triggers.keys[2] = nullptr;
  math.seed = 1;

  const ReadOutcome r = read_game_image(*ctx, image);
  ASSERT_EQ(r.code, SaveCode::loaded) << r.why;
  EXPECT_EQ(walker->vertex1->x, 7 * U);
  EXPECT_EQ(walker->region1, yard);
  EXPECT_EQ(yard->walls_right, walker);  // moved over to its new region's list
  EXPECT_EQ(hall->walls_right, nullptr);
  EXPECT_EQ(walker->skills[2], 33 * U);
  EXPECT_EQ(hall->floor_hgt, 3 * U);
  EXPECT_EQ(hall->skills[0], 4 * U);
  EXPECT_EQ(value("a"), 42 * U);
  EXPECT_EQ(get<script::String>("note", Kind::string)->text, "typed");
  EXPECT_EQ(model->triggers.keys[2], get<script::Action>("T", Kind::action));
  EXPECT_EQ(math.seed, 777u);
  EXPECT_EQ(game(), image);

  // The restored queue and in-place WAIT carry on as the saved game would have: the EACH_TICK action
  // was at the end of its WAIT 2, the queued WAIT 3 had two ticks to go.
  const Fixed c_before = value("c");
  ticks(1);
  EXPECT_EQ(value("c"), c_before);
  EXPECT_EQ(value("a"), 43 * U);
  EXPECT_EQ(value("b"), 10 * U);
  ticks(1);
  EXPECT_EQ(value("b"), 20 * U);
  EXPECT_EQ(value("c"), c_before + U);
}

TEST_F(Saves, AFreshGameLoadsTheSaveAndWritesItAgainByteForByte) {
  play();
  const auto image = game();
  start();  // a new run of the same game
  const ReadOutcome r = read_game_image(*ctx, image);
  ASSERT_EQ(r.code, SaveCode::loaded) << r.why;
  EXPECT_EQ(game(), image);
}

// The program's own state: the song playing and the engine words left to it.
class RecordingSaveHooks : public SaveHooks {
 public:
  script::Sound* music() override { return song; }
  bool music_once() override { return once; }
  Fixed music_volume() override { return volume; }
  void restart_music(script::Sound* m, Fixed v, bool o) override {
    song = m;
    volume = v;
    once = o;
    ++restarts;
  }
  void engine_words(std::span<std::int32_t, 8> w) override { std::copy(words.begin(), words.end(), w.begin()); }
  void restore_engine_words(std::span<const std::int32_t, 8> w) override { std::copy(w.begin(), w.end(), words.begin()); }
  script::Sound* song = nullptr;
  Fixed volume = 0;
  bool once = false;
  int restarts = 0;
  std::array<std::int32_t, 8> words{};
};

TEST_F(Saves, TheSongAndTheProgramsWordsComeBackWithTheGame) {
  RecordingSaveHooks hooks;
  ctx->hooks = &hooks;
  auto* tune = get<script::Sound>("tune", Kind::sound);
  ASSERT_NE(tune, nullptr);
  hooks.song = tune;
  hooks.volume = 700;
  hooks.once = true;
  hooks.words = {1, 2, 3, 4, 5, 6, 7, 8};
  const auto image = game();
  hooks.song = nullptr;
  hooks.volume = 0;
  hooks.once = false;
  hooks.words = {};
  ASSERT_EQ(read_game_image(*ctx, image).code, SaveCode::loaded);
  EXPECT_EQ(hooks.restarts, 1);
  EXPECT_EQ(hooks.song, tune);
  EXPECT_EQ(hooks.volume, 700);
  EXPECT_TRUE(hooks.once);
  EXPECT_EQ(hooks.words, (std::array<std::int32_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(Saves, ALocalSkillStaysThroughLoadAndComesBackWithLoadInfo) {
  auto* loc = get<script::Skill>("loc", Kind::skill);
  loc->value = 8 * U;
  const auto saved = game();
  const auto info = write_info_image(*ctx);
  loc->value = 9 * U;
  ASSERT_EQ(read_game_image(*ctx, saved).code, SaveCode::loaded);
  EXPECT_EQ(loc->value, 9 * U);  // not part of the game save
  ASSERT_EQ(read_info_image(*ctx, info).code, SaveCode::loaded);
  EXPECT_EQ(loc->value, 8 * U);
}

TEST_F(Saves, TruncatedImagesAreRefusedAndChangeNothing) {
  play();
  const auto image = game();
  ticks(3);
  walker->vertex1->x = 2 * U;
  const auto now = game();
  for (std::size_t cut = 0; cut < image.size(); cut += 5) {
    const ReadOutcome r = read_game_image(*ctx, std::span(image).first(cut));
    ASSERT_LT(code_of(r.code), 0) << cut;
    ASSERT_FALSE(r.why.empty()) << cut;
    ASSERT_EQ(game(), now) << "a refused load changed the game, cut at " << cut;
  }
}

TEST_F(Saves, DamagedMarkersAndForeignImagesAreRefusedAndChangeNothing) {
  play();
  const auto image = game();
  walker->vertex1->x = 2 * U;
  const auto now = game();
  struct Case {
    const char* what;
    std::size_t at;
    SaveCode code;
  };
  const std::size_t first_marker = 4 + 3 * kLevelNameBytes + 4 + 4;
  for (const Case& c : {Case{"magic", 0, SaveCode::bad_file}, Case{"the first chunk's marker", first_marker, SaveCode::bad_marker},
                        Case{"the end marker", image.size() - 4, SaveCode::bad_end},
                        Case{"the script's name", 4, SaveCode::not_possible}}) {
    auto bad = image;
    bad[c.at] ^= 0x55;
    const ReadOutcome r = read_game_image(*ctx, bad);
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_EQ(game(), now) << c.what;
  }
  // An info save is not a game save.
  EXPECT_EQ(read_game_image(*ctx, write_info_image(*ctx)).code, SaveCode::bad_file);
}

TEST_F(Saves, ASaveOfAnotherScriptIsRefused) {
  const auto image = game();
  start(std::string(kGame) + "SKILL extra { }");
  const ReadOutcome r = read_game_image(*ctx, image);
  EXPECT_EQ(r.code, SaveCode::bad_end);
  EXPECT_NE(r.why.find("SKILLs of another script"), std::string::npos) << r.why;
}

}  // namespace
}  // namespace orbek::saves

namespace orbek::saves {
namespace {

// A DATAVIEW's selection marks travel with the game; a save whose views have other databases is
// another game's.
// The objects a DATABASE entry made are made again when the DATABASE is read: a save leaves them out,
// and a load leaves them as they are.
TEST_F(Saves, ObjectsMadeByADatabaseEntryAreLeftOut) {
  wall->flags |= script::kObjSave;  // placed by the world build
  const auto with_walker = game();
  walker->from_database = true;
  const auto image = game();
  EXPECT_LT(image.size(), with_walker.size());
  walker->vertex1->x = 9 * U;
  walker->skills[2] = 5 * U;
  wall->skills[2] = 6 * U;
  ASSERT_EQ(read_game_image(*ctx, image).code, SaveCode::loaded);
  EXPECT_EQ(walker->vertex1->x, 9 * U);
  EXPECT_EQ(walker->skills[2], 5 * U);
  EXPECT_EQ(wall->skills[2], 0);  // the wall is the game's own: it comes back
}

TEST_F(Saves, DataviewSelectionsComeBackWithTheGame) {
  files.add("shop.txt", "apple,1,2\nbanana,3,4\ncherry,5,6\n");
  const std::string shop =
      std::string(kGame) + "DATABASE shop { DATAFILE <shop.txt>; STRING name; POS_X; POS_Y; } DATAVIEW picks { DATABASE shop; }";
  start(shop);
  auto* picks = get<script::Dataview>("picks", Kind::dataview);
  ASSERT_EQ(picks->database->rows.size(), 3u);
  picks->marks = {1, 0, 1};
  const auto image = game();
  picks->marks.clear();  // everything selected again
  ASSERT_EQ(read_game_image(*ctx, image).code, SaveCode::loaded);
  EXPECT_EQ(picks->marks, (std::vector<std::uint8_t>{1, 0, 1}));
  EXPECT_EQ(game(), image);

  files.add("shop.txt", "apple,1,2\nbanana,3,4\n");
  start(shop);
  const ReadOutcome r = read_game_image(*ctx, image);
  EXPECT_EQ(r.code, SaveCode::bad_end);
  EXPECT_NE(r.why.find("for another DATABASE"), std::string::npos) << r.why;
}

// A save written before this program kept its DATABASE entries ends after the family's thirteen
// chunks: it loads as before, and its layout is found good.
TEST_F(Saves, ASaveWithoutTheEntriesChunkStillLoads) {
  files.add("shop.txt", "apple,1,2\nbanana,3,4\n");
  start(std::string(kGame) + "DATABASE shop { DATAFILE <shop.txt>; STRING name; POS_X; POS_Y; }");
  play();
  const auto image = game();
  ImageReader r(image);
  (void)r.bytes(4 + 3 * kLevelNameBytes + 4);
  for (int chunk = 0; chunk < 13; ++chunk) {
    std::size_t end = 0;
    ASSERT_TRUE(r.open_chunk(end)) << chunk;
    (void)r.bytes(end - r.offset());
  }
  ASSERT_GT(r.left(), 4u) << "no chunk of our own follows the thirteen";
  std::vector<std::uint8_t> old(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(r.offset()));
  old.insert(old.end(), image.end() - 4, image.end());
  EXPECT_EQ(check_game_layout(old).code, SaveCode::loaded);
  walker->vertex1->x = 2 * U;
  const ReadOutcome loaded = read_game_image(*ctx, old);
  ASSERT_EQ(loaded.code, SaveCode::loaded) << loaded.why;
  EXPECT_EQ(walker->vertex1->x, 7 * U);
  EXPECT_EQ(game(), image);
  // The chunk of a game with another count of DATABASE entries is another game's.
  files.add("shop.txt", "apple,1,2\n");
  start(std::string(kGame) + "DATABASE shop { DATAFILE <shop.txt>; STRING name; POS_X; POS_Y; }");
  const ReadOutcome other = read_game_image(*ctx, image);
  EXPECT_EQ(other.code, SaveCode::bad_end);
  EXPECT_NE(other.why.find("the entries of DATABASE shop"), std::string::npos) << other.why;
}

}  // namespace
}  // namespace orbek::saves

namespace orbek::saves {
namespace {

// What a save shows without a game to check it against: the level it belongs to, or the fault of its
// layout. A save of another script passes (its chunks are checked once that level is read).
TEST_F(Saves, TheLayoutOfASaveIsCheckedWithoutTheGame) {
  play();
  const auto image = game();
  const ReadOutcome good = check_game_layout(image);
  ASSERT_EQ(good.code, SaveCode::loaded) << good.why;
  EXPECT_EQ(good.level.script, "GAME.WDL");
  EXPECT_EQ(good.level.map, "GAME.WMP");
  struct Case {
    const char* what;
    std::size_t at;
    SaveCode code;
  };
  const std::size_t first_length = 4 + 3 * kLevelNameBytes + 4;
  for (const Case& c : {Case{"magic", 0, SaveCode::bad_file}, Case{"the first chunk's length", first_length + 3, SaveCode::bad_marker},
                        Case{"the first chunk's marker", first_length + 4, SaveCode::bad_marker},
                        Case{"the end marker", image.size() - 4, SaveCode::bad_end},
                        Case{"the script's name", 4, SaveCode::loaded}}) {
    auto bad = image;
    bad[c.at] ^= 0x55;
    EXPECT_EQ(check_game_layout(bad).code, c.code) << c.what;
  }
  auto cut = image;
  cut.resize(image.size() / 2);
  EXPECT_EQ(check_game_layout(cut).code, SaveCode::bad_marker);
  // Every chunk whole, the end marker gone.
  EXPECT_EQ(check_game_layout(std::span(image).first(image.size() - 4)).code, SaveCode::bad_end);
  // Checking the chunks against the game stores nothing.
  walker->vertex1->x = 2 * U;
  const auto now = game();
  EXPECT_EQ(check_game_image(*ctx, image).code, SaveCode::loaded);
  EXPECT_EQ(game(), now);
}

// The map-change snapshot brings back the screen's and the script tables' state, and nothing else.
TEST_F(Saves, TheMapSnapshotKeepsTheSelectionsAndLeavesTheWorld) {
  files.add("shop.txt", "apple,1,2\nbanana,3,4\ncherry,5,6\n");
  start(std::string(kGame) +
        "DATABASE shop { DATAFILE <shop.txt>; STRING name; POS_X; POS_Y; } DATAVIEW picks { DATABASE shop; }");
  auto* picks = get<script::Dataview>("picks", Kind::dataview);
  picks->marks = {0, 1, 1};
  const auto snapshot = write_map_snapshot(*ctx);
  picks->marks.clear();
  walker->vertex1->x = 9 * U;
  ASSERT_EQ(read_map_snapshot(*ctx, snapshot).code, SaveCode::loaded);
  EXPECT_EQ(picks->marks, (std::vector<std::uint8_t>{0, 1, 1}));
  EXPECT_EQ(walker->vertex1->x, 9 * U);
  auto cut = snapshot;
  cut.resize(cut.size() - 8);
  picks->marks.clear();
  EXPECT_NE(read_map_snapshot(*ctx, cut).code, SaveCode::loaded);
  EXPECT_TRUE(picks->marks.empty());
}

}  // namespace
}  // namespace orbek::saves
