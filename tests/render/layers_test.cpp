// The screen layers: digit displays, strings with their flags and clipping, panel redraws and
// transparency, overlays, the mouse on buttons and sliders, the layer order, and the map mode.
#include "render/layers.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "flic/flic_writer.h"
#include "render/map_mode.h"
#include "resources/flic.h"
#include "script/engine_vars.h"
#include "script/world_records.h"

namespace orbek::render {
namespace {

// A picture of one colour (column-stored like every bitmap).
script::Picture solid(int w, int h, std::uint8_t colour) {
  script::Picture p;
  p.width = w;
  p.height = h;
  p.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), colour);
  return p;
}

// A font of 4 x 4 cells whose glyphs are solid squares of their code's colour, for the given codes.
std::unique_ptr<script::Font> square_font(std::initializer_list<int> codes, int cells = 128) {
  auto f = std::make_unique<script::Font>();
  f->cell_width = 4;
  f->cell_height = 4;
  f->cells = cells;
  f->loaded = true;
  for (int c : codes) f->glyphs[static_cast<std::size_t>(c)] = solid(4, 4, static_cast<std::uint8_t>(c));
  return f;
}

std::unique_ptr<script::Bmap> bmap(script::Picture pic) {
  auto b = std::make_unique<script::Bmap>();
  b->picture = std::move(pic);
  b->loaded = true;
  return b;
}

struct Screen {
  Plane plane;
  script::DefaultVariables vars;
  LayerInputs in;
  LayerState state;
  Screen(int w = 64, int h = 48) {
    EXPECT_EQ(allocate_plane(plane, w, h), Result::nothing);
    in.plane = &plane;
    in.vars = &vars.slots();
    in.view = {0, 0, w, h};
  }
  std::uint8_t at(int x, int y) const { return plane.row(y)[x]; }
  // A frame's two layer steps, their mouse reports stored as the frame loop stores them.
  core::MouseReport panels(const MouseButtons& mouse, LayerActions& actions) {
    const core::MouseReport report = update_panels(state, in, mouse, actions);
    core::store_mouse_report(*in.vars, report);
    return report;
  }
  core::MouseReport layers() {
    const core::MouseReport report = draw_layers(state, in);
    core::store_mouse_report(*in.vars, report);
    return report;
  }
  void clear() { std::fill(plane.data(), plane.data() + plane.pitch * plane.height, std::uint8_t{0}); }
};

TEST(DigitsText, RoundsPadsAndPicksItsBase) {
  struct Case {
    double value;
    double factor;
    int length;
    int cells;
    const char* text;
  };
  const Case cases[] = {
      {12.7, 1, 2, 128, "13"}, {5, 1, 4, 128, "   5"},  {-42, 1, 4, 128, " -42"},  {-42, 1, 4, 11, "  42"},
      {5, 1, 4, 3, " 101"},    {2.5, 2, 3, 128, "  5"}, {12345, 1, 3, 128, "345"}, {0, 1, 1, 11, "0"},
  };
  for (const Case& c : cases) {
    const auto v = static_cast<Fixed>(c.value * 1024), f = static_cast<Fixed>(c.factor * 1024);
    EXPECT_EQ(digits_text(v, f, c.length, c.cells), c.text) << c.value << " x " << c.factor;
  }
}

TEST(DrawString, CentredLinesStartHalfTheirWidthLeft) {
  Screen s;
  auto font = square_font({'a', 'b'});
  StringStyle style;
  style.flags = script::kTextCenterX;
  draw_string(s.plane, *font, "a\nbb", 20, 10, style, {0, 0, 64, 48});
  // Line 1 (one character) starts half a cell left of x, line 2 (two) one cell left.
  EXPECT_EQ(s.at(18, 10), 'a');
  EXPECT_EQ(s.at(17, 10), 0);
  EXPECT_EQ(s.at(16, 14), 'b');
  EXPECT_EQ(s.at(23, 14), 'b');
  EXPECT_EQ(s.at(15, 14), 0);
}

