// The records of the screen layers that the PANEL, OVERLAY, TEXT and VIEW blocks fill and the
// renderer draws over the view: plain data with the run-time bookkeeping the drawing and the mouse
// keep in them (redraw counters, button countdowns, slider grabs, picture animation).
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/fixed.h"

namespace orbek::script {

struct Action;
struct Bmap;
struct Dataview;
struct Font;
struct MapObject;
struct Ovly;
struct Skill;
struct String;
struct Texture;

// The flag words. VISIBLE is shared by the three screen kinds and VIEW.
inline constexpr std::uint32_t kLayerVisible = 0x4000;
inline constexpr std::uint32_t kPanelRefresh = 0x1;
inline constexpr std::uint32_t kPanelTransparent = 0x8;
inline constexpr std::uint32_t kPanelRelpos = 0x10;
inline constexpr std::uint32_t kOverlayAbspos = 0x10;
inline constexpr std::uint32_t kTextCondensed = 0x2;
inline constexpr std::uint32_t kTextCenterX = 0x4;
inline constexpr std::uint32_t kTextCenterY = 0x8;
inline constexpr std::uint32_t kTextNarrow = 0x2000;

// The kind of a screen element (the numbers are the object kinds of TEXT, OVERLAY and PANEL).
enum class LayerKind : std::uint8_t { text = 6, overlay = 16, panel = 18 };

// What PANELs, OVERLAYs and TEXTs share: their place in the one layer list, ordered by LAYER.
struct ScreenElement {
  explicit ScreenElement(LayerKind k) : layer_kind(k) {}
  LayerKind layer_kind;
  int number = 0;  // one counter for the three kinds, from 1
  Fixed layer = 0;
  Fixed pos_x = 0, pos_y = 0;
  std::uint32_t flags = 0;
  bool shown = false;  // drawn in the last frame
  // Its place among the elements of the same LAYER: a block that ends later is placed after them.
  std::uint64_t placed = 0;
  bool visible() const { return (flags & kLayerVisible) != 0; }
};

// An element redraws while its counter is not 0: 2 when its value changed or its panel is redrawn
// in full, halved each frame it is drawn, so a change is drawn in two frames (both video pages of
// the games' double-buffered modes).
struct Redraw {
  int counter = 2;
  Fixed last = std::numeric_limits<Fixed>::min();  // the value drawn last
};

struct DigitsElement {
  int x = 0, y = 0;
  int length = 1;  // characters, at most 32 when read
  Font* font = nullptr;
  Fixed factor = kFixedOne;
  const Fixed* variable = nullptr;  // a SKILL's value, an engine variable or an object's member
  Redraw redraw;
};

struct BarElement {
  int x = 0, y = 0;
  int length = 0;  // pixels of the strip shown
  bool vertical = false;
  Bmap* bmap = nullptr;
  Fixed factor = kFixedOne;
  const Fixed* variable = nullptr;  // a SKILL's value, an engine variable or an object's member
  Redraw redraw;
};

struct ButtonElement {
  int x = 0, y = 0;
  Bmap* normal = nullptr;
  Bmap* pressed = nullptr;  // may be none
  Action* press = nullptr;
  Action* release = nullptr;
  int countdown = 0;  // frames the pressed picture stays
  Redraw redraw;
};

struct SliderElement {
  int x = 0, y = 0;
  int length = 0;  // pixels; negative counts from the far end
  bool vertical = false;
  Bmap* knob = nullptr;
  Skill* skill = nullptr;
  bool grabbed = false;
  Redraw redraw;
};

struct MenuTextElement {
  int x = 0, y = 0;
  Font* font = nullptr;
  Bmap* normal = nullptr;  // hover picture when the second is none
  Bmap* hover = nullptr;
  String* text = nullptr;
  Action* action = nullptr;
  bool over = false;  // the mouse is over it
  bool held = false;  // grabbed by the press and still held
  Redraw redraw;
};

struct PictureElement {
  int x = 0, y = 0;
  Texture* texture = nullptr;
  const Fixed* variable = nullptr;  // chooses the side
  int cycle = 1;
  Fixed countdown = 0;
  std::uint32_t seed = 2463534242u;  // the RANDOM share of the delays
  Redraw redraw;
};

struct WindowElement {
  int x = 0, y = 0, w = 0, h = 0;
  Bmap* bmap = nullptr;
  const Fixed* variable_x = nullptr;
  const Fixed* variable_y = nullptr;
  Redraw redraw;
};

struct PanelRecord : ScreenElement {
  PanelRecord() : ScreenElement(LayerKind::panel) {}
  Bmap* pan_map = nullptr;
  Bmap* mask = nullptr;
  Action* if_klick = nullptr;
  std::vector<DigitsElement> digits;
  std::vector<BarElement> bars;
  std::vector<ButtonElement> buttons;
  std::vector<SliderElement> sliders;
  std::vector<MenuTextElement> menu_texts;
  std::vector<PictureElement> pictures;
  std::vector<WindowElement> windows;
  struct OverlayRecord* msprite = nullptr;  // the pointer while the mouse is over the panel
  // The drawing's memory of the last frame: where it was drawn, so a move redraws it in full.
  int drawn_x = std::numeric_limits<int>::min(), drawn_y = 0;
};

struct OverlayFrame {
  Ovly* ovly = nullptr;
  std::uint32_t delay = 0;
};

struct OverlayRecord : ScreenElement {
  OverlayRecord() : ScreenElement(LayerKind::overlay) {}
  Fixed sides = kFixedOne;
  Fixed side = kFixedOne;
  Fixed cycles = kFixedOne;
  std::vector<OverlayFrame> frames;  // SIDES x CYCLES, side by side within each cycle
  int width = 0, height = 0;         // of the first OVLY
  Fixed size_x = 0, size_y = 0;      // the same as fixed values (SCALE_X/SIZE_X, SCALE_Y/SIZE_Y)
  bool delays_given = false;
};

struct TextRecord : ScreenElement {
  TextRecord() : ScreenElement(LayerKind::text) {}
  Font* font = nullptr;
  String* shown = nullptr;       // STRING
  std::vector<String*> strings;  // the slots (STRINGS)
  int filled = 0;                // slots given by STRING statements
  Fixed index = kFixedOne;       // the slot shown, from 1
  Fixed lines = 0;
  Fixed scale_x = 0, scale_y = 0;                    // the FONT's cell size
  Fixed size_y = std::numeric_limits<Fixed>::max();  // no height limit
  Fixed offset_y = 0;
  Fixed viewpos = 0;
  Dataview* dataview = nullptr;
  int cursor = -1;  // a text input's cursor position in the shown string, -1 none
};

struct ViewRecord {
  int number = 0;
  Fixed layer = 0;
  Fixed pos_x = 0, pos_y = 0, size_x = 0, size_y = 0;
  std::uint32_t flags = 0;
  MapObject* genius = nullptr;  // none: the player's view
  std::uint64_t placed = 0;     // its place among the VIEWs of the same LAYER
  bool visible() const { return (flags & kLayerVisible) != 0; }
};

}  // namespace orbek::script
