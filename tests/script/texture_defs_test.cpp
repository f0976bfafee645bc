// TEXTURE and PALETTE blocks and the texture setters: frame tables, every property and flag, FLIC, MODEL
// and text textures, the animation state the setters start, and one error for each bad definition.
#include "script/defs_fixture.h"
#include "script_fixture.h"

namespace orbek::script {
namespace {

using testing::DefsFixture;
using testing::kBasics;

// The raw numbers below count 1024 per whole unit of U, so 0.5 is 512 and 1.5 is 1536.
constexpr Fixed U = kFixedOne;

class TextureDefs : public DefsFixture {
 protected:
  Texture* tex(const char* name) { return get<Texture>(name, Kind::texture); }
  Bmap* bmap(const char* name) { return get<Bmap>(name, Kind::bmap); }
};

// t1 from kBasics overrides nothing, so these are the block's defaults. The first frame's word is
// exactly kFrameSound, meaning no other frame bit is set.
TEST_F(TextureDefs, DefaultsOfANewTexture) {
  ASSERT_TRUE(parse(kBasics));
  const Texture& t = *tex("t1");
  EXPECT_EQ(t.scale_x, 16 * U);
  EXPECT_EQ(t.scale_y, 16 * U);
  EXPECT_EQ(t.sides, 1);
  EXPECT_EQ(t.cycles, 1);
  EXPECT_EQ(t.sdist, 100 * U);
  EXPECT_EQ(t.svdist, 0);
  EXPECT_EQ(t.svol, 512);
  EXPECT_EQ(t.scycle, -1);
  EXPECT_EQ(t.random, 0);
  EXPECT_EQ(t.flags, 0u);
  ASSERT_EQ(t.frames.size(), 1u);
  EXPECT_EQ(t.frames[0].word, kFrameSound);  // the first frame carries the sound trigger
}

TEST_F(TextureDefs, FrameTableOfSidesTimesCycles) {
  // SIDES 2 × CYCLES 3 needs exactly six BMAPS entries; five or seven are errors. NULL leaves an
  // entry empty, and DELAY gives one value per cycle.
  ASSERT_TRUE(parse(std::string(kBasics) +
                    "TEXTURE anim { SIDES 2; CYCLES 3; BMAPS b1, b2, NULL, b4, b5, b6; DELAY 1, 2, 2097151;"
                    "MIRROR 0, 1; SCYCLES 0, 1, 1; OFFSET_X 1.5; OFFSET_Y 1, 2, 3, 4, 5, 6; }"))
      << log.count();
  const Texture& t = *tex("anim");
  ASSERT_EQ(t.frames.size(), 6u);
  // No FLAGS are written; kTexAnimated alone appears once there is more than one cycle.
  EXPECT_EQ(t.flags, kTexAnimated);
  // All cycles of the first side, then the second side's.
  EXPECT_EQ(t.frames[0].bmap, bmap("b1"));
  EXPECT_EQ(t.frames[2].bmap, nullptr);
  EXPECT_EQ(t.frames[3].bmap, bmap("b4"));
  EXPECT_EQ(t.frames[5].bmap, bmap("b6"));
  EXPECT_EQ(t.delay(0), 1u);
  EXPECT_EQ(t.delay(1), 2u);
  EXPECT_EQ(t.delay(2), 2097151u);  // the largest whole number a script can write
  EXPECT_EQ(t.frames[0].word & kFrameSound, 0u);
  // SCYCLES 0, 1, 1 sets the sound bit on frames 1 and 2 and not on frame 0.
  EXPECT_EQ(t.frames[1].word & kFrameSound, kFrameSound);
  EXPECT_EQ(t.frames[2].word & kFrameSound, kFrameSound);
  EXPECT_EQ(t.frames[0].word & kFrameMirror, 0u);
  // The test checks only frames 0 and 1 against MIRROR 0, 1.
  EXPECT_EQ(t.frames[1].word & kFrameMirror, kFrameMirror);
  for (std::size_t i = 0; i < 6; ++i) {
    // A single OFFSET_X value reaches all six frames; OFFSET_Y gives each frame its own value.
    EXPECT_EQ(t.frames[i].offset_x, 1536);
    EXPECT_EQ(t.frames[i].offset_y, static_cast<Fixed>(i + 1) * U);
  }
}

TEST_F(TextureDefs, EveryPropertyAndFlag) {
  files.add("ship.mdl", testing::make_mdl({}));
  ASSERT_TRUE(parse(std::string(kBasics) +
                    "SOUND hum, <hum.wav>; FONT small, <font.pcx>, 8, 8; STRING named, \"named\";"
                    "TEXTURE full { SCALE_XY 8, 32; RANDOM 0.5; AMBIENT 0.25; ALBEDO 0.5; RADIANCE 2; SDIST 50;"
                    "SVDIST 10; SVOL 0.75; POS_X 3; POS_Y 4; FAR_DIST 200; FAR_COLOR 12; MAP_COLOR 7; SOUND hum;"
                    "FONT small; TOUCH \"touched\"; IF_TOUCH act1; IF_RELEASE act2; IF_KLICK act1; ATTACH t1;"
                    "BMAPS b1; SCYCLE 1;"
                    "FLAGS ONESHOT, CONDENSED, SKY, SVIS, FLOOR, GHOST, SAVE, DIAPHANOUS, WALKING, NARROW, NO_CLIP,"
                    "BEHIND, SHADOW, REFLECT, ROPE, LIGHTMAP, CLIP, STANDBY, WIRE, CLUSTER; }"
                    "TEXTURE touch_named { BMAPS b1; TOUCH named; SCALE 4; }"
                    "TEXTURE looped { BMAPS b1; SOUND hum; FLAGS SLOOP; }"))
      << log.count();
  const Texture& t = *tex("full");
  EXPECT_EQ(t.scale_x, 8 * U);
  EXPECT_EQ(t.scale_y, 32 * U);
  // RANDOM, AMBIENT, ALBEDO and SVOL store their fractions as raw fixed values: 0.5 is 512 and
  // 0.75 is 768.
  EXPECT_EQ(t.random, 512);
  EXPECT_EQ(t.ambient, 256);
  EXPECT_EQ(t.albedo, 512);
  EXPECT_EQ(t.radiance, 2 * U);
  EXPECT_EQ(t.sdist, 50 * U);
  EXPECT_EQ(t.svdist, 10 * U);
  EXPECT_EQ(t.svol, 768);
  EXPECT_EQ(t.pos_x, 3 * U);
  EXPECT_EQ(t.pos_y, 4 * U);
  EXPECT_EQ(t.far_dist, 200 * U);
  EXPECT_EQ(t.far_color, 12 * U);
  EXPECT_EQ(t.map_color, 7 * U);
  EXPECT_EQ(t.sound, get<Sound>("hum", Kind::sound));
  EXPECT_EQ(t.font, get<Font>("small", Kind::font));
  ASSERT_NE(t.touch, nullptr);
  EXPECT_EQ(t.touch->text, "touched");
  EXPECT_EQ(t.if_touch, get<Action>("act1", Kind::action));
  EXPECT_EQ(t.if_release, get<Action>("act2", Kind::action));
  EXPECT_EQ(t.if_klick, get<Action>("act1", Kind::action));
  EXPECT_EQ(t.attach, tex("t1"));
  // No FLAGS word names kTexHasSound. 'full' has a SOUND and no SLOOP and ends with the bit, while
  // 'looped' has both and ends with kTexSloop alone.
  EXPECT_EQ(t.flags, kTexOneshot | kTexCondensed | kTexSky | kTexSvis | kTexFloor | kTexGhost | kTexSave |
                         kTexDiaphanous | kTexWalking | kTexNarrow | kTexNoClip | kTexBehind | kTexShadow |
                         kTexReflect | kTexLightmap | kTexClip | kTexStandby | kTexWire | kTexCluster | kTexHasSound);
  // SCYCLE 1 on a one-cycle texture puts the sound trigger on frame 0.
  EXPECT_EQ(t.frames[0].word & kFrameSound, kFrameSound);
  // TOUCH with a name rather than quoted text points at the STRING object 'named'. SCALE alone
  // sets both axes.
  EXPECT_EQ(tex("touch_named")->touch, get<String>("named", Kind::string));
  EXPECT_EQ(tex("touch_named")->scale_x, 4 * U);
  EXPECT_EQ(tex("touch_named")->scale_y, 4 * U);
  // SLOOP: the sound loops instead of being triggered per cycle.
  EXPECT_EQ(tex("looped")->flags, kTexSloop);
  EXPECT_EQ(tex("looped")->frames[0].word & kFrameSound, 0u);
}

TEST_F(TextureDefs, FlicModelAndTextTextures) {
  testing::MdlShape shape;
  shape.frames = 5;
  files.add("ship.mdl", testing::make_mdl(shape));
  // A 128 × 128 font picture holds 16 × 16 cells of 8 × 8.
  pictures.set_size("FONT.PCX", 16 * 8, 16 * 8);
  ASSERT_TRUE(parse(std::string(kBasics) +
                    "FLIC intro, <intro.flc>; MODEL ship, <ship.mdl>; FONT small, <font.pcx>, 8, 8;"
                    "TEXTURE movie { SIDES 4; FLIC intro; DELAY 3; SCYCLE 2; }"
                    "TEXTURE boat { MODEL ship; DELAY 2; }"
                    "TEXTURE sign { FONT small; TITLE \"Hello\\nWorld!\"; }"
                    "TEXTURE later_sign { TITLE \"x\"; FLAGS STANDBY; }"))
      << log.count();
  const Texture& movie = *tex("movie");
  EXPECT_EQ(movie.flags, kTexFlic | kTexAnimated);
  EXPECT_EQ(movie.flic, get<Flic>("intro", Kind::flic));
  // A FLIC texture ignores the SIDES 4 it was given. It keeps one side and a one-entry frame
  // table, and takes its cycle count from the FLIC.
  EXPECT_EQ(movie.sides, 1);
  EXPECT_EQ(movie.cycles, 10);  // the FLIC's frame count
  ASSERT_EQ(movie.frames.size(), 1u);
  EXPECT_EQ(movie.delay(0), 3u);
  EXPECT_EQ(movie.scycle, 2);
  const Texture& boat = *tex("boat");
  EXPECT_EQ(boat.flags, kTexModel | kTexAnimated);
  EXPECT_EQ(boat.cycles, 5);  // the model's frame count
  EXPECT_EQ(boat.delay(0), 2u);
  const Texture& sign = *tex("sign");
  EXPECT_EQ(sign.flags, kTexText);
  ASSERT_EQ(sign.frames.size(), 1u);
  EXPECT_EQ(sign.title->text, "Hello\nWorld!");
  // One row of 8 x 8 cells per line, as wide as the longest line.
  EXPECT_EQ(sign.text_picture.width, 6 * 8);
  EXPECT_EQ(sign.text_picture.height, 2 * 8);
  // This TITLE has no FONT and still parses, whereas text_without_font below fails without
  // STANDBY.
  EXPECT_EQ(tex("later_sign")->text_picture.width, 0);  // STANDBY: drawn later
}

TEST_F(TextureDefs, FlicTextureCapsSidesAndCycles) {
  // With 3 frames, SIDES 5 is capped to 3 and CYCLES 9 becomes 3 - 3 + 1 = 1.
  hooks.flic_frames = 3;
  ASSERT_TRUE(
      parse(std::string(kBasics) + "FLIC intro, <intro.flc>; TEXTURE movie { FLIC intro; SIDES 5; CYCLES 9; }"));
  EXPECT_EQ(tex("movie")->sides, 3);
  EXPECT_EQ(tex("movie")->cycles, 1);  // frame count - sides + 1
}

TEST_F(TextureDefs, EarlyDelaysWithV356) {
  ParseOptions o;
  // Without v356 a DELAY before BMAPS is the delay_before_bmaps error.
  o.v356 = true;
  make(o);
  ASSERT_TRUE(parse(std::string(kBasics) + "TEXTURE anim { CYCLES 3; DELAY 4, 5, 6; BMAPS b1, b2, b3; }"));
  EXPECT_EQ(tex("anim")->delay(0), 4u);
  EXPECT_EQ(tex("anim")->delay(2), 6u);
}

TEST_F(TextureDefs, V368AcceptsTheSameSidesAgain) {
  ParseOptions o;
  o.v368 = true;
  make(o);
  // Without v368, any SIDES after BMAPS is the sides_after_bmaps error.
  ASSERT_TRUE(parse(std::string(kBasics) + "TEXTURE anim { SIDES 2; BMAPS b1, b2; SIDES 2; }"));
}

TEST_F(TextureDefs, ReloadReplacesTheTextureInPlace) {
  ASSERT_TRUE(parse(std::string(kBasics) + "TEXTURE r { BMAPS b1; AMBIENT 1; }"));
  Texture* before = tex("r");
  // With world_reload set, a second block of the same name updates the existing Texture instead of
  // being a redefinition error.
  setup.options.world_reload = true;
  ASSERT_TRUE(parse("TEXTURE r { BMAPS b2; AMBIENT 2; }"));
  EXPECT_EQ(tex("r"), before);
  EXPECT_EQ(before->ambient, 2 * U);
  EXPECT_EQ(before->frames[0].bmap, bmap("b2"));
  // A reload block with an error leaves the texture as it was.
  EXPECT_EQ(errors("TEXTURE r { BMAPS b3; AMBIENT 3; BOGUS 1; }"), 1);
  EXPECT_EQ(before->ambient, 2 * U);
}

// --- Setters -----------------------------------------------------------------------------------------------

TEST_F(TextureDefs, SetObjectTextureStartsTheAnimation) {
  Region* hall = map_region("hall", 0, 10);
  MapObject* thing = map_thing("lamp", false, 0, 0, 0, hall);
  MapObject* wall = map_wall("brick", 0, 0, 10 * U, 0, hall, hall);
  pictures.set_size("B2.PCX", 32, 48);
  ASSERT_TRUE(parse(std::string(kBasics) +
                    "TEXTURE anim { SIDES 2; CYCLES 2; BMAPS NULL, b2, b3, b4; DELAY 3, 4; MIRROR 1, 0;"
                    "SCALE_XY 8, 32; }"
                    "TEXTURE once { BMAPS b1; FLAGS ONESHOT; DELAY 5; }"));
  *model->variables.cell(var::TIME_FAC) = 2 * U;
  set_object_texture(*model, *thing, tex("anim"));
  EXPECT_EQ(thing->texture, tex("anim"));
  EXPECT_EQ(thing->cycle, U);
  EXPECT_EQ(thing->side_base, 0);
  EXPECT_EQ(thing->loop_factor, 2 * U);
  EXPECT_EQ(thing->countdown, 2 * U * 3);
  EXPECT_TRUE(thing->flags & kObjPlay);
  EXPECT_TRUE(thing->mirror);
  // frames[0] is NULL, so the object starts on frame 1, whose MIRROR entry is 1.
  EXPECT_EQ(thing->frame, 1);  // the first entry that holds a bitmap
  EXPECT_EQ(thing->image, bmap("b2"));
  // Bitmap size: pixel width × 1048576 minus 1024, divided by SCALE_X. The height also drops one
  // 1024th of a pixel before dividing by SCALE_Y.
  EXPECT_EQ(thing->size_x, (32 * 1048576 - 1024) / (8 * U));
  EXPECT_EQ(thing->size_y, (48 * 1024 - 1) * 1024 / (32 * U));
  // The same texture again keeps a running cycle; another one restarts it.
  thing->cycle = 2 * U;
  set_object_texture(*model, *thing, tex("anim"));
  EXPECT_EQ(thing->cycle, 2 * U);
  thing->flags |= kObjPlay;
  // Switching texture restarts the cycle at U. ONESHOT clears kObjPlay, and 'once' has no MIRROR,
  // so the mirror flag drops.
  set_object_texture(*model, *thing, tex("once"));
  EXPECT_EQ(thing->cycle, U);
  EXPECT_FALSE(thing->flags & kObjPlay);  // ONESHOT
  EXPECT_FALSE(thing->mirror);
  // A wall's SIZE_X is its scaled length; a looping sound is stopped on a new texture.
  wall->looping_sound = true;
  wall->texture = tex("t1");
  set_object_texture(*model, *wall, tex("anim"));
  // For a wall, SIZE_X is SCALE_X × length, rounded: 8 × 10 units. Only the height comes from the
  // bitmap.
  EXPECT_EQ(wall->size_x, fixed_mul_round(8 * U, 10 * U));
  // Exactly one stop is made, because the wall's looping_sound was set and the texture changed.
  EXPECT_EQ(hooks.sound_stops, 1);
  EXPECT_FALSE(wall->looping_sound);
}

// v308 keeps kObjPlay through a ONESHOT texture. fcd lets a texture with no DELAY count down one
// TIME_FAC.
TEST_F(TextureDefs, OneshotKeepsPlayInV308AndFcdCountsDelayZeroAsOne) {
  ParseOptions o;
  o.v308 = true;
  o.fcd = true;
  make(o);
  Region* hall = map_region("hall", 0, 10);
  MapObject* thing = map_thing("lamp", false, 0, 0, 0, hall);
  ASSERT_TRUE(parse(std::string(kBasics) + "TEXTURE once { BMAPS b1; FLAGS ONESHOT; }"));
  thing->flags |= kObjPlay;
  set_object_texture(*model, *thing, tex("once"));
  EXPECT_TRUE(thing->flags & kObjPlay);
  EXPECT_EQ(thing->countdown, U);  // TIME_FAC x 1
}

TEST_F(TextureDefs, ModelTextureSizesAndFlicRestart) {
  testing::MdlShape shape;
  shape.scale[0] = shape.scale[1] = shape.scale[2] = 8;
  files.add("ship.mdl", testing::make_mdl(shape));
  Region* hall = map_region("hall", 0, 10);
  MapObject* thing = map_thing("vessel", false, 0, 0, 0, hall);
  ASSERT_TRUE(parse(std::string(kBasics) + "MODEL ship, <ship.mdl>; FLIC intro, <intro.flc>;"
                                           "TEXTURE boat { MODEL ship; SCALE 8; } TEXTURE movie { FLIC intro; }"));
  const Model& m = *get<Model>("ship", Kind::model);
  set_object_texture(*model, *thing, tex("boat"));
  EXPECT_EQ(thing->image, nullptr);  // a MODEL texture shows no bitmap
  EXPECT_EQ(thing->frame, 0);
  // Unlike the bitmap case, model sizes use the model's width and height × 1048576 over SCALE,
  // with no 1024 taken off.
  EXPECT_EQ(thing->size_x, static_cast<Fixed>(static_cast<std::int64_t>(m.width) * 1048576 / (8 * U)));
  EXPECT_EQ(thing->size_y, static_cast<Fixed>(static_cast<std::int64_t>(m.height) * 1048576 / (8 * U)));
  set_object_texture(*model, *thing, tex("movie"));
  // Setting a FLIC texture restarts the FLIC once.
  EXPECT_EQ(hooks.flic_restarts, 1);
}

TEST_F(TextureDefs, FlatSettersAndSkyMarks) {
  Region* hall = map_region("hall", 0, 10);
  ASSERT_TRUE(parse(std::string(kBasics) +
                    "TEXTURE anim { CYCLES 2; BMAPS b3, b4; DELAY 7, 8; } TEXTURE once { BMAPS b1; FLAGS ONESHOT; }"
                    "TEXTURE hum_loop { BMAPS b2; FLAGS SLOOP; }"));
  // TIME_FAC is left at its default here, so the floor's countdown is 7 × U, from DELAY 7 of cycle
  // 1.
  set_floor_texture(*model, *hall, tex("anim"));
  EXPECT_EQ(hall->floor_tex, tex("anim"));
  EXPECT_EQ(hall->floor.cycle, U);
  EXPECT_EQ(hall->floor.countdown, 7 * U);
  EXPECT_EQ(hall->floor.image, bmap("b3"));
  EXPECT_TRUE(hall->flags & kRegPlayF);
  // The setter keeps a running cycle for the same texture and shows that cycle's entry: cycle 2
  // picks b4.
  hall->floor.cycle = 2 * U;
  set_floor_texture(*model, *hall, tex("anim"));
  EXPECT_EQ(hall->floor.image, bmap("b4"));  // the entry of its cycle
  // 'sky' comes from kBasics. It marks the ceiling as sky and sets the ceiling's playing bit; a
  // non-sky texture clears the mark again.
  set_ceiling_texture(*model, *hall, tex("sky"));
  EXPECT_TRUE(hall->flags & kRegCeilSky);
  EXPECT_TRUE(hall->flags & kRegPlayC);
  hall->flags &= ~kRegPlayC;
  set_ceiling_texture(*model, *hall, tex("once"));
  EXPECT_FALSE(hall->flags & kRegCeilSky);
  EXPECT_FALSE(hall->flags & kRegPlayC);  // ONESHOT leaves the playing bit as it was
  set_floor_texture(*model, *hall, tex("hum_loop"));
  hall->floor.looping_sound = true;
  // Replacing the floor texture clears a looping sound flag that was set.
  set_floor_texture(*model, *hall, tex("t1"));
  EXPECT_FALSE(hall->floor.looping_sound);
}

// --- PALETTE ----------------------------------------------------------------------------------------------

TEST_F(TextureDefs, PaletteBlock) {
  ASSERT_TRUE(
      parse("PALETTE p { PALFILE <PAL.PCX>; RANGE 2, 10; RANGE 240, 16; CYCLE 2.5; FLAGS HARD, BLUR, AUTORANGE; }"
            "PALETTE q { RANGE 16, 32; }"));
  const Palette& p = *get<Palette>("p", Kind::palette);
  // Entry 100's first and third channels come from PAL.PCX as the fixture's pictures supply it.
  // Without PALFILE, q's colours stay 0.
  EXPECT_EQ(p.colors[3 * 100], 25);
  EXPECT_EQ(p.colors[3 * 100 + 2], 2);
  ASSERT_EQ(p.ranges.size(), 2u);
  // RANGE 240, 16 ends exactly at 256 and is accepted; 250, 7 reaches 257 and is an error.
  EXPECT_EQ(p.ranges[1].start, 240);
  EXPECT_EQ(p.ranges[1].length, 16);
  // CYCLE 2.5 is kept as a raw fixed value, 2560.
  EXPECT_EQ(p.cycle, 2560);
  EXPECT_EQ(p.flags, kPalHard | kPalBlur | kPalAutorange);
  const Palette& q = *get<Palette>("q", Kind::palette);
  EXPECT_EQ(q.colors[300], 0);
  EXPECT_EQ(q.flags, 0u);
}

TEST_F(TextureDefs, PaletteAnimationStepsByCycle) {
  ASSERT_TRUE(parse("PALETTE base { } PALETTE c3 { CYCLE 3; } PALETTE c1 { CYCLE 1; } PALETTE c2 { CYCLE 2.5; }"));
  // Only palettes with a CYCLE are listed, in rising order of CYCLE (1, 2.5, 3) rather than
  // definition order; 'base' is left out.
  const std::vector<Palette*> steps = palette_animation(*model);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0]->name, "c1");
  EXPECT_EQ(steps[1]->name, "c2");
  EXPECT_EQ(steps[2]->name, "c3");
}