TEST(DrawString, CondensedAndNarrowTightenTheAdvance) {
  Screen s;
  auto font = square_font({'a', 'b'});
  StringStyle style;
  style.flags = script::kTextCondensed | script::kTextNarrow;
  draw_string(s.plane, *font, "ab", 0, 0, style, {0, 0, 64, 48});
  EXPECT_EQ(s.at(0, 0), 'a');
  EXPECT_EQ(s.at(1, 0), 'b');  // advance 4 - 1 - 2
}

TEST(DrawString, AGlyphPartlyOutsideTheClipIsNotDrawn) {
  Screen s;
  auto font = square_font({'a'});
  draw_string(s.plane, *font, "aaa", 58, 0, StringStyle{}, {0, 0, 64, 48});
  EXPECT_EQ(s.at(58, 0), 'a');
  EXPECT_EQ(s.at(62, 0), 0);  // the second cell would reach column 65
  s.clear();
  draw_string(s.plane, *font, "a", 10, -2, StringStyle{}, {0, 0, 64, 48});
  EXPECT_EQ(s.at(10, 1), 0);
}

TEST(DrawString, SkippedAndLimitedRowsCutTheText) {
  Screen s;
  auto font = square_font({'a', 'b', 'c'});
  StringStyle style;
  style.skip_rows = 4;  // the first line scrolls out
  style.max_rows = 4;   // one line shows
  draw_string(s.plane, *font, "a\nb\nc", 0, 0, style, {0, 0, 64, 48});
  EXPECT_EQ(s.at(0, 0), 'b');
  EXPECT_EQ(s.at(0, 4), 0);
}

// A TEXT draws every slot from a new line, skipping empty ones, and a TEXT bound to a DATAVIEW draws
// the column INDEX of the selected entries; OFFSET_Y and SIZE_Y cut the whole list.
TEST(Text, DrawsEverySlotOrTheBoundColumnOfTheSelectedEntries) {
  auto font = square_font({'a', 'b', 'c', 'd', 'x'});
  script::String a, bc, d, x1, x2;
  a.text = "a";
  bc.text = "b\nc";
  d.text = "d";
  script::TextRecord t;
  t.font = font.get();
  t.strings = {&a, nullptr, &bc, &d};
  t.shown = &a;
  EXPECT_EQ(text_lines(t), "a\nb\nc\nd");

  Screen s;
  t.offset_y = to_fixed(4);
  t.size_y = to_fixed(8);
  draw_text(s.in, t);
  EXPECT_EQ(s.at(0, 0), 'b');  // "a" scrolled out; two lines of 4 rows show
  EXPECT_EQ(s.at(0, 4), 'c');
  EXPECT_EQ(s.at(0, 8), 0);

  // Bound: entries 1 and 3 are selected; column 2 holds their names.
  script::Database db;
  db.columns.resize(2);
  db.rows.resize(3);
  x1.text = "x";
  x2.text = "d";
  db.rows[0].objects = {nullptr, &x1};
  db.rows[1].objects = {nullptr, &a};
  db.rows[2].objects = {nullptr, &x2};
  script::Dataview view;
  view.database = &db;
  view.marks = {0, 1, 0};
  script::TextRecord bound;
  bound.font = font.get();
  bound.dataview = &view;
  bound.index = to_fixed(2);
  EXPECT_EQ(text_lines(bound), "x\nd");
  bound.index = to_fixed(1);
  EXPECT_EQ(text_lines(bound), "");  // the first column holds no STRINGs
}

