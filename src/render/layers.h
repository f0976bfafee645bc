// The screen layers drawn over the view: PANELs with their elements, OVERLAYs, TEXTs drawn with
// FONTs, the map (map_mode.h), the mouse pointer and the touch text; and what the mouse points at.
//
// Ownership: the records belong to the object model; the layer state keeps only the last frame's
// bookkeeping (which slot objects were shown, what the mouse touched). The renderer changes only
// the records' run-time fields (redraw counters, button countdowns, slider grabs, the SKILL a
// slider drags); it starts actions only through `LayerActions`. It writes no engine variable: what
// it finds about the mouse comes back as a `core::MouseReport` for the frame loop to store.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/engine_variables.h"
#include "core/mouse_report.h"
#include "core/fixed.h"
#include "render/map_mode.h"
#include "render/plane.h"
#include "script/layer_records.h"
#include "script/objects.h"

namespace orbek::render {

// A rectangle of the frame, right and bottom exclusive.
struct ClipRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// `blit` flags: clip to the view rectangle instead of the whole frame; skip colour 0.
inline constexpr int kBlitClipToView = 1;
inline constexpr int kBlitSkipZero = 2;

// Copies the w x h part of `picture` whose top-left corner is (src_x, src_y) to the frame at (x, y),
// clipped to `clip`. The picture is column-stored, bottom pixel first.
void blit(Plane& plane, int x, int y, const script::Picture& picture, int src_x, int src_y, int w, int h,
          bool skip_zero, const ClipRect& clip);
// The whole picture.
void blit(Plane& plane, int x, int y, const script::Picture& picture, int flags, const ClipRect& frame,
          const ClipRect& view);

// How a string is laid out and cut: the TEXT flags (CONDENSED, NARROW, CENTER_X, CENTER_Y), the pixel
// rows skipped at the top and the rows drawn at most, and a blinking cursor.
struct StringStyle {
  std::uint32_t flags = 0;
  int skip_rows = 0;
  int max_rows = INT_MAX;
  int cursor = -1;         // character index of the cursor, -1 none
  bool cursor_on = false;  // the blink phase shows it
};

// The advance of one character of `font` under the flags.
int glyph_advance(const script::Font& font, std::uint32_t flags);
// Draws `text` with `font` at (x, y). A glyph is drawn only when its whole cell lies inside `clip`
// (colour 0 of a glyph is transparent); codes without a glyph advance without drawing. Returns the
// pixel rows the text takes.
int draw_string(Plane& plane, const script::Font& font, std::string_view text, int x, int y, const StringStyle& style,
                const ClipRect& clip);

// The characters a DIGITS element shows: value x factor rounded to an integer, in base 10 (base 2
// with a 3-character font; with an 11-character font a negative value loses its sign), right-aligned
// in a field of `length` characters (at most 35) padded with blanks.
std::string digits_text(Fixed value, Fixed factor, int length, int font_cells);

// The actions the mouse starts on panels and world objects; nothing by default (tests, benchmarks).
class LayerActions {
 public:
  virtual ~LayerActions() = default;
  virtual void start(script::Action* action) {}
  // An action run with MY the given object (none for a floor or ceiling).
  virtual void start_with(script::Action* action, script::MapObject* my) {}
};

// What the frame's layers read. Pointers are borrowed for the call.
struct LayerInputs {
  Plane* plane = nullptr;
  const core::VariableSlots* vars = &core::kNoVariables;
  std::span<script::ScreenElement* const> layers;  // PANELs, OVERLAYs and TEXTs in LAYER order
  std::array<script::TextRecord*, 16> text_slots{};
  std::array<script::OverlayRecord*, 16> overlay_slots{};
  std::array<script::PanelRecord*, 16> panel_slots{};
  script::OverlayRecord* pointer = nullptr;  // MSPRITE: the mouse pointer
  ClipRect view;                             // the view rectangle (the last SCREEN_ values)
  MapInputs map;                             // the map mode's world and colours
};

// The mouse as the frame sees it: the button's state now and in the last frame.
struct MouseButtons {
  bool down = false;
  bool was_down = false;
};

// What the mouse points at after `update_panels`.
struct MouseTarget {
  script::PanelRecord* panel = nullptr;  // the touched panel, or none (then the world is pointed at)
  int element = -1;                      // what on the panel took the event
};

// The layers' bookkeeping between frames. One per engine; tests make it fresh.
struct LayerState {
  std::array<script::OverlayRecord*, 16> overlays_shown{};
  MouseTarget target;
  script::OverlayRecord* panel_pointer = nullptr;  // the touched panel's MSPRITE
  // What the mouse touches in the world (found through the view's touch test by the caller): its
  // TOUCH text with its FONT is shown at the mouse.
  script::MapObject* touched_object = nullptr;
  const script::Texture* touched_texture = nullptr;
  std::int64_t elements_drawn = 0;                 // statistics: elements drawn since start
};

// Per frame, before `draw_layers`: keeps the mouse on the frame, finds the panel it touches and lets
// that panel's elements take the button's press or release; then draws the 16 panel slots. Reports
// where the mouse was kept and, off the panels, the angle it points at; `draw_layers` reads the
// position back from MOUSE_X and MOUSE_Y, so the report is stored before it.
[[nodiscard]] core::MouseReport update_panels(LayerState& state, const LayerInputs& in, const MouseButtons& mouse,
                                              LayerActions& actions);

// What the mouse touches in the world this frame, off the panels (none while it is over one or the
// mouse is off): a change of the touched texture or object releases the old one (its IF_RELEASE) and
// touches the new one (its IF_TOUCH), each action with MY the object touched.
void follow_touch(LayerState& state, script::MapObject* object, const script::Texture* texture,
                  LayerActions& actions);

// Draws the layers over the view in their order: text slots, map, overlay slots, the layer list
// with the map at MAP_LAYER, then the touch text or the mouse pointer. Reports TOUCH_STATE.
[[nodiscard]] core::MouseReport draw_layers(LayerState& state, const LayerInputs& in);

// One element of each kind, for tests: draws a panel (with its own redraw rules).
void draw_panel(LayerState& state, const LayerInputs& in, script::PanelRecord& panel);
void draw_overlay(const LayerInputs& in, const script::OverlayRecord& overlay);
void draw_text(const LayerInputs& in, const script::TextRecord& text);
// What a TEXT shows, as one string of lines: its slots in order, each from a new line (an empty slot
// takes none), or, bound to a DATAVIEW, the STRINGs of the column INDEX of the view's selected
// entries. `cursor`, when given, receives the shown string's cursor position in it (-1 none).
std::string text_lines(const script::TextRecord& text, int* cursor = nullptr);

}  // namespace orbek::render