TEST_F(TextureDefs, PaletteOf23Ranges) {
  std::string text = "PALETTE p {";
  // The starts run 2, 12, …, 222 with length 10; each range stays below 256.
  for (int i = 0; i < 23; ++i) text += " RANGE " + std::to_string(2 + i * 10) + ", 10;";
  ASSERT_TRUE(parse(text + " }"));
  EXPECT_EQ(get<Palette>("p", Kind::palette)->ranges.size(), 23u);
  std::string more = "PALETTE q {";
  // The 24th range, 232 to 242, still fits in 256, so the single error comes from the count of
  // ranges alone.
  for (int i = 0; i < 24; ++i) more += " RANGE " + std::to_string(2 + i * 10) + ", 10;";
  EXPECT_EQ(errors(more + " }"), 1);
}

// --- Errors -----------------------------------------------------------------------------------------------

struct BadTexture {
  const char* name;
  const char* text;
};

class TextureErrors : public DefsFixture, public ::testing::WithParamInterface<BadTexture> {};

TEST_P(TextureErrors, OneErrorAndTheParseStops) {
  // The setup defines the FLIC, MODEL and SOUND that some cases refer to and makes NOPAL.PCX
  // unreadable. Each case then fails only for its own reason.
  pictures.set_missing("NOPAL.PCX");
  files.add("ship.mdl", testing::make_mdl({}));
  ASSERT_TRUE(parse(std::string(kBasics) + "FLIC intro, <intro.flc>; MODEL ship, <ship.mdl>; SOUND hum, <hum.wav>;"));
  EXPECT_EQ(errors(std::string(GetParam().text) + " SKILL after { VAL 1; }"), 1);
  // 'after' follows the bad block, so its absence shows that the first error ended the parse.
  EXPECT_EQ(model->lookup("after", Kind::skill), nullptr) << "the parse went on";
}