// A panel 16 x 8 of colour 9 with a zero pixel column at x 0, and one DIGITS element.
struct DigitsPanel {
  std::unique_ptr<script::Font> font = square_font({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ' '});
  std::unique_ptr<script::Bmap> map;
  script::Skill skill;
  script::PanelRecord panel;
  DigitsPanel() {
    script::Picture pic = solid(16, 8, 9);
    std::fill(pic.pixels.begin(), pic.pixels.begin() + 8, std::uint8_t{0});
    map = bmap(std::move(pic));
    panel.pan_map = map.get();
    panel.flags = script::kLayerVisible;
    panel.pos_x = to_fixed(4);
    panel.pos_y = to_fixed(4);
    script::DigitsElement d;
    d.x = 4;
    d.length = 2;
    d.font = font.get();
    d.variable = &skill.value;
    panel.digits.push_back(d);
  }
};

TEST(Panel, AChangedDigitsValueIsDrawnInTheNextTwoFrames) {
  Screen s;
  DigitsPanel p;
  p.skill.value = to_fixed(7);
  auto frame = [&] {
    s.clear();
    draw_panel(s.state, s.in, p.panel);
    return s.at(12, 4);  // the second digit's cell
  };
  EXPECT_EQ(frame(), '7');  // first shown: full redraw
  EXPECT_EQ(frame(), '7');  // the redraw's second frame
  EXPECT_EQ(frame(), 0);    // unchanged: not drawn again
  p.skill.value = to_fixed(8);
  EXPECT_EQ(frame(), '8');
  EXPECT_EQ(frame(), '8');
  EXPECT_EQ(frame(), 0);
  p.panel.flags |= script::kPanelRefresh;  // REFRESH draws everything every frame
  EXPECT_EQ(frame(), '8');
  EXPECT_EQ(frame(), '8');
}

// A PICTURE shows the side its variable chooses and steps through that side's cycles by their delays;
// a text texture shows its drawn text.
TEST(Panel, PicturesShowTheirSideAndAnimateItsCycles) {
  Screen s;
  std::vector<std::unique_ptr<script::Bmap>> frames;
  script::Texture t;
  t.sides = 2;
  t.cycles = 2;
  for (int i = 0; i < 4; ++i) {  // every cycle of side 1, then those of side 2: colours 1 .. 4
    frames.push_back(bmap(solid(2, 2, static_cast<std::uint8_t>(i + 1))));
    t.frames.push_back({frames.back().get(), 2});  // 2 frames a cycle
  }
  script::Skill side;
  side.value = to_fixed(2);
  script::PanelRecord panel;
  panel.flags = script::kLayerVisible | script::kPanelRefresh;
  script::PictureElement e;
  e.texture = &t;
  e.variable = &side.value;
  panel.pictures.push_back(e);
  std::vector<int> shown;
  for (int frame = 0; frame < 6; ++frame) {
    s.clear();
    draw_panel(s.state, s.in, panel);
    shown.push_back(s.at(0, 0));
  }
  EXPECT_EQ(shown, (std::vector<int>{4, 4, 3, 3, 4, 4}));

  script::Texture text;
  text.flags = script::kTexText;
  text.frames.resize(1);
  text.text_picture = solid(3, 3, 9);
  panel.pictures[0].texture = &text;
  s.clear();
  draw_panel(s.state, s.in, panel);
  EXPECT_EQ(s.at(2, 2), 9);
}

// A PICTURE whose texture is a FLIC shows the FLIC's picture, its cycles stepping the FLIC through
// its frames by the texture's one DELAY and starting it again after the last.
TEST(Panel, AFlicPictureShowsTheFlicsFrameOfItsCycle) {
  Screen s;
  tools::FlicWriter writer(tools::FlicFormat::flc, 2, 2, 40);
  for (std::uint8_t colour : {5, 6, 7}) writer.add_frame(tools::FlicPixels(4, colour), tools::FlicColours{});
  script::Flic flic;
  ASSERT_EQ(resources::open_flic_animation(writer.finish(), flic.animation), resources::FlicFault::none);
  flic.picture.picture = solid(2, 2, 0);
  script::Texture t;
  t.flags = script::kTexFlic;
  t.flic = &flic;
  t.cycles = 3;
  t.frames.push_back({&flic.picture, 2});  // 2 frames a cycle
  script::PanelRecord panel;
  panel.flags = script::kLayerVisible;
  script::PictureElement e;
  e.texture = &t;
  panel.pictures.push_back(e);
  std::vector<int> shown;
  for (int frame = 0; frame < 8; ++frame) {
    s.clear();
    draw_panel(s.state, s.in, panel);
    shown.push_back(s.at(1, 1));
  }
  // Cycle 2 first (FLIC frame 1), each cycle two frames long; cycle 1 starts the FLIC again.
  EXPECT_EQ(shown, (std::vector<int>{6, 6, 7, 7, 5, 5, 6, 6}));
}

