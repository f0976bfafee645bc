// The PANEL, OVERLAY, TEXT and VIEW blocks: their defaults, every property, the layer order, and one
// error for each bad definition, which leaves the old record as it was.
#include "script/defs_fixture.h"
#include "script/layers.h"

namespace orbek::script {
namespace {

using testing::DefsFixture;

// Fixed form of one; a whole-number property such as POS_X 10 is expected back as 10 * U.
constexpr Fixed U = kFixedOne;

// Every case below refers to these names; SetUp parses them once and fresh parses them again on
// each new model, so a case's errors come only from its own block.
constexpr const char* kResources =
    "BMAP pan, <PAN.PCX>; BMAP knob, <KNOB.PCX>; BMAP strip, <STRIP.PCX>; FONT f, <FONT.PCX>, 8, 8;"
    "OVLY o1, <O1.PCX>; OVLY o2, <O2.PCX>; OVLY o3, <O3.PCX>; OVLY o4, <O4.PCX>;"
    "TEXTURE tex { BMAPS pan; } SKILL health { MIN 0; MAX 100; } STRING hello, \"hello\";"
    "ACTION go { SET health, 1; }";

class LayerDefs : public DefsFixture {
 protected:
  void SetUp() override {
    DefsFixture::SetUp();
    pictures.set_size("FONT.PCX", 128, 64);  // 16 x 8 cells of 8 x 8
    // An overlay built from o1 takes this size, checked as width 12 and size_y 10 * U in the
    // overlay test.
    pictures.set_size("O1.PCX", 12, 10);
    ASSERT_TRUE(parse(kResources));
  }
  // A fresh model with the resources and no error counted, for the next case of a table.
  void fresh(ParseOptions options = {}) {
    // make replaces the model and log.reset clears the count before the resources are parsed, so
    // errors() in a table loop counts only the case under test.
    make(std::move(options));
    log.reset();
    ASSERT_TRUE(parse(kResources));
  }
  // Each helper returns the record inside the named object by reference; tests compare its address
  // with the pointers other records and layer_list hold.
  PanelRecord& panel(const char* name) { return get<Panel>(name, Kind::panel)->record; }
  OverlayRecord& overlay(const char* name) { return get<Overlay>(name, Kind::overlay)->record; }
  TextRecord& text(const char* name) { return get<Text>(name, Kind::text)->record; }
  ViewRecord& view(const char* name) { return get<View>(name, Kind::view)->record; }
};

TEST_F(LayerDefs, APanelWithEveryElement) {
  ASSERT_TRUE(
      parse("OVERLAY ptr { OVLYS o1; }"
            "PANEL p { PAN_MAP pan; MASK knob; IF_KLICK go; POS_X 10; POS_Y 20; LAYER 3; MSPRITE ptr;"
            "  DIGITS 1, 2, 4, f, 2.5, health; HBAR 3, 4, 50, strip, 1, health; VBAR 5, 6, 20, strip, 0.5, PLAYER_X;"
            "  BUTTON 7, 8, knob, NULL, go, NULL; HSLIDER 9, 10, 40, knob, health; VSLIDER 1, 1, -30, knob, health;"
            "  MTEXT 11, 12, f, NULL, knob, \"menu\", go; MTEXT 1, 1, NULL, NULL, NULL, hello, NULL;"
            "  PICTURE 13, 14, tex, health; WINDOW 15, 16, 20, 10, pan, health, PLAYER_Y;"
            "  FLAGS REFRESH, TRANSPARENT, RELPOS, VISIBLE; }"));
  const PanelRecord& p = panel("p");
  EXPECT_EQ(p.pos_x, 10 * U);
  EXPECT_EQ(p.pos_y, 20 * U);
  EXPECT_EQ(p.layer, 3 * U);
  EXPECT_EQ(p.flags, kPanelRefresh | kPanelTransparent | kPanelRelpos | kLayerVisible);
  EXPECT_EQ(p.pan_map, get<Bmap>("pan", Kind::bmap));
  EXPECT_EQ(p.if_klick, get<Action>("go", Kind::action));
  EXPECT_EQ(p.msprite, &overlay("ptr"));
  ASSERT_EQ(p.digits.size(), 1u);
  EXPECT_EQ(p.digits[0].length, 4);
  // The DIGITS factor 2.5 is kept as Fixed, 2560, while the length 4 stays a plain integer.
  EXPECT_EQ(p.digits[0].factor, 2560);
  // A skill name binds to the address of that skill's value, and a predefined name like PLAYER_X
  // binds to its cell in model->variables.
  EXPECT_EQ(p.digits[0].variable, &get<Skill>("health", Kind::skill)->value);
  ASSERT_EQ(p.bars.size(), 2u);
  EXPECT_TRUE(p.bars[1].vertical);
  EXPECT_EQ(p.bars[1].variable, model->variables.cell(var::PLAYER_X));
  ASSERT_EQ(p.buttons.size(), 1u);
  EXPECT_EQ(p.buttons[0].pressed, nullptr);
  ASSERT_EQ(p.sliders.size(), 2u);
  EXPECT_EQ(p.sliders[1].length, -30);
  ASSERT_EQ(p.menu_texts.size(), 2u);
  ASSERT_NE(p.menu_texts[0].text, nullptr);
  // A quoted text in MTEXT makes a new String, while a name such as hello points at the existing
  // one.
  EXPECT_EQ(p.menu_texts[0].text->text, "menu");
  EXPECT_EQ(p.menu_texts[1].text, get<String>("hello", Kind::string));
  EXPECT_EQ(p.pictures.size(), 1u);
  ASSERT_EQ(p.windows.size(), 1u);
  EXPECT_EQ(p.windows[0].w, 20);
}

TEST_F(LayerDefs, BadPanelPropertiesAreErrors) {
  // Each case has one bad item: a DIGITS length past the limit, a flag that belongs to overlays,
  // an undeclared map and a slider bound to a STRING.
  const char* cases[] = {
      "PANEL p { DIGITS 1, 2, 40, f, 1, health; }",  // more than 32 characters
      "PANEL p { FLAGS ABSPOS; }", "PANEL p { PAN_MAP nothing; }",
      "PANEL p { HSLIDER 1, 2, 3, knob, hello; }",  // not a SKILL
  };
  for (const char* c : cases) {
    // Each case runs on a fresh model, so it must raise exactly one error.
    fresh();
    EXPECT_EQ(errors(c), 1) << c;
  }
}

TEST_F(LayerDefs, AFailedBlockKeepsTheOldRecord) {
  ParseOptions v308;  // 3.08 games declare panels again
  v308.v308 = true;
  fresh(v308);
  ASSERT_TRUE(parse("PANEL p { POS_X 5; FLAGS VISIBLE; }"));
  // POS_X 7 is read before the bad DIGITS, yet the panel keeps POS_X 5 and its VISIBLE flag, so a
  // failed block changes nothing.
  EXPECT_EQ(errors("PANEL p { POS_X 7; DIGITS 1, 2, 40, f, 1, health; }"), 1);
  EXPECT_EQ(panel("p").pos_x, 5 * U);
  EXPECT_TRUE(panel("p").visible());
}

TEST_F(LayerDefs, AnOverlayAndItsErrors) {
  // SIDES 2 and CYCLES 2 call for four OVLYS, and DELAY gives one delay per frame, so frames[1]
  // gets 4; the size comes from O1.PCX.
  ASSERT_TRUE(
      parse("OVERLAY a { SIDES 2; CYCLES 2; OVLYS o1, o2, o3, o4; DELAY 3, 4; SIDE 2; POS_X 4; FLAGS ABSPOS; }"));
  const OverlayRecord& a = overlay("a");
  EXPECT_EQ(a.sides, 2 * U);
  EXPECT_EQ(a.side, 2 * U);
  EXPECT_EQ(a.cycles, 2 * U);
  ASSERT_EQ(a.frames.size(), 4u);
  EXPECT_EQ(a.frames[1].delay, 4u);
  EXPECT_EQ(a.width, 12);
  EXPECT_EQ(a.size_y, 10 * U);
  EXPECT_EQ(a.flags, kOverlayAbspos);
  const char* cases[] = {
      "OVERLAY b { SIDES 2; CYCLES 2; OVLYS o1, o2, o3; }",  // three for four
      "OVERLAY b { CYCLES 0; }",
      "OVERLAY b { DELAY 3; }",  // before OVLYS
      "OVERLAY b { OVLYS o1; OVLYS o2; }",
      "OVERLAY b { OVLYS o1; DELAY 0; }",
      "OVERLAY b { POS_X 3; }",  // without OVLYS
      "OVERLAY b { OVLYS o1; FLAGS RELPOS; }",
  };
  // A bad overlay may raise more than one error, so the table asks only for at least one.
  for (const char* c : cases) {
    fresh();
    EXPECT_GE(errors(c), 1) << c;
  }
}

TEST_F(LayerDefs, TextSlotsAndTheShownString) {
  // With three slots, STRING fills the first two with a and hello, DEF_STR fills the rest with z,
  // and INDEX 2 shows the second slot; scale_x is the font's 8-pixel cell width.
  ASSERT_TRUE(
      parse("TEXT t { FONT f; STRINGS 3; STRING \"a\", hello; DEF_STR \"z\"; INDEX 2; POS_X 5; FLAGS CENTER; }"));
  const TextRecord& t = text("t");
  ASSERT_EQ(t.strings.size(), 3u);
  EXPECT_EQ(t.strings[0]->text, "a");
  EXPECT_EQ(t.strings[2]->text, "z");
  EXPECT_EQ(t.shown, get<String>("hello", Kind::string));
  EXPECT_EQ(t.scale_x, 8 * U);
  EXPECT_EQ(t.size_y, 2147483647);  // no height limit
  EXPECT_EQ(t.flags, kTextCenterX | kTextCenterY);
  // A single STRING fills the default slot.
  ASSERT_TRUE(parse("TEXT one { FONT f; STRING hello; }"));
  EXPECT_EQ(text("one").shown, get<String>("hello", Kind::string));
}

TEST_F(LayerDefs, TextErrors) {
  // Five strings for three slots: three are filled and the leftover tokens are an error.
  EXPECT_EQ(errors("TEXT t { FONT f; STRINGS 3; STRING \"a\", \"b\", \"c\", \"d\", \"e\";"), 1);
  // The partly built record stays reachable through scratch after the error, and its count shows
  // three slots were filled before the surplus was rejected.
  EXPECT_EQ(get<Text>("t", Kind::text)->scratch->filled, 3);
  const char* cases[] = {
      "TEXT u { STRING hello; }",  // without FONT
      "TEXT u { FONT f; }",        // without slots
      "TEXT u { FONT f; STRINGS 0; }",
      "TEXT u { FONT f; STRINGS 2; STRINGS 2; }",
      "TEXT u { FONT f; DEF_STR hello; }",
      "TEXT u { FONT f; FLAGS RELPOS; }",
  };
  for (const char* c : cases) {
    fresh();
    EXPECT_GE(errors(c), 1) << c;
  }
}

TEST_F(LayerDefs, ViewsAreClampedToTheScreen) {
  // The default video mode is 320 x 200.
  model->settings.video = VideoMode{640, 480, 0};
  // On 640 x 480 the view at x 500 with width 300 is cut to width 640 - 500 = 140; y 900 is pulled
  // back to 480, which leaves no height.
  ASSERT_TRUE(parse("VIEW v { POS_X 500; SIZE_X 300; POS_Y 900; SIZE_Y 10; LAYER 2; FLAGS VISIBLE; }"));
  const ViewRecord& v = view("v");
  EXPECT_EQ(v.size_x, 140 * U);
  EXPECT_EQ(v.pos_y, 480 * U);
  EXPECT_EQ(v.size_y, 0);
  EXPECT_TRUE(v.visible());
  EXPECT_EQ(errors("VIEW w { GENIUS nobody; }"), 1);
}

TEST_F(LayerDefs, TheLayerListFollowsLayerThenDefinitionOrder) {
  ASSERT_TRUE(
      parse("PANEL a { LAYER 2; } TEXT b { FONT f; STRING hello; LAYER 1; } PANEL c { LAYER 2; }"
            "OVERLAY d { OVLYS o1; LAYER 0; }"));
  // Expected order by LAYER 0, 1, 2, 2 is d, b, a, c.
  const std::vector<ScreenElement*> list = layer_list(*model);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], &overlay("d"));
  EXPECT_EQ(list[1], &text("b"));
  EXPECT_EQ(list[2], &panel("a"));
  EXPECT_EQ(list[3], &panel("c"));  // the same LAYER keeps the definitions' order
  // One numbering for the three kinds.
  EXPECT_EQ(panel("a").number, 1);
  EXPECT_EQ(text("b").number, 2);
  // c, defined third, holds 3, which puts the overlay d at 4.
  EXPECT_EQ(overlay("d").number, 4);
}

TEST_F(LayerDefs, RedefiningAPanelIsAnErrorOutsideTheOldMode) {
  ASSERT_TRUE(parse("PANEL a { LAYER 2; }"));
  // Without v308 a second PANEL a raises one error; with it the later block replaces the first, so
  // LAYER ends at 3.
  EXPECT_EQ(errors("PANEL a { LAYER 3; }"), 1);
  ParseOptions v308;
  v308.v308 = true;
  fresh(v308);
  ASSERT_TRUE(parse("PANEL a { LAYER 2; } PANEL a { LAYER 3; }"));
  EXPECT_EQ(panel("a").layer, 3 * U);
}

}  // namespace
}  // namespace orbek::script