// Each case pairs with an accepted form elsewhere in this file: exactly SIDES × CYCLES bitmaps,
// one DELAY per cycle, OFFSET values of one or one per frame, RANGE starting at 2 or more with
// length over 1 and end ≤ 256. t1 and p are defined earlier in the same text.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextureErrors,
    ::testing::Values(BadTexture{"five_of_six_frames", "TEXTURE x { SIDES 2; CYCLES 3; BMAPS b1, b2, b3, b4, b5; }"},
                      BadTexture{"seven_of_six_frames",
                                 "TEXTURE x { SIDES 2; CYCLES 3; BMAPS b1, b2, b3, b4, b5, b6, b1; }"},
                      BadTexture{"delay_before_bmaps", "TEXTURE x { DELAY 2; BMAPS b1; }"},
                      BadTexture{"delay_zero", "TEXTURE x { BMAPS b1; DELAY 0; }"},
                      BadTexture{"delay_negative", "TEXTURE x { BMAPS b1; DELAY -2; }"},
                      BadTexture{"delay_missing_cycle", "TEXTURE x { CYCLES 2; BMAPS b1, b2; DELAY 2; }"},
                      BadTexture{"sides_after_bmaps", "TEXTURE x { BMAPS b1; SIDES 1; }"},
                      BadTexture{"cycles_1024", "TEXTURE x { CYCLES 1024; }"},
                      BadTexture{"bmaps_twice", "TEXTURE x { BMAPS b1; BMAPS b2; }"},
                      BadTexture{"only_flags_sky", "TEXTURE x { FLAGS SKY; }"},
                      BadTexture{"bmaps_after_title", "TEXTURE x { TITLE \"t\"; BMAPS b1; }"},
                      BadTexture{"title_after_bmaps", "TEXTURE x { BMAPS b1; TITLE \"t\"; }"},
                      BadTexture{"flic_after_bmaps", "TEXTURE x { BMAPS b1; FLIC intro; }"},
                      BadTexture{"model_after_title", "TEXTURE x { TITLE \"t\"; MODEL ship; }"},
                      BadTexture{"text_without_font", "TEXTURE x { TITLE \"t\"; }"},
                      BadTexture{"offset_before_bmaps", "TEXTURE x { OFFSET_X 1; BMAPS b1; }"},
                      BadTexture{"two_offsets_for_six",
                                 "TEXTURE x { SIDES 2; CYCLES 3; BMAPS b1, b2, b3, b4, b5, b6; OFFSET_X 1, 2; }"},
                      BadTexture{"scale_xy_one_number", "TEXTURE x { BMAPS b1; SCALE_XY 2; }"},
                      BadTexture{"negative_random", "TEXTURE x { BMAPS b1; RANDOM -1; }"},
                      BadTexture{"scycle_past_cycles", "TEXTURE x { CYCLES 3; BMAPS b1, b2, b3; SCYCLE 4; }"},
                      BadTexture{"unknown_flag", "TEXTURE x { BMAPS b1; FLAGS SPARKLE; }"},
                      BadTexture{"unknown_property", "TEXTURE x { BMAPS b1; GLOW 1; }"},
                      BadTexture{"bmap_of_wrong_kind", "TEXTURE x { BMAPS t1; }"},
                      BadTexture{"redefined", "TEXTURE t1 { BMAPS b1; }"},
                      BadTexture{"palette_range_start_1", "PALETTE p { RANGE 1, 10; }"},
                      BadTexture{"palette_range_past_256", "PALETTE p { RANGE 250, 7; }"},
                      BadTexture{"palette_range_length_1", "PALETTE p { RANGE 20, 1; }"},
                      BadTexture{"palette_unreadable_file", "PALETTE p { PALFILE <NOPAL.PCX>; }"},
                      BadTexture{"palette_unknown_flag", "PALETTE p { FLAGS SOFT; }"},
                      BadTexture{"palette_redefined", "PALETTE p { } PALETTE p { }"}),
    [](const ::testing::TestParamInfo<BadTexture>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbek::script