TEST(Panel, ColourZeroOfThePanelPictureIsDrawnUnlessTransparent) {
  Screen s;
  DigitsPanel p;
  std::fill(s.plane.data(), s.plane.data() + 64 * 48, std::uint8_t{77});
  draw_panel(s.state, s.in, p.panel);
  EXPECT_EQ(s.at(4, 4), 0);
  EXPECT_EQ(s.at(5, 4), 9);
  std::fill(s.plane.data(), s.plane.data() + 64 * 48, std::uint8_t{77});
  p.panel.flags |= script::kPanelTransparent | script::kPanelRefresh;
  draw_panel(s.state, s.in, p.panel);
  EXPECT_EQ(s.at(4, 4), 77);
  // RELPOS: relative to the view's corner, and colour 0 skipped as well.
  std::fill(s.plane.data(), s.plane.data() + 64 * 48, std::uint8_t{77});
  p.panel.flags = script::kLayerVisible | script::kPanelRelpos;
  s.in.view = {10, 20, 64, 48};
  draw_panel(s.state, s.in, p.panel);
  EXPECT_EQ(s.at(14, 24), 77);
  EXPECT_EQ(s.at(15, 24), 9);
}

TEST(Panel, BarsScrollTheirStripAndWindowsFollowTheirVariables) {
  Screen s;
  // A strip 20 wide: column i has colour 100 + i.
  script::Picture strip = solid(20, 2, 0);
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 2; ++y) strip.pixels[static_cast<std::size_t>(x * 2 + y)] = static_cast<std::uint8_t>(100 + x);
  auto b = bmap(strip);
  script::Skill v;
  v.value = to_fixed(13);
  script::PanelRecord panel;
  panel.flags = script::kLayerVisible;
  script::BarElement bar;
  bar.length = 8;
  bar.bmap = b.get();
  bar.variable = &v.value;
  panel.bars.push_back(bar);
  script::WindowElement win;
  win.y = 10;
  win.w = 4;
  win.h = 2;
  win.bmap = b.get();
  win.variable_x = &v.value;
  panel.windows.push_back(win);
  draw_panel(s.state, s.in, panel);
  EXPECT_EQ(s.at(0, 0), 100 + 13 % 12);  // wraps modulo strip length - window length
  EXPECT_EQ(s.at(7, 0), 100 + 1 + 7);
  EXPECT_EQ(s.at(8, 0), 0);
  EXPECT_EQ(s.at(0, 10), 100 + 13);  // x within 0 .. 20 - 4 - 1
}

TEST(Overlay, DrawsItsSideWithColourZeroInsideTheFrame) {
  Screen s;
  script::Ovly side1, side2;
  side1.mask = solid(8, 8, 0);
  side2.mask = solid(8, 8, 5);
  script::OverlayRecord o;
  o.sides = to_fixed(2);
  o.side = to_fixed(2);
  o.frames = {{&side1, 0}, {&side2, 0}};
  o.pos_x = to_fixed(60);  // pushed back inside: 64 - 8
  o.pos_y = to_fixed(2);
  s.in.view = {0, 10, 64, 38};
  std::fill(s.plane.data(), s.plane.data() + 64 * 48, std::uint8_t{77});
  draw_overlay(s.in, o);
  EXPECT_EQ(s.at(56, 12), 5);  // view-relative: y 2 + 10
  EXPECT_EQ(s.at(55, 12), 77);
  o.side = kFixedOne;
  o.flags = script::kOverlayAbspos;
  o.pos_x = to_fixed(-5);
  draw_overlay(s.in, o);
  EXPECT_EQ(s.at(0, 2), 0);  // colour 0 is drawn
}

