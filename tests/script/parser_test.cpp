/*
 * Parses one script covering every declaration kind, top-level setting and preprocessor form, and
 * checks the resulting ObjectModel area by area: settings, conditionals and includes, resources,
 * block kinds, action bodies, slots and triggers, synonyms with a database, release groups and
 * dropping names. FullScript registers the files and pictures the script names, builds the model,
 * creates the predefined synonyms and only then parses, stopping at once with the first logged
 * error's file, line and raising function. The Symbols and Keys tests build their own fixtures for
 * hashing, case, name length, shared names, lookups, predefined synonyms and key codes.
 */
#include <gtest/gtest.h>

#include "core/keys.h"
#include "script_fixture.h"

namespace orbek::script {
namespace {

using testing::ScriptFixture;

// A script that uses every declaration kind, every top-level setting and every preprocessor form.
constexpr std::string_view kFullScript = R"WDL(
# every top-level setting
PATH C:\GAMES\DEMO; BMAP_PATH bitmaps; SOUND_PATH sounds; MUSIC_PATH C:\GAMES\DEMO;
VIDEO s640x480;
NEXUS 0; DITHER 1; CLIP_DIST 50.5; LIGHT_ANGLE 0.25;
SAVEDIR saves; BIND anything;
MAPFILE level1.wmp;
WAY patrol;
// preprocessor
DEFINE HIGH 10;
IFDEF HIGH; SKILL chosen { VAL HIGH; } IFELSE; SKILL chosen { VAL 1; } ENDIF;
IFNDEF HIGH; STRING never, "no"; ENDIF;
UNDEF HIGH;
IFDEF HIGH; STRING never, "no"; ENDIF;
DEFINE MSG_TEXT "Hello\nWorld";
INCLUDE <extra.wdl>;
INCLUDE <missing.wdl>;
/* the small kinds */
SKILL speed { VAL 2.5; MIN -1; MAX 10; TYPE GLOBAL; }
SKILL counter { DEFAULT 3 }
STRING greeting, MSG_TEXT;
STRING empty, NULL;
BMAP wallpic, <wall.pcx>;
BMAP part, <wall.pcx>, 2, 1, 4, 3;
SOUND bang, <bang.wav>; MUSIC theme, <theme.mid>;
MIDI_PITCH 3; DRUMBANK drums; IBANK ibank; WBANK wbank;
FLIC intro, <intro.flc>;
MODEL ship, <ship.mdl>;
FONT digits, <digits.pcx>, 8, 10;
FONT letters, <letters.pcx>, 8, 8;
OVLY arrow, <arrow.pcx>;
OVLY arrow_tip, <arrow.pcx>, 0, 0, 2, 2;
/* kinds read structurally */
TEXTURE wall_tex { SCALE 16; BMAPS wallpic; }
PALETTE pal { PALFILE <pal.pcx>; RANGE 2, 10; }
WALL door { TEXTURE wall_tex; FLAGS TRANSPARENT; }
THING lamp { TEXTURE wall_tex; }
ACTOR guard { TEXTURE wall_tex; SPEED 1.5; }
BMAP floorpic, <floor.pcx>;
TEXTURE floor_tex { BMAPS floorpic; }
REGION room { FLOOR_TEX floor_tex; CEIL_TEX floor_tex; }
OVERLAY cursor { OVLYS arrow; }
PANEL hud { PAN_MAP wallpic; BUTTON 1, 2, wallpic, NULL, later, NULL; }
TEXT msg { FONT letters; STRING greeting; }
VIEW main_view { POS_X 0; SIZE_X 320; }
WINDOW legacy { anything goes; here too }
SYNONYM target { TYPE ACTOR; DEFAULT guard; }
SYNONYM next_act { TYPE ACTION; DEFAULT later; }
SYNONYM nothing_yet { TYPE ACTION; DEFAULT NULL; }
DATABASE shop { DATAFILE <shop.txt>; SEPARATOR ";"; BUILDING; POS_X; POS_Y; STRING title; BMAP pic; }
DATAVIEW shop_view { GENIUS guard; DATABASE shop; }
ACTION tick_act {
  SET counter, 1;
  IF (counter > 1) { SET counter, 2; }
  loop: WAITT 1;
  GOTO loop;
}
RULES physics { speed = speed + 1; }
LAYERS cursor, NULL; MSPRITE cursor; BACKDROP wall_tex;
PANELS hud; DISPLAY_PANEL hud;
MESSAGES msg; TEXTS NULL, msg;
EACH_TICK tick_act, NULL, later; EACH_SEC physics;
ASPECT 1.5; KEY_SENSE 2; MOUSE_SENSE 0.5; JOY_SENSE 1; FLAGS FLAG1, CLIPPED;
IF_START tick_act; IF_LOAD physics; IF_F2 tick_act; IF_F2 later; IF_esc tick_act; IF_1 later;
IF_LEFT tick_act; IF_MIDDLE tick_act; IF_RIGHT tick_act; IF_TAST tick_act; IF_ANYKEY later;
IF_JOY4 tick_act; IF_KLICK tick_act; IF_MSTOP tick_act;
ACTION later { END; }
)WDL";

struct FullScript : ::testing::Test {
  ScriptFixture f;
  void SetUp() override {
    // extra.wdl backs INCLUDE <extra.wdl>; missing.wdl is never added, and the empty error log the
    // fixture demands shows that a missing include raises no error.
    f.files.add("extra.wdl", "STRING from_include, \"inc\";\nSKILL inc_skill { VAL 4; }");
    f.files.add("ship.mdl", testing::make_mdl({}));
    // Two rows split by ';': the first with escapes and a CRLF ending, the second with an empty
    // building and an empty picture cell, after a blank line that yields no row.
    f.files.add("shop.txt", "b1.wdl;1.5;2;First\\nItem;a.pcx\r\n\n;3;4;Second \\\"x\\\";\n");
    f.pictures.add("wall.pcx", testing::make_picture(8, 6));
    // 88 pixels at 8 per cell gives 11 cells, which the font test expects to make a digit font;
    // 128 x 128 gives 16 x 16 = 256 cells.
    f.pictures.add("digits.pcx", testing::make_picture(88, 10));
    f.pictures.add("letters.pcx", testing::make_picture(16 * 8, 16 * 8));
    f.pictures.add("arrow.pcx", testing::make_picture(4, 4));
    f.pictures.add("a.pcx", testing::make_picture(2, 2));
    f.pictures.add("floor.pcx", testing::make_picture(4, 4));
    Picture pal = testing::make_picture(2, 2);
    pal.has_palette = true;
    // has_palette lets PALETTE read colors from the file; entry 3 is checked later as 63.
    pal.palette[3] = 63;
    f.pictures.add("pal.pcx", pal);
    f.make();
    // Created before the parse, so MY is there for the synonym test.
    ASSERT_EQ(create_predefined_synonyms(*f.model), Result::done);
    const Result r = f.parse(kFullScript);
    ASSERT_EQ(f.log.count(), 0) << f.log.slot(1).file << " line " << f.log.slot(1).line << ": " << f.log.slot(1).text
                                << " raised in " << f.log.slot(1).function << ":" << f.log.slot(1).source_line;
    ASSERT_EQ(r, Result::done);
  }
};

TEST_F(FullScript, TopLevelSettings) {
  const ScriptSettings& s = f.model->settings;
  // MUSIC_PATH repeats PATH and the expected list holds it once, in the order PATH, BMAP_PATH,
  // SOUND_PATH.
  EXPECT_EQ(s.search_paths, (std::vector<std::string>{"C:\\GAMES\\DEMO", "bitmaps", "sounds"}));
  EXPECT_EQ(s.video.width, 640);
  EXPECT_EQ(s.video.height, 480);
  EXPECT_EQ(s.video.mode, 25);
  EXPECT_EQ(s.nexus, 1);
  EXPECT_EQ(s.dither, 1);
  // With 1024 per unit as in the number tests, CLIP_DIST 50.5 gives 51712 and LIGHT_ANGLE 0.25
  // gives 256.
  EXPECT_EQ(s.clip_dist, 51712);
  EXPECT_EQ(s.light_angle, 256);
  EXPECT_EQ(s.save_dir, "saves");
  EXPECT_EQ(s.map_name, "level1.wmp");
  EXPECT_EQ(s.aspect, 1536);
  EXPECT_EQ(s.key_sense, 2048);
  EXPECT_EQ(s.mouse_sense, 512);
  EXPECT_EQ(s.joy_sense, 1024);
  EXPECT_EQ(s.global_flags, 0x1000u | 0x800000u);
  EXPECT_EQ(s.midi_pitch, 3);
  // WAY patrol is found under PATROL because names ignore case.
  EXPECT_NE(f.get<Way>("PATROL", Kind::way), nullptr);
}

TEST_F(FullScript, PreprocessorAndInclude) {
  // HIGH was defined when IFDEF HIGH ran, so chosen holds 10; both STRING never lines sat in false
  // branches, and MSG_TEXT arrives with its escape already turned into a newline.
  EXPECT_EQ(f.get<Skill>("chosen", Kind::skill)->value, 10 * 1024);
  EXPECT_EQ(f.get<String>("never", Kind::string), nullptr);
  EXPECT_EQ(f.get<String>("greeting", Kind::string)->text, "Hello\nWorld");
  EXPECT_EQ(f.get<String>("from_include", Kind::string)->text, "inc");
  EXPECT_EQ(f.get<Skill>("inc_skill", Kind::skill)->value, 4096);
}

TEST_F(FullScript, SmallKinds) {
  auto* speed = f.get<Skill>("speed", Kind::skill);
  EXPECT_EQ(speed->value, 2560);
  EXPECT_EQ(speed->min, -1024);
  EXPECT_EQ(speed->max, 10240);
  EXPECT_EQ(speed->flags, kSkillGlobal);
  auto* counter = f.get<Skill>("counter", Kind::skill);
  EXPECT_EQ(counter->value, 3072);
  // DEFAULT set the value; without MIN and MAX the limits are plus and minus 2147483647.
  EXPECT_EQ(counter->min, -2147483647);
  EXPECT_EQ(counter->max, 2147483647);
  EXPECT_EQ(f.get<String>("empty", Kind::string)->text, "");

  auto* wall = f.get<Bmap>("wallpic", Kind::bmap);
  EXPECT_EQ(wall->file, "wall.pcx");
  // A BMAP without a rectangle has x -1 and the whole picture.
  EXPECT_EQ(wall->x, -1);
  EXPECT_TRUE(wall->loaded);
  EXPECT_EQ(wall->picture.width, 8);
  auto* part = f.get<Bmap>("part", Kind::bmap);
  EXPECT_EQ(part->picture.width, 4);
  EXPECT_EQ(part->picture.height, 3);
  // part cuts 4 x 3 pixels at (2, 1), so its pixel (3, 2) is source pixel (5, 3); consecutive
  // BMAPs take consecutive numbers.
  EXPECT_EQ(part->picture.at(0, 0), 1 + 2 + 16 * 1);  // the source pixel (2, 1)
  EXPECT_EQ(part->picture.at(3, 2), 1 + 5 + 16 * 3);
  EXPECT_EQ(wall->number + 1, part->number);

  auto* bang = f.get<Sound>("bang", Kind::sound);
  EXPECT_EQ(bang->file, "bang.wav");
  EXPECT_FALSE(bang->music);
  EXPECT_TRUE(f.get<Sound>("theme", Kind::sound)->music);
  EXPECT_EQ(f.get<Flic>("intro", Kind::flic)->file, "intro.flc");

  auto* ship = f.get<Model>("ship", Kind::model);
  EXPECT_EQ(ship->height, 4);
  EXPECT_EQ(ship->width, 10);
  EXPECT_EQ(ship->mdl.frames.size(), 2u);

  auto* digits = f.get<Font>("digits", Kind::font);
  EXPECT_EQ(digits->cells, 11);
  EXPECT_TRUE(digits->digit_font);
  // Cells run '0' to '9' then space, so each glyph's first pixel lies 8 times its cell index
  // along: 0 for '0', 72 for '9', 80 for space.
  EXPECT_EQ(digits->glyphs['0'].width, 8);
  EXPECT_EQ(digits->glyphs['0'].at(0, 0), 1);
  EXPECT_EQ(digits->glyphs['9'].at(0, 0), 1 + 72);
  EXPECT_EQ(digits->glyphs[' '].at(0, 0), 1 + 80);  // the last cell
  auto* letters = f.get<Font>("letters", Kind::font);
  EXPECT_EQ(letters->cells, 256);
  EXPECT_FALSE(letters->digit_font);
  // Code 17 is the cell at row 1, column 1 of the 16-wide grid, so its corner is source pixel (8,
  // 8).
  EXPECT_EQ(letters->glyphs[17].at(0, 0), static_cast<std::uint8_t>(1 + 8 + 16 * 8));

  auto* tip = f.get<Ovly>("arrow_tip", Kind::ovly);
  EXPECT_EQ(tip->width, 2);
  EXPECT_EQ(tip->height, 2);
}

TEST_F(FullScript, BlockKindsAreDeclaredAndFilled) {
  auto* tex = f.get<Texture>("wall_tex", Kind::texture);
  ASSERT_NE(tex, nullptr);
  ASSERT_EQ(tex->frames.size(), 1u);
  EXPECT_EQ(tex->frames[0].bmap, f.get<Bmap>("wallpic", Kind::bmap));
  EXPECT_TRUE(tex->defined);
  auto* pal = f.get<Palette>("pal", Kind::palette);
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(pal->colors[3], 63);  // from pal.pcx
  ASSERT_EQ(pal->ranges.size(), 1u);
  EXPECT_EQ(pal->ranges[0].start, 2);
  auto* door = f.get<MapObject>("door", Kind::wall);
  EXPECT_EQ(door->flags & 0x21u, 0u);
  // THING sets kObjThing alone, while ACTOR is filed under Kind::thing with both flags set.
  EXPECT_EQ(f.get<MapObject>("lamp", Kind::thing)->flags & (kObjThing | kObjActor), kObjThing);
  auto* guard = f.get<MapObject>("guard", Kind::thing);
  EXPECT_EQ(guard->flags & (kObjThing | kObjActor), kObjThing | kObjActor);
  EXPECT_EQ(guard->flags2 & kObj2BySynonym, kObj2BySynonym);
  EXPECT_EQ(f.get<Region>("room", Kind::region)->number, 0);
  // The region takes the script's CLIP_DIST, 51712, and is numbered from 0.
  EXPECT_EQ(f.get<Region>("room", Kind::region)->clip_dist, 51712);
  // Panels, overlays and texts share one numbering.
  EXPECT_EQ(f.get<Overlay>("cursor", Kind::overlay)->number, 1);
  EXPECT_EQ(f.get<Panel>("hud", Kind::panel)->number, 2);
  EXPECT_EQ(f.get<Text>("msg", Kind::text)->number, 3);
  EXPECT_NE(f.get<View>("main_view", Kind::view), nullptr);
  // The WINDOW block is read past; no symbol of any kind is made for legacy.
  EXPECT_EQ(f.model->lookup("legacy", Kind::none), nullptr);
}

TEST_F(FullScript, ActionsKeepTheirBodies) {
  auto* tick = f.get<Action>("tick_act", Kind::action);
  ASSERT_NE(tick, nullptr);
  EXPECT_FALSE(tick->rules);
  // Seven statements: SET, IF with its brace, the inner SET, the closing brace, the label loop,
  // WAITT and GOTO.
  ASSERT_EQ(tick->body.size(), 7u);
  EXPECT_TRUE(tick->body[1].opens_block);
  ASSERT_EQ(tick->body[1].words.size(), 4u);  // IF (counter > 1): the parentheses are word characters
  // The > inside the condition is a token of kind close_angle.
  EXPECT_EQ(tick->body[1].words[2].kind, TokenKind::close_angle);
  EXPECT_EQ(tick->body[1].words[1].mark, TokenMark::file_name);
  EXPECT_TRUE(tick->body[3].closes_block);
  EXPECT_EQ(tick->body[4].words[0].mark, TokenMark::label);
  EXPECT_EQ(tick->body[4].words[0].text, "loop");
  EXPECT_EQ(tick->body[6].words[0].text, "GOTO");
  EXPECT_TRUE(f.get<Action>("physics", Kind::action)->rules);
  // "later" was named before its definition: the same object got the body.
  auto* later = f.get<Action>("later", Kind::action);
  ASSERT_EQ(later->body.size(), 1u);
  EXPECT_TRUE(later->defined);
  EXPECT_EQ(later->number, 0);  // created by the forward reference of the SYNONYM
  EXPECT_EQ(tick->number, 1);
}

TEST_F(FullScript, SlotsAndTriggers) {
  const ScriptSlots& s = f.model->slots;
  auto* tick = f.get<Action>("tick_act", Kind::action);
  auto* later = f.get<Action>("later", Kind::action);
  auto* physics = f.get<Action>("physics", Kind::action);
  EXPECT_EQ(s.each_tick[0], tick);
  // The NULL in EACH_TICK leaves its slot empty, while later, not yet defined at that point, fills
  // the third.
  EXPECT_EQ(s.each_tick[1], nullptr);
  EXPECT_EQ(s.each_tick[2], later);
  EXPECT_EQ(s.each_sec[0], physics);
  EXPECT_EQ(s.layers[0], f.get<Overlay>("cursor", Kind::overlay));
  // MSPRITE cursor points at the same object LAYERS put in slot 0.
  EXPECT_EQ(s.mouse_sprite, s.layers[0]);
  EXPECT_EQ(s.backdrop, f.get<Texture>("wall_tex", Kind::texture));
  EXPECT_EQ(s.panels[0], f.get<Panel>("hud", Kind::panel));
  // TEXTS NULL, msg, read after MESSAGES msg, leaves messages[0] null and puts msg in slot 1.
  EXPECT_EQ(s.messages[0], nullptr);
  EXPECT_EQ(s.messages[1], f.get<Text>("msg", Kind::text));
  const Triggers& t = f.model->triggers;
  EXPECT_EQ(t.start, tick);
  EXPECT_EQ(t.load, physics);
  EXPECT_EQ(t.keys[60], later);  // F2 bound twice keeps the last
  // IF_esc binds key 1 and IF_1 key 2; key names ignore case, as the Keys test shows.
  EXPECT_EQ(t.keys[1], tick);
  EXPECT_EQ(t.keys[2], later);
  EXPECT_EQ(t.any_key, later);
  EXPECT_EQ(t.left, tick);
  EXPECT_EQ(t.mstop, tick);
}

TEST_F(FullScript, SynonymsDatabaseAndDataview) {
  auto* target = f.get<Synonym>("target", Kind::synonym);
  // TYPE ACTOR is stored as Kind::thing, the kind guard itself is filed under; MY is a predefined
  // synonym of any kind.
  EXPECT_EQ(target->type, Kind::thing);
  EXPECT_EQ(target->target, f.get<MapObject>("guard", Kind::thing));
  EXPECT_EQ(f.get<Synonym>("next_act", Kind::synonym)->target, f.get<Action>("later", Kind::action));
  EXPECT_EQ(f.get<Synonym>("nothing_yet", Kind::synonym)->target, nullptr);
  auto* my = f.get<Synonym>("MY", Kind::synonym);
  EXPECT_EQ(my->type, Kind::any);

  auto* shop = f.get<Database>("shop", Kind::database);
  EXPECT_EQ(shop->separator, ';');
  ASSERT_EQ(shop->rows.size(), 2u);
  EXPECT_EQ(shop->rows[0].building, "b1.wdl");
  // 1.5 and 2 from the first file row read as Fixed; generation is 100 per row index plus the
  // database number plus 100.
  EXPECT_EQ(shop->rows[0].pos_x, 1536);
  EXPECT_EQ(shop->rows[0].pos_y, 2048);
  EXPECT_EQ(shop->rows[0].generation, 100 * 0 + shop->number + 100);
  EXPECT_EQ(shop->rows[1].generation, 100 * 1 + shop->number + 100);
  ASSERT_NE(shop->rows[0].objects[3], nullptr);
  EXPECT_EQ(static_cast<String*>(shop->rows[0].objects[3])->text, "First\nItem");
  EXPECT_EQ(static_cast<String*>(shop->rows[1].objects[3])->text, "Second \"x\"");
  // The file cell a.pcx is loaded as a BMAP.
  EXPECT_TRUE(static_cast<Bmap*>(shop->rows[0].objects[4])->loaded);
  EXPECT_EQ(shop->rows[1].objects[4], nullptr);  // an empty file cell loads nothing
  EXPECT_EQ(shop->rows[1].building, "");

  auto* view = f.get<Dataview>("shop_view", Kind::dataview);
  EXPECT_EQ(view->database, shop);
  EXPECT_EQ(view->genius, f.get<MapObject>("guard", Kind::thing));
  // The view's record buffer is as large as one database record.
  EXPECT_EQ(view->record.size(), static_cast<std::size_t>(shop->record_size()));
}

TEST_F(FullScript, ReleaseGroups) {
  ObjectModel& s = *f.model;
  s.set_persistent("wallpic", Kind::bmap, true);
  // The persistent flag spares wallpic from this release only, and the second release clears it;
  // textures are outside the resource group.
  s.release(kReleaseResources);
  EXPECT_NE(f.get<Bmap>("wallpic", Kind::bmap), nullptr);  // persistent: survives one release
  EXPECT_EQ(f.get<Bmap>("part", Kind::bmap), nullptr);
  EXPECT_EQ(f.get<Sound>("bang", Kind::sound), nullptr);
  EXPECT_EQ(f.get<Font>("letters", Kind::font), nullptr);
  EXPECT_NE(f.get<Texture>("wall_tex", Kind::texture), nullptr);
  s.release(kReleaseResources);
  EXPECT_EQ(f.get<Bmap>("wallpic", Kind::bmap), nullptr);

  // The world release removes actions and strings and clears the slots and key triggers that
  // pointed at them; skills stay, since they go by TYPE.
  s.release(kReleaseWorld);
  EXPECT_EQ(f.get<Action>("tick_act", Kind::action), nullptr);
  EXPECT_EQ(s.slots.each_tick[0], nullptr);
  EXPECT_EQ(s.triggers.keys[60], nullptr);
  EXPECT_EQ(f.get<String>("greeting", Kind::string), nullptr);
  EXPECT_NE(f.get<Skill>("speed", Kind::skill), nullptr);  // skills go by their TYPE
  EXPECT_TRUE(s.list(Kind::action).empty());

  // The player release removes only skills not marked GLOBAL, such as counter; GLOBAL skills need
  // their own release.
  s.release(kReleasePlayerSkills);
  EXPECT_NE(f.get<Skill>("speed", Kind::skill), nullptr);  // GLOBAL
  EXPECT_EQ(f.get<Skill>("counter", Kind::skill), nullptr);
  s.release(kReleaseGlobalSkills);
  EXPECT_EQ(f.get<Skill>("speed", Kind::skill), nullptr);
}

TEST_F(FullScript, DroppingWorldNamesKeepsTheObjects) {
  auto* tick = f.get<Action>("tick_act", Kind::action);
  // The action loses its name and lookup fails, yet the object lives on in each_tick; skills and
  // strings keep their names.
  f.model->drop_world_names();
  EXPECT_EQ(f.get<Action>("tick_act", Kind::action), nullptr);
  EXPECT_EQ(tick->name, "");
  EXPECT_EQ(f.model->slots.each_tick[0], tick);
  EXPECT_NE(f.get<Skill>("speed", Kind::skill), nullptr);
  EXPECT_NE(f.get<String>("greeting", Kind::string), nullptr);
}

// --- Names and the symbol table ---------------------------------------------------------------------

TEST(Symbols, HashingRule) {
  // A bucket is the sum of the lowercased character codes, so ABC hashes like abc.
  EXPECT_EQ(SymbolTable::bucket_of("a"), 'a');
  EXPECT_EQ(SymbolTable::bucket_of("ABC"), 'a' + 'b' + 'c');
  // Only the first 20 characters count; one subtraction of 1280, then the last bucket.
  EXPECT_EQ(SymbolTable::bucket_of(std::string(20, 'z')), 20 * 122 - 1280);
  // Twenty 'z' sum to 2440, minus 1280 gives 1160; the five more in the 25-character name change
  // nothing.
  EXPECT_EQ(SymbolTable::bucket_of(std::string(25, 'z')), 20 * 122 - 1280);
  EXPECT_EQ(SymbolTable::bucket_of(std::string(30, '_').substr(0, 20) + "x"), 20 * 95 - 1280);
  EXPECT_EQ(SymbolTable::bucket_of("zzzzzzzzzzzzzzzzzzzz" + std::string()), 1160);
  // Even the largest byte value yields a bucket below 1280.
  EXPECT_LT(SymbolTable::bucket_of(std::string(20, '\xff')), 1280);
}

TEST(Symbols, NamesIgnoreCase) {
  ScriptFixture f;
  // DOOR is the same name as Door, so it redefines one skill and VAL 2 wins.
  ASSERT_EQ(f.parse("SKILL Door { VAL 1; } SKILL DOOR { VAL 2; }"), Result::done);
  EXPECT_EQ(f.model->list(Kind::skill).size(), 1u);
  EXPECT_EQ(f.get<Skill>("door", Kind::skill)->value, 2048);
}

TEST(Symbols, LongNamesNeedV368) {
  const std::string name(31, 'n');
  ScriptFixture f;
  // A 31-character name is fatal with one error unless v368 is set.
  EXPECT_EQ(f.parse("STRING " + name + ", \"x\";"), Result::fatal);
  EXPECT_EQ(f.log.count(), 1);
  ScriptFixture g;
  {
    ParseOptions o;
    o.v368 = true;
    g.make(o);
  }
  EXPECT_EQ(g.parse("STRING " + name + ", \"x\";"), Result::done);
  EXPECT_NE(g.get<String>(name, Kind::string), nullptr);
}

TEST(Symbols, SharedNamesNeedV308) {
  ScriptFixture f;
  // Without v308 one name may not serve both a SKILL and a REGION; the parse is fatal with one
  // error.
  EXPECT_EQ(f.parse("SKILL a { VAL 1; } REGION a { FLOOR_TEX t; }"), Result::fatal);
  EXPECT_EQ(f.log.count(), 1);

  ScriptFixture g;
  {
    ParseOptions o;
    o.v308 = true;
    g.make(o);
  }
  g.pictures.add("flat.pcx", testing::make_picture(4, 4));
  ASSERT_EQ(
      g.parse("BMAP flat, <flat.pcx>; TEXTURE t { BMAPS flat; }"
              "SKILL a { VAL 1; } REGION a { FLOOR_TEX t; CEIL_TEX t; } WAY a; STRING b, \"s\"; SKILL b { VAL 2; }"),
      Result::done);
  EXPECT_EQ(g.get<Skill>("a", Kind::skill)->value, 1024);
  EXPECT_NE(g.get<Region>("a", Kind::region), nullptr);
  EXPECT_NE(g.get<Way>("a", Kind::way), nullptr);
  // Without a kind the highest-ranked entry answers.
  EXPECT_EQ(g.model->lookup("a", Kind::none)->kind, Kind::region);
  // REGION ranks above SKILL and WAY, and SKILL above STRING.
  EXPECT_EQ(g.model->lookup("b", Kind::none)->kind, Kind::skill);
  EXPECT_EQ(g.get<String>("b", Kind::string)->text, "s");
}

TEST(Symbols, FindReportsWrongKindAndMissing) {
  ScriptFixture f;
  ASSERT_EQ(f.parse("SKILL a { VAL 1; }"), Result::done);
  // A name of the wrong kind and an unknown name each log one error; a successful find ignores
  // case and marks the symbol referenced.
  EXPECT_EQ(f.model->find("a", Kind::region), nullptr);
  EXPECT_EQ(f.log.count(), 1);
  EXPECT_EQ(f.model->find("zz", Kind::none), nullptr);
  EXPECT_EQ(f.log.count(), 2);
  EXPECT_NE(f.model->find("A", Kind::none), nullptr);
  EXPECT_EQ(f.model->symbols.find("a")->flags & kSymbolReferenced, kSymbolReferenced);
}

TEST(Symbols, PredefinedSynonymsInOrder) {
  ScriptFixture f;
  f.make();
  ASSERT_EQ(create_predefined_synonyms(*f.model), Result::done);
  const auto& list = f.model->list(Kind::synonym);
  // Twenty synonyms in a fixed order, REGION1 first and COMMAND_LINE, of string kind, last.
  ASSERT_EQ(list.size(), 20u);
  EXPECT_EQ(list.front()->name, "REGION1");
  EXPECT_EQ(list.back()->name, "COMMAND_LINE");
  EXPECT_EQ(static_cast<Synonym&>(*list.back()).type, Kind::string);
  EXPECT_TRUE(f.get<Synonym>("HERE", Kind::synonym)->has_default_name);
  EXPECT_FALSE(f.get<Synonym>("MY", Kind::synonym)->has_default_name);
  EXPECT_EQ(f.get<Synonym>("TOUCH_TEXT", Kind::synonym)->type, Kind::text);
}

TEST(Keys, KeyTable) {
  // key_code ignores case, returns -1 for a name it does not know such as LEFT, and works at
  // compile time.
  EXPECT_EQ(core::key_code("f2"), 60);
  EXPECT_EQ(core::key_code("Esc"), 1);
  EXPECT_EQ(core::key_code("EQUALS"), 13);
  EXPECT_EQ(core::key_code("0"), 11);
  EXPECT_EQ(core::key_code("LEFT"), -1);
  static_assert(core::key_code("PAUSE") == 69);
}

}  // namespace
}  // namespace orbek::script