struct Recorder : LayerActions {
  std::vector<script::Action*> started;
  void start(script::Action* a) override { started.push_back(a); }
};

TEST(Mouse, AButtonRunsItsActionsAndShowsItsPressedPicture) {
  Screen s;
  s.vars[var::MOUSE_MODE] = kFixedOne;
  auto normal = bmap(solid(6, 6, 20));
  auto pressed = bmap(solid(6, 6, 21));
  auto map = bmap(solid(30, 20, 9));
  script::Action press, release, klick;
  script::PanelRecord panel;
  panel.flags = script::kLayerVisible | script::kPanelRefresh;
  panel.pan_map = map.get();
  panel.if_klick = &klick;
  script::ButtonElement b;
  b.x = 10;
  b.y = 4;
  b.normal = normal.get();
  b.pressed = pressed.get();
  b.press = &press;
  b.release = &release;
  panel.buttons.push_back(b);
  std::vector<script::ScreenElement*> layers{&panel};
  s.in.layers = layers;
  Recorder r;
  s.vars[var::MOUSE_X] = to_fixed(12);
  s.vars[var::MOUSE_Y] = to_fixed(6);
  s.panels({true, false}, r);
  s.layers();
  ASSERT_EQ(r.started.size(), 1u);
  EXPECT_EQ(r.started[0], &press);
  EXPECT_EQ(s.state.target.panel, &panel);
  EXPECT_EQ(s.at(10, 4), 21);
  s.panels({true, true}, r);  // held
  s.layers();
  EXPECT_EQ(s.at(10, 4), 21);
  s.panels({false, true}, r);
  EXPECT_EQ(r.started.back(), &release);
  s.panels({false, false}, r);
  s.layers();
  EXPECT_EQ(s.at(10, 4), 20);
  // A click on the panel beside its elements runs IF_KLICK.
  s.vars[var::MOUSE_X] = to_fixed(25);
  s.panels({true, false}, r);
  EXPECT_EQ(r.started.back(), &klick);
  // Off the panel the mouse points at the world: no panel, and the report gives the angle it points at.
  s.vars[var::MOUSE_X] = to_fixed(50);
  s.vars[var::MOUSE_Y] = to_fixed(40);
  const core::MouseReport off = s.panels({false, false}, r);
  EXPECT_EQ(s.state.target.panel, nullptr);
  ASSERT_TRUE(off.angle.has_value());
  EXPECT_NE(*off.angle, 0);
  EXPECT_EQ(s.vars[var::MOUSE_ANGLE], *off.angle);
}

// The layers keep the mouse on the frame with room for the pointer, tell the angle it points at and the
// touch bits, and leave the engine variables to whoever stores their reports.
TEST(Mouse, TheLayersReportWhereTheMouseIsKeptAndWriteNoVariable) {
  Screen s;  // 64 x 48
  s.vars[var::MOUSE_MODE] = kFixedOne;
  script::OverlayRecord pointer;
  pointer.width = 8;
  pointer.height = 6;
  s.in.pointer = &pointer;
  s.vars[var::MOUSE_X] = to_fixed(100);
  s.vars[var::MOUSE_Y] = to_fixed(-5);
  s.vars[var::TOUCH_STATE] = 0x111;
  const Fixed angle_before = s.vars[var::MOUSE_ANGLE];
  LayerActions none;
  const core::MouseReport panels = update_panels(s.state, s.in, {false, false}, none);
  ASSERT_TRUE(panels.position.has_value());
  EXPECT_EQ(panels.position->x, 64 - 1 - 8);
  EXPECT_EQ(panels.position->y, 0);
  EXPECT_TRUE(panels.angle.has_value());
  EXPECT_FALSE(panels.touch_state.has_value());
  const core::MouseReport layers = draw_layers(s.state, s.in);
  EXPECT_FALSE(layers.position.has_value());
  ASSERT_TRUE(layers.touch_state.has_value());
  EXPECT_EQ(*layers.touch_state, 0x001);  // nothing touched: the touch bits are cleared, the rest kept
  EXPECT_EQ(s.vars[var::MOUSE_X], to_fixed(100));
  EXPECT_EQ(s.vars[var::MOUSE_Y], to_fixed(-5));
  EXPECT_EQ(s.vars[var::MOUSE_ANGLE], angle_before);
  EXPECT_EQ(s.vars[var::TOUCH_STATE], 0x111);
  // Stored, they are what the scripts read.
  core::store_mouse_report(*s.in.vars, panels);
  core::store_mouse_report(*s.in.vars, layers);
  EXPECT_EQ(s.vars[var::MOUSE_X], to_fixed(55));
  EXPECT_EQ(s.vars[var::MOUSE_Y], 0);
  EXPECT_EQ(s.vars[var::MOUSE_ANGLE], *panels.angle);
  EXPECT_EQ(s.vars[var::TOUCH_STATE], 0x001);
  // With the mouse off nothing is reported.
  s.vars[var::MOUSE_MODE] = 0;
  const core::MouseReport off = update_panels(s.state, s.in, {false, false}, none);
  EXPECT_FALSE(off.position || off.angle || off.touch_state);
  EXPECT_FALSE(draw_layers(s.state, s.in).touch_state.has_value());
}

// What the mouse touches in the world: a change releases the old texture and touches the new one, each
// action with MY the object touched; the same touch again starts nothing.
TEST(Mouse, AChangeOfTheTouchedTextureReleasesTheOldAndTouchesTheNew) {
  struct Runs : LayerActions {
    std::vector<std::pair<script::Action*, script::MapObject*>> runs;
    void start_with(script::Action* a, script::MapObject* my) override { runs.push_back({a, my}); }
  } r;
  script::Action touch_a, release_a, touch_b;
  script::Texture a, b;
  a.if_touch = &touch_a;
  a.if_release = &release_a;
  b.if_touch = &touch_b;
  script::MapObject thing(script::Kind::thing);
  LayerState state;
  follow_touch(state, &thing, &a, r);
  follow_touch(state, &thing, &a, r);
  follow_touch(state, nullptr, &b, r);  // a floor: no object
  follow_touch(state, nullptr, nullptr, r);
  using Run = std::pair<script::Action*, script::MapObject*>;
  const std::vector<Run> expected{{&touch_a, &thing}, {&release_a, &thing}, {&touch_b, nullptr}, {nullptr, nullptr}};
  EXPECT_EQ(r.runs, expected);
  EXPECT_EQ(state.touched_texture, nullptr);
}

TEST(Mouse, DraggingASliderSetsItsSkillWithinItsLimits) {
  Screen s;
  s.vars[var::MOUSE_MODE] = kFixedOne;
  auto knob = bmap(solid(4, 4, 30));
  auto map = bmap(solid(40, 8, 9));
  script::Skill skill;
  skill.min = 0;
  skill.max = to_fixed(100);
  script::PanelRecord panel;
  panel.flags = script::kLayerVisible;
  panel.pan_map = map.get();
  script::SliderElement sl;
  sl.length = 24;  // room 20 for a 4-pixel knob
  sl.knob = knob.get();
  sl.skill = &skill;
  panel.sliders.push_back(sl);
  std::vector<script::ScreenElement*> layers{&panel};
  s.in.layers = layers;
  Recorder r;
  s.vars[var::MOUSE_X] = to_fixed(2);
  s.vars[var::MOUSE_Y] = to_fixed(1);
  s.panels({true, false}, r);
  s.vars[var::MOUSE_X] = to_fixed(12);  // knob centre at 12: position 10 of 20
  s.panels({true, true}, r);
  EXPECT_EQ(skill.value, to_fixed(50));
  s.vars[var::MOUSE_X] = to_fixed(39);  // past the end: limited to MAX
  s.panels({true, true}, r);
  EXPECT_EQ(skill.value, to_fixed(100));
  s.layers();
  EXPECT_EQ(s.at(20, 0), 30);  // the knob at the far end
}

TEST(Layers, DrawInLayerOrderWithTheMapAtMapLayer) {
  Screen s;
  script::Ovly a, b;
  a.mask = solid(8, 8, 1);
  b.mask = solid(8, 8, 2);
  script::OverlayRecord low, high;
  low.frames = {{&a, 0}};
  high.frames = {{&b, 0}};
  low.flags = high.flags = script::kLayerVisible;
  low.layer = to_fixed(1);
  high.layer = to_fixed(2);
  high.pos_x = to_fixed(4);
  std::vector<script::ScreenElement*> layers{&low, &high};
  s.in.layers = layers;
  s.layers();
  EXPECT_EQ(s.at(2, 2), 1);
  EXPECT_EQ(s.at(5, 2), 2);  // the higher LAYER covers the lower
  EXPECT_TRUE(low.shown);
  low.flags = 0;
  s.clear();
  s.layers();
  EXPECT_FALSE(low.shown);
  EXPECT_EQ(s.at(2, 2), 0);
}

// ---------------------------------------------------------------------------------------------------
// The map mode

struct MapFixture {
  Screen s{64, 48};
  script::Vertex v1, v2, v3;
  script::Region open, closed;
  script::MapObject wall{script::Kind::wall};
  script::MapObject thing{script::Kind::thing};
  MapFixture() {
    // The map spans 0..32 by 0..32; MAP_SCALE 1 fits it to the frame: 2 pixels a unit in x, 1.5 in y.
    s.vars[var::MAP_MINX] = 0;
    s.vars[var::MAP_MINY] = 0;
    s.vars[var::MAP_MAXX] = to_fixed(32);
    s.vars[var::MAP_MAXY] = to_fixed(32);
    s.vars[var::MAP_SCALE] = kFixedOne;
    s.vars[var::MAP_EDGE_X2] = to_fixed(62);
    s.vars[var::MAP_EDGE_Y2] = to_fixed(46);
    s.vars[var::PLAYER_X] = to_fixed(16);
    s.vars[var::PLAYER_Y] = to_fixed(16);
    s.vars[var::MAP_MODE] = kFixedOne;
    v1.x = to_fixed(8);
    v1.y = to_fixed(24);
    v2.x = to_fixed(24);
    v2.y = to_fixed(24);
    v3.x = to_fixed(16);
    v3.y = to_fixed(8);
    open.ceil_hgt = to_fixed(4);
    wall.vertex1 = &v1;
    wall.vertex2 = &v2;
    wall.region1 = wall.region2 = &open;
    wall.flags = script::kObjSeen;
    thing.vertex1 = thing.vertex2 = &v3;
    thing.flags = script::kObjThing | script::kObjSeen;
    wall.next = &thing;
    s.in.map.objects = &wall;
  }
};

TEST(MapMode, WallsAreLinesWhereTheWallsAre) {
  MapFixture f;
  EXPECT_GT(draw_map(f.s.plane, f.s.vars.slots(), f.s.in.map), 0);
  // The player (16, 16) at the middle of the edges (31, 23); y runs down.
  const int colour = fixed_int(f.s.vars[var::COLOR_WALLS]);
  EXPECT_EQ(f.s.at(15, 11), colour);  // (8, 24)
  EXPECT_EQ(f.s.at(31, 11), colour);
  EXPECT_EQ(f.s.at(31, 35), fixed_int(f.s.vars[var::COLOR_THINGS]));  // the thing at (16, 8)
  EXPECT_EQ(f.s.at(31, 23), fixed_int(f.s.vars[var::COLOR_PLAYER]));
  // A wall with a closed region on one side is a border.
  f.s.clear();
  f.wall.region2 = &f.closed;
  draw_map(f.s.plane, f.s.vars.slots(), f.s.in.map);
  EXPECT_EQ(f.s.at(31, 11), fixed_int(f.s.vars[var::COLOR_BORDER]));
}

TEST(MapMode, ModeZeroDrawsNothingAndBelowOneShowsOnlyWhatWasSeen) {
  MapFixture f;
  f.s.vars[var::MAP_MODE] = 0;
  EXPECT_EQ(draw_map(f.s.plane, f.s.vars.slots(), f.s.in.map), 0);
  EXPECT_EQ(f.s.at(31, 11), 0);
  f.s.vars[var::MAP_MODE] = 512;  // 0.5: what was seen
  f.wall.flags = 0;
  draw_map(f.s.plane, f.s.vars.slots(), f.s.in.map);
  EXPECT_EQ(f.s.at(31, 11), 0);
  f.wall.flags = script::kObjSeen;
  draw_map(f.s.plane, f.s.vars.slots(), f.s.in.map);
  EXPECT_NE(f.s.at(31, 11), 0);
  f.s.clear();
  f.s.vars[var::MAP_MODE] = 256;  // below 0.5: only what was on screen in the last frame
  draw_map(f.s.plane, f.s.vars.slots(), f.s.in.map);
  EXPECT_EQ(f.s.at(31, 11), 0);
  f.wall.flags |= script::kObjVisible;
  draw_map(f.s.plane, f.s.vars.slots(), f.s.in.map);
  EXPECT_NE(f.s.at(31, 11), 0);
  f.wall.map_color = 0;  // map colour 0: never on the map
  f.s.clear();
  draw_map(f.s.plane, f.s.vars.slots(), f.s.in.map);
  EXPECT_EQ(f.s.at(31, 11), 0);
}

TEST(MapMode, LinesAreClippedToTheEdges) {
  MapFixture f;
  f.s.vars[var::MAP_EDGE_X1] = to_fixed(20);
  f.s.vars[var::MAP_OFFSX] = to_fixed(10);  // keeps the middle where it was
  draw_map(f.s.plane, f.s.vars.slots(), f.s.in.map);
  EXPECT_EQ(f.s.at(15, 11), 0);
  EXPECT_NE(f.s.at(20, 11), 0);
}

TEST(MapMode, RotationTurnsTheViewDirectionUp) {
  MapFixture f;
  f.s.vars[var::MAP_ROT] = kFixedOne;
  f.s.vars[var::PLAYER_ANGLE] = 0;  // looking east: the thing due south of the player lies to his right
  f.thing.flags |= script::kObjVisible;
  f.wall.flags |= script::kObjVisible;
  draw_map(f.s.plane, f.s.vars.slots(), f.s.in.map);
  // (16, 8) is 8 units to the right of the player: x = 31 + 8 * 2.
  EXPECT_EQ(f.s.at(47, 23), fixed_int(f.s.vars[var::COLOR_THINGS]));
}

TEST(MapMode, ToMapUsesTheGfxRectangle) {
  MapFixture f;
  f.s.vars[var::GFX_X] = 0;
  f.s.vars[var::GFX_Y] = 0;
  f.s.vars[var::GFX_DX] = to_fixed(64);
  f.s.vars[var::GFX_DY] = to_fixed(48);
  Fixed x = to_fixed(16), y = to_fixed(16);  // the player: the middle of the clip edges
  to_map(f.s.vars.slots(), x, y);
  EXPECT_NEAR(x, to_fixed(31), 2);
  EXPECT_NEAR(y, to_fixed(23), 2);
}

}  // namespace
}  // namespace orbek::render
