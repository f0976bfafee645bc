/*
 * Draws the frame's 2D layers onto a byte plane and runs the mouse for panels. Pictures are stored
 * column by column, bottom row first, and every drawing path ends in blit. blit clips each picture
 * to the destination, a clip rectangle, the plane and the picture itself. Panel elements redraw
 * through due, which draws an element in the frame its watched value changes and in the next one.
 * update_panels resolves the mouse against the panels, stores the target and pointer in LayerState
 * and draws the panel slots. draw_layers then stacks texts, overlays, the map and the layered
 * elements, and ends with the pointer or touch text drawn from what update_panels last stored.
 */
#include "render/layers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "script/engine_vars.h"
#include "script/world_records.h"

namespace orbek::render {
namespace {

using core::VariableSlots;
using script::Picture;

Fixed value(const VariableSlots& vars, var::Id id) {
  return vars.get(id);
}

ClipRect frame_rect(const Plane& plane) { return {0, 0, plane.width, plane.height}; }

// Returns null for an absent bitmap or one without pixels, and callers take that as nothing to
// draw or hit.
const Picture* picture_of(const script::Bmap* bmap) {
  if (!bmap || bmap->picture.width <= 0 || bmap->picture.height <= 0 || bmap->picture.pixels.empty()) return nullptr;
  return &bmap->picture;
}

Fixed value_of(const Fixed* cell) { return cell ? *cell : 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Blit

void blit(Plane& plane, int x, int y, const Picture& picture, int src_x, int src_y, int w, int h, bool skip_zero,
          const ClipRect& clip) {
  // The frame rectangle covered: the destination, the clip, the frame and the picture's own bounds.
  const int left = std::max({x, clip.left, 0, x - src_x});
  // x - src_x is where the picture's first column would land, so the range never leaves the
  // picture. For example, x=10, src_x=4, w=20 and a 16-wide picture under a wide clip give plane
  // columns 10..21, which are picture columns 4..15.
  const int top = std::max({y, clip.top, 0, y - src_y});
  const int right = std::min({x + w, clip.right, plane.width, x - src_x + picture.width});
  const int bottom = std::min({y + h, clip.bottom, plane.height, y - src_y + picture.height});
  if (left >= right || top >= bottom) return;
  const std::ptrdiff_t pitch = plane.pitch;
  for (int col = left; col < right; ++col) {
    // A column of the picture runs from its bottom pixel upward: row r from the top is at height-1-r.
    const std::uint8_t* src = picture.pixels.data() + static_cast<std::size_t>(src_x + col - x) * picture.height +
                              (picture.height - 1 - (src_y + top - y));
    // src starts at the clipped top row. Because rows are stored bottom-up, --src walks down the
    // picture while out moves down one pitch.
    std::uint8_t* out = plane.data() + static_cast<std::ptrdiff_t>(top) * pitch + col;
    const int rows = bottom - top;
    if (skip_zero) {
      for (int i = 0; i < rows; ++i, --src, out += pitch)
        if (*src != 0) *out = *src;
    } else {
      for (int i = 0; i < rows; ++i, --src, out += pitch) *out = *src;
    }
  }
}

// Draws the whole picture, with the flags choosing whether index 0 is transparent and whether the
// view or the whole frame is the clip.
void blit(Plane& plane, int x, int y, const Picture& picture, int flags, const ClipRect& frame, const ClipRect& view) {
  blit(plane, x, y, picture, 0, 0, picture.width, picture.height, (flags & kBlitSkipZero) != 0,
       (flags & kBlitClipToView) ? view : frame);
}

// ---------------------------------------------------------------------------------------------------
// Strings

int glyph_advance(const script::Font& font, std::uint32_t flags) {
  // Condensed takes 1 and narrow takes 2 from the cell width, never going below 1; an 8-wide cell
  // with both flags advances 5.
  int advance = font.cell_width;
  if (flags & script::kTextCondensed) advance -= 1;
  if (flags & script::kTextNarrow) advance -= 2;
  return std::max(advance, 1);
}

int draw_string(Plane& plane, const script::Font& font, std::string_view text, int x, int y, const StringStyle& style,
                const ClipRect& clip) {
  if (font.cell_width <= 0 || font.cell_height <= 0) return 0;
  const int advance = glyph_advance(font, style.flags);
  const int cell_h = font.cell_height;
  int lines = 1;
  // There is one line more than there are newlines, so a trailing newline adds an empty line.
  for (char c : text) lines += c == '\n';
  const int height = lines * cell_h;
  if (style.flags & script::kTextCenterY) y -= height / 2;
  // Rows outside [first_row, last_row) of the text are cut: the skipped rows scroll the text up.
  y -= style.skip_rows;
  // first_row is the text's top before the skip, so the rows drawn above it fall outside inner.
  // For example, y=100, skip_rows=8 and max_rows=16 draw from row 92 but show only rows 100 to
  // 115.
  const int first_row = y + style.skip_rows;
  // This is long long because max_rows may be INT_MAX, which draw_text passes for an unlimited
  // size.
  const long long last_row = static_cast<long long>(first_row) + style.max_rows;
  const ClipRect inner{clip.left, std::max(clip.top, first_row), clip.right,
                       static_cast<int>(std::min<long long>(clip.bottom, last_row))};

  std::size_t pos = 0;
  int line_y = y;
  int index = 0;  // character index, for the cursor
  // Using <= lets an empty text, or one ending in a newline, run one empty line, so a cursor
  // placed there is still drawn.
  while (pos <= text.size()) {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    const std::string_view line = text.substr(pos, end - pos);
    int cx = x;
    if (style.flags & script::kTextCenterX) cx -= static_cast<int>(line.size()) * advance / 2;
    auto draw_glyph = [&](unsigned char code, int gx) {
      const Picture& g = font.glyphs[code];
      if (g.pixels.empty()) return;
      // Only whole cells: a glyph partly outside the clip area would show as a broken letter.
      if (gx < inner.left || line_y < inner.top || gx + font.cell_width > inner.right || line_y + cell_h > inner.bottom)
        return;
      blit(plane, gx, line_y, g, 0, 0, g.width, g.height, true, inner);
    };
    for (std::size_t i = 0; i < line.size(); ++i, ++index) {
      // At the cursor's index, glyph 127 is drawn in place of the character.
      const bool cursor_here = index == style.cursor && style.cursor_on;
      draw_glyph(cursor_here ? 127 : static_cast<unsigned char>(line[i]), cx);
      cx += advance;
    }
    // The cursor at the end of a line (or of an empty string) shows too.
    if (index == style.cursor && style.cursor_on) draw_glyph(127, cx);
    if (end >= text.size()) break;
    // index counts each newline as one character, matching the cursor offsets text_lines produces.
    pos = end + 1;
    ++index;  // the line break
    line_y += cell_h;
  }
  return height;
}

// Gives v times factor, rounded, right-aligned in exactly length characters; a three-cell font
// prints it in base 2.
std::string digits_text(Fixed v, Fixed factor, int length, int font_cells) {
  length = std::clamp(length, 1, 35);
  const long long product = static_cast<long long>(v) * factor;  // 20 fraction bits
  // The product has 20 fraction bits, so dividing by 2^20 and rounding gives the integer; a
  // product of 3.5 * 2^20 gives 4.
  long long n = std::llround(static_cast<double>(product) / 1048576.0);
  const int base = font_cells == 3 ? 2 : 10;
  const bool negative = n < 0;
  if (negative) n = -n;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + n % base));
    n /= base;
  } while (n > 0);
  // An 11-character font has no minus sign: the digits and the blank only.
  if (negative && font_cells != 11 && font_cells != 3) digits.insert(digits.begin(), '-');
  // When the text is too long, the lowest digits are kept and any minus sign is dropped. For
  // example, -1234 with length 3 gives "234", and with length 6 gives " -1234".
  if (static_cast<int>(digits.size()) > length)
    digits = digits.substr(digits.size() - static_cast<std::size_t>(length));
  return std::string(static_cast<std::size_t>(length) - digits.size(), ' ') + digits;
}

// ---------------------------------------------------------------------------------------------------
// Panels

namespace {

// The panel's origin and whether it is drawn relative to the view (RELPOS).
struct PanelPlace {
  int x = 0, y = 0;
  bool view_relative = false;
};

PanelPlace panel_place(const LayerInputs& in, const script::PanelRecord& p) {
  PanelPlace place{fixed_int(p.pos_x), fixed_int(p.pos_y), (p.flags & script::kPanelRelpos) != 0};
  if (place.view_relative) {
    place.x += in.view.left;
    place.y += in.view.top;
  }
  return place;
}

// Marks the element for redrawing when its value changed; true while it is to be drawn this frame.
bool due(script::Redraw& r, Fixed now, bool full) {
  // A changed value sets the counter to 2 and a full redraw ORs in 2, and each call that draws
  // halves it. A change therefore draws now and once more (2 -> 1 -> 0), and a full redraw on
  // counter 1 likewise draws twice (3 -> 1 -> 0).
  if (now != r.last) {
    r.last = now;
    r.counter = 2;
  }
  if (full) r.counter |= 2;
  if (r.counter == 0) return false;
  r.counter >>= 1;
  return true;
}

int side_count(const script::Texture& t) { return std::max(t.sides, 1); }

// A PICTURE's texture animation: the countdown runs down by one frame's worth each frame. True when
// the next cycle started.
bool animate_picture(script::PictureElement& e, const VariableSlots& vars) {
  const script::Texture& t = *e.texture;
  const int cycles = std::max(t.cycles, 1);
  if (cycles <= 1) return false;
  // The countdown falls by one whole unit per call, and the next cycle begins once it reaches 0 or
  // below.
  e.countdown -= kFixedOne;
  if (e.countdown > 0) return false;
  // Cycles run from 1 to cycles and wrap back to 1; a cycle of 0 also moves to 1.
  e.cycle = e.cycle >= cycles ? 1 : e.cycle + 1;
  // A FLIC or MODEL texture's one frame stands for every cycle, with its one DELAY.
  const bool one_frame = (t.flags & (script::kTexFlic | script::kTexModel)) != 0;
  const std::size_t at = one_frame ? 0 : static_cast<std::size_t>(e.cycle - 1);
  const std::uint32_t delay = at < t.frames.size() ? t.delay(static_cast<int>(at)) : 0;
  const Fixed time_fac = value(vars, var::TIME_FAC);
  // The delay is scaled by TIME_FAC, and the random part adds less than random*TIME_FAC/1024 on
  // top.
  Fixed countdown = static_cast<Fixed>(static_cast<std::int64_t>(delay) * time_fac);
  if (t.random > 0) {
    const Fixed share = static_cast<Fixed>((static_cast<std::int64_t>(t.random) * time_fac) >> 10);
    // A small xorshift per element: the same script shows the same animation on every run.
    e.seed ^= e.seed << 13;
    e.seed ^= e.seed >> 17;
    e.seed ^= e.seed << 5;
    if (share > 0) countdown += static_cast<Fixed>(e.seed % static_cast<std::uint32_t>(share));
  }
  e.countdown = countdown;
  return true;
}

// A FLIC texture shows one picture, the FLIC's current frame. The element's cycle moves the FLIC on
// to frame cycle - 1, as the texture animation does for a wall or thing; where a wall or thing shows
// the same texture, the FLIC follows whichever is further on, and the picture shows that frame.
void show_flic_cycle(script::Texture& t, int cycle) {
  // A frame of -1 means no FLIC frame has been shown yet. That state or cycle 1 restarts the FLIC
  // before it moves to frame cycle - 1.
  if (cycle == 1 || t.flic->animation.frame < 0) script::restart_flic_texture(t);
  script::show_flic_texture_frame(t, cycle - 1);
}

// Holds one panel's drawing state: the origin and clip that every element shares, and the count of
// elements drawn, which decides whether the mask goes on top.
struct PanelDraw {
  Plane& plane;
  const LayerInputs& in;
  LayerState& state;
  int ox = 0, oy = 0;
  ClipRect clip;
  int drawn = 0;

  void picture(int x, int y, const Picture& pic, bool skip_zero) {
    blit(plane, ox + x, oy + y, pic, 0, 0, pic.width, pic.height, skip_zero, clip);
    ++drawn;
  }
  void part(int x, int y, const Picture& pic, int sx, int sy, int w, int h) {
    blit(plane, ox + x, oy + y, pic, sx, sy, w, h, true, clip);
    ++drawn;
  }
};

void draw_digits(PanelDraw& d, script::DigitsElement& e, bool full) {
  const Fixed v = value_of(e.variable);
  if (!due(e.redraw, v, full) || !e.font) return;
  const std::string text = digits_text(v, e.factor, e.length, e.font->cells);
  draw_string(d.plane, *e.font, text, d.ox + e.x, d.oy + e.y, StringStyle{}, d.clip);
  ++d.drawn;
}

void draw_bar(PanelDraw& d, script::BarElement& e, bool full) {
  const Fixed v = value_of(e.variable);
  const Picture* strip = picture_of(e.bmap);
  if (!due(e.redraw, v, full) || !strip) return;
  // Gives v times factor with its 20 fraction bits dropped.
  const long long shift = (static_cast<long long>(v) * e.factor) >> 20;
  const int window = std::abs(e.length);
  const int strip_len = e.vertical ? strip->height : strip->width;
  const int room = strip_len - window;
  int offset = 0;
  // The offset wraps into 0..room-1 even for a negative shift; room 50 with shift -7 gives 43. A
  // strip no longer than the window stays at offset 0.
  if (room > 0) offset = static_cast<int>(((shift % room) + room) % room);
  if (e.vertical)
    d.part(e.x, e.y, *strip, 0, offset, strip->width, std::min(window, strip->height));
  else
    d.part(e.x, e.y, *strip, offset, 0, std::min(window, strip->width), strip->height);
}

void draw_button(PanelDraw& d, script::ButtonElement& e, bool full) {
  // The button counts as pressed only while its countdown runs and a pressed picture exists. due
  // is keyed on pressed or not, so holding the button draws nothing new.
  const bool pressed = e.countdown > 0 && picture_of(e.pressed);
  if (!due(e.redraw, pressed ? 1 : 0, full)) return;
  if (const Picture* pic = picture_of(pressed ? e.pressed : e.normal)) d.picture(e.x, e.y, *pic, true);
}

// The knob's place along the slider, 0 .. length - knob size.
int knob_position(const script::SliderElement& e, const Picture& knob) {
  if (!e.skill) return 0;
  const int knob_len = e.vertical ? knob.height : knob.width;
  // Only the size of length sets the track; its sign flips the direction.
  const int room = std::abs(e.length) - knob_len;
  const double span = static_cast<double>(e.skill->max) - e.skill->min;
  if (room <= 0 || span <= 0) return 0;
  const double factor = room * 1048576.0 / span;  // the family's 20-bit scale factor
  // For example, length 100, a 20-wide knob, min 0, max 10 and value 2 give room 80 and pos 16; a
  // negative length mirrors that to 64.
  int pos = static_cast<int>((static_cast<double>(e.skill->value) - e.skill->min) * factor / 1048576.0);
  pos = std::clamp(pos, 0, room);
  return e.length < 0 ? room - pos : pos;
}

void draw_slider(PanelDraw& d, script::SliderElement& e, bool full) {
  const Picture* knob = picture_of(e.knob);
  if (!knob || !due(e.redraw, e.skill ? e.skill->value : 0, full)) return;
  const int pos = knob_position(e, *knob);
  d.picture(e.vertical ? e.x : e.x + pos, e.vertical ? e.y + pos : e.y, *knob, true);
}

void draw_menu_text(PanelDraw& d, script::MenuTextElement& e, bool full) {
  // Look 0 is normal, 1 is under the mouse and 2 is held. Looks 1 and 2 show the hover picture
  // when there is one.
  const int look = e.held ? 2 : e.over ? 1 : 0;
  if (!due(e.redraw, look, full)) return;
  const Picture* pic = picture_of(look > 0 && e.hover ? e.hover : e.normal);
  if (pic) d.picture(e.x, e.y, *pic, true);
  if (e.font && e.text) {
    draw_string(d.plane, *e.font, e.text->text, d.ox + e.x, d.oy + e.y, StringStyle{}, d.clip);
    ++d.drawn;
  }
}

// The picture a PICTURE element shows: a text texture's drawn text, else the frame of its cycle and
// side (the frame table holds every cycle of side 1, then those of side 2 ...).
const Picture* picture_frame(const script::Texture& t, int side, int cycle) {
  if (t.flags & script::kTexText) return t.text_picture.pixels.empty() ? nullptr : &t.text_picture;
  // For example, 4 cycles, side 2 and cycle 3 give index 4 + 2 = 6.
  const std::size_t at = static_cast<std::size_t>((side - 1) * std::max(t.cycles, 1) + (cycle - 1));
  return at < t.frames.size() ? picture_of(t.frames[at].bmap) : nullptr;
}

void draw_picture(PanelDraw& d, script::PictureElement& e, bool full) {
  if (!e.texture || e.texture->frames.empty()) return;
  // The animation runs before the redraw check, so the countdown keeps time even in frames where
  // the element is not drawn.
  const bool next_cycle = animate_picture(e, *d.in.vars);
  script::Texture& t = *e.texture;
  const bool flic = (t.flags & script::kTexFlic) && t.flic;
  if (flic && (next_cycle || t.flic->animation.frame < 0)) show_flic_cycle(t, e.cycle);
  const int side = std::clamp(fixed_int(value_of(e.variable)), 1, side_count(t));
  const Picture* pic = flic ? picture_of(t.frames.front().bmap) : picture_frame(t, side, e.cycle);
  // A new frame, or a text texture drawn again (INFLATE), is drawn in the next two frames; a FLIC's
  // picture changes in place, so its frame number tells.
  const int flic_frame = flic ? t.flic->animation.frame + 1 : 0;
  // The picture's address, side, cycle and FLIC frame are folded by XOR into one key for due.
  const auto look =
      static_cast<Fixed>(reinterpret_cast<std::uintptr_t>(pic) ^ (side << 12) ^ e.cycle ^ (flic_frame << 20));
  if (!due(e.redraw, look, full)) return;
  if (pic) d.picture(e.x, e.y, *pic, true);
}

void draw_window(PanelDraw& d, script::WindowElement& e, bool full) {
  const Picture* pic = picture_of(e.bmap);
  if (!pic) return;
  // The window's offset into the bitmap comes from two variables, clamped so the window stays
  // inside it; a 200-wide bitmap with w 50 allows x from 0 to 149.
  const int wx = std::clamp(fixed_int(value_of(e.variable_x)), 0, std::max(pic->width - e.w - 1, 0));
  const int wy = std::clamp(fixed_int(value_of(e.variable_y)), 0, std::max(pic->height - e.h, 0));
  if (!due(e.redraw, wx * 65536 + wy, full)) return;
  d.part(e.x, e.y, *pic, wx, wy, e.w, e.h);
}

}  // namespace

void draw_panel(LayerState& state, const LayerInputs& in, script::PanelRecord& p) {
  Plane& plane = *in.plane;
  const PanelPlace place = panel_place(in, p);
  // A panel redraws in full when first shown, when moved or when flagged REFRESH; otherwise due
  // decides element by element.
  const bool moved = place.x != p.drawn_x || place.y != p.drawn_y;
  const bool full = !p.shown || moved || (p.flags & script::kPanelRefresh);
  p.drawn_x = place.x;
  p.drawn_y = place.y;
  PanelDraw d{plane, in, state, place.x, place.y, place.view_relative ? in.view : frame_rect(plane)};
  if (full) {
    if (const Picture* map = picture_of(p.pan_map)) {
      // The background is opaque only for a panel with neither RELPOS nor TRANSPARENT.
      const bool skip_zero = (p.flags & script::kPanelTransparent) || place.view_relative;
      blit(plane, place.x, place.y, *map, 0, 0, map->width, map->height, skip_zero, d.clip);
    }
  }
  // Element kinds are drawn in this fixed order, so later kinds cover earlier ones where they
  // overlap.
  for (auto& e : p.digits) draw_digits(d, e, full);
  for (auto& e : p.bars) draw_bar(d, e, full);
  for (auto& e : p.buttons) draw_button(d, e, full);
  for (auto& e : p.sliders) draw_slider(d, e, full);
  for (auto& e : p.menu_texts) draw_menu_text(d, e, full);
  for (auto& e : p.pictures) draw_picture(d, e, full);
  for (auto& e : p.windows) draw_window(d, e, full);
  // The mask goes over whatever was redrawn, and only when something was.
  if (d.drawn > 0) {
    if (const Picture* mask = picture_of(p.mask))
      blit(plane, place.x, place.y, *mask, 0, 0, mask->width, mask->height, true, d.clip);
  }
  state.elements_drawn += d.drawn;
  p.shown = true;
}

// ---------------------------------------------------------------------------------------------------
// Overlays and texts

void draw_overlay(const LayerInputs& in, const script::OverlayRecord& o) {
  if (o.frames.empty()) return;
  // The side picks the frame and is clamped to 1..sides; a missing frame or an empty mask draws
  // nothing.
  const int sides = std::max(fixed_int(o.sides), 1);
  const int side = std::clamp(fixed_int(o.side), 1, sides);
  const std::size_t at = static_cast<std::size_t>(side - 1);
  const script::Ovly* ovly = at < o.frames.size() ? o.frames[at].ovly : nullptr;
  if (!ovly || ovly->mask.pixels.empty()) return;
  const Picture& pic = ovly->mask;
  Plane& plane = *in.plane;
  int x = fixed_int(o.pos_x), y = fixed_int(o.pos_y);
  // ABSPOS positions are frame coordinates with x held at 0 or more; other positions count from
  // the view's top left.
  if (o.flags & script::kOverlayAbspos) {
    x = std::max(x, 0);
  } else {
    x += in.view.left;
    y += in.view.top;
  }
  // Kept inside the frame: an overlay pushed against an edge stays whole.
  x = std::clamp(x, 0, std::max(plane.width - pic.width, 0));
  y = std::clamp(y, 0, std::max(plane.height - pic.height, 0));
  blit(plane, x, y, pic, 0, 0, pic.width, pic.height, false, frame_rect(plane));
}

namespace {

// Appends one string of a text as lines of their own.
void append_lines(std::string& out, bool& first, std::string_view text) {
  if (!first) out += '\n';
  out += text;
  first = false;
}

}  // namespace

// Joins the text's strings into one newline-separated string, and writes the cursor's character
// offset within it to cursor, or -1 for none.
std::string text_lines(const script::TextRecord& t, int* cursor) {
  std::string out;
  bool first = true;
  if (cursor) *cursor = -1;
  if (t.dataview) {
    // The bound column (INDEX) of every selected entry: a list of the database's names.
    const script::Dataview& d = *t.dataview;
    const int column = fixed_int(t.index) - 1;
    if (!d.database || column < 0 || column >= static_cast<int>(d.database->columns.size())) return out;
    const auto& rows = d.database->rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Unselected rows, rows too short for the column and non-string cells add no line.
      if (!d.selected(i) || static_cast<std::size_t>(column) >= rows[i].objects.size()) continue;
      const script::Object* o = rows[i].objects[static_cast<std::size_t>(column)];
      if (o && o->kind == script::Kind::string) append_lines(out, first, static_cast<const script::String*>(o)->text);
    }
    return out;
  }
  // The slots in order; an empty slot takes no line. The cursor belongs to the shown string.
  bool cursor_placed = false;
  for (const script::String* s : t.strings) {
    if (!s) continue;
    if (!first) out += '\n';
    first = false;
    // Only the first slot holding the shown string gets the cursor, and its offset counts the
    // newlines before it, as draw_string does.
    if (cursor && !cursor_placed && s == t.shown && t.cursor >= 0) {
      *cursor = static_cast<int>(out.size()) + t.cursor;
      cursor_placed = true;
    }
    out += s->text;
  }
  // A shown string outside the slots (a text input's, or one set while INDEX was elsewhere).
  if (t.strings.empty() && t.shown) {
    out = t.shown->text;
    if (cursor) *cursor = t.cursor;
  }
  return out;
}

void draw_text(const LayerInputs& in, const script::TextRecord& t) {
  if (!t.font) return;
  StringStyle style;
  const std::string text = text_lines(t, &style.cursor);
  // An empty text still draws when it has a cursor, which shows as glyph 127.
  if (text.empty() && style.cursor < 0) return;
  style.flags = t.flags;
  style.skip_rows = std::max(fixed_int(t.offset_y), 0);
  // A size equal to the largest Fixed means there is no row limit.
  style.max_rows = t.size_y == std::numeric_limits<Fixed>::max() ? INT_MAX : std::max(fixed_int(t.size_y), 0);
  // The cursor blinks with bit 0x2000 of TOTAL_TIME and shows while that bit is clear.
  style.cursor_on = (value(*in.vars, var::TOTAL_TIME) & 0x2000) == 0;
  draw_string(*in.plane, *t.font, text, fixed_int(t.pos_x), fixed_int(t.pos_y), style, frame_rect(*in.plane));
}

// ---------------------------------------------------------------------------------------------------
// The mouse

namespace {

int mouse_coord(const VariableSlots& vars, var::Id id) { return fixed_int(value(vars, id)); }

// The panel element under (x, y) relative to the panel, with the event it takes.
bool inside(int x, int y, int ex, int ey, const Picture* pic) {
  return pic && x >= ex && y >= ey && x < ex + pic->width && y < ey + pic->height;
}

bool try_buttons(script::PanelRecord& p, int x, int y, const MouseButtons& m, LayerActions& actions) {
  bool taken = false;
  for (auto& b : p.buttons) {
    // Only the first button under the mouse takes the event, hit-tested against its normal
    // picture; every other button's countdown is reset.
    if (!taken && inside(x, y, b.x, b.y, picture_of(b.normal))) {
      taken = true;
      // A press edge starts the press action and shows the pressed look, and a release edge over
      // the button starts the release action. Holding the button keeps the countdown above 0.
      if (m.down && !m.was_down) {
        actions.start(b.press);
        b.countdown = 2;
      } else if (!m.down && m.was_down) {
        actions.start(b.release);
      } else if (m.down && b.countdown > 0) {
        ++b.countdown;  // held: the pressed picture stays
      } else {
        b.countdown = 0;
      }
      continue;
    }
    b.countdown = 0;
  }
  return taken;
}

bool try_sliders(script::PanelRecord& p, int x, int y, const MouseButtons& m) {
  bool taken = false;
  for (auto& s : p.sliders) {
    const Picture* knob = picture_of(s.knob);
    if (!m.down) s.grabbed = false;
    if (knob && s.skill && !taken) {
      const int len = std::abs(s.length);
      // The track runs length along the slider and is as wide as the knob across it.
      const int w = s.vertical ? knob->width : len, h = s.vertical ? len : knob->height;
      const bool over = x >= s.x && y >= s.y && x < s.x + w && y < s.y + h;
      // A press on the track grabs the slider. Once grabbed, the slider follows the mouse while
      // the button stays down, without the mouse needing to stay over the track.
      if (over && m.down && !m.was_down) s.grabbed = true;
      if (s.grabbed) {
        taken = true;
        const int knob_len = s.vertical ? knob->height : knob->width;
        const int room = len - knob_len;
        const double span = static_cast<double>(s.skill->max) - s.skill->min;
        if (room > 0 && span > 0) {
          // The knob's centre follows the mouse.
          int pos = (s.vertical ? y - s.y : x - s.x) - knob_len / 2;
          if (s.length < 0) pos = room - pos;
          // This is the inverse of knob_position: room 80, span 10 and pos 40 give a factor of 128
          // and a value of 40*128/1024 = 5.
          const double factor = span * 1024.0 / room;
          s.skill->value = static_cast<Fixed>(pos * factor / 1024.0 + s.skill->min);
        }
      }
    }
    // Every slider's value is held within min..max on each call, whether grabbed or not.
    if (s.skill) s.skill->value = std::clamp(s.skill->value, s.skill->min, s.skill->max);
  }
  return taken;
}

bool try_menu_texts(script::PanelRecord& p, int x, int y, const MouseButtons& m, LayerActions& actions) {
  bool taken = false;
  for (auto& t : p.menu_texts) {
    const Picture* pic = picture_of(t.normal ? t.normal : t.hover);
    // over is recomputed for every menu text on each call, so only the first one under the mouse
    // shows as hovered.
    const bool over = !taken && inside(x, y, t.x, t.y, pic);
    t.over = over;
    if (!m.down) t.held = false;
    if (!over) continue;
    taken = true;
    if (m.down && !m.was_down) {
      t.held = true;
      actions.start(t.action);
    }
  }
  return taken;
}

}  // namespace

core::MouseReport update_panels(LayerState& state, const LayerInputs& in, const MouseButtons& mouse,
                                LayerActions& actions) {
  const VariableSlots& vars = *in.vars;
  Plane& plane = *in.plane;
  // The target and panel pointer are cleared on each call, so draw_mouse sees only what this call
  // finds.
  state.target = {};
  state.panel_pointer = nullptr;
  core::MouseReport report;
  if (value(vars, var::MOUSE_MODE) > 0 && !plane.empty()) {
    const script::OverlayRecord* pointer = in.pointer;
    const int pw = pointer ? pointer->width : 0, ph = pointer ? pointer->height : 0;
    // The mouse is held inside the plane with room for the pointer; a 320-wide plane and a 16-wide
    // pointer allow x from 0 to 303.
    const int mx = std::clamp(mouse_coord(vars, var::MOUSE_X), 0, std::max(plane.width - 1 - pw, 0));
    const int my = std::clamp(mouse_coord(vars, var::MOUSE_Y), 0, std::max(plane.height - 1 - ph, 0));
    report.position = core::MousePoint{mx, my};
    // The last visible panel under the mouse: the one drawn on top.
    script::PanelRecord* touched = nullptr;
    for (script::ScreenElement* e : in.layers) {
      if (e->layer_kind != script::LayerKind::panel || !e->visible()) continue;
      auto* p = static_cast<script::PanelRecord*>(e);
      const Picture* map = picture_of(p->pan_map);
      if (!map) continue;
      const PanelPlace place = panel_place(in, *p);
      if (mx >= place.x && my >= place.y && mx < place.x + map->width && my < place.y + map->height) touched = p;
    }
    if (touched) {
      const PanelPlace place = panel_place(in, *touched);
      const int x = mx - place.x, y = my - place.y;
      state.target.panel = touched;
      state.panel_pointer = touched->msprite;
      // Buttons are tried first, then sliders, then menu texts, and the first to take the mouse
      // sets element 0, 1 or 2. A press on bare panel starts the panel's if_klick action.
      if (try_buttons(*touched, x, y, mouse, actions))
        state.target.element = 0;
      else if (try_sliders(*touched, x, y, mouse))
        state.target.element = 1;
      else if (try_menu_texts(*touched, x, y, mouse, actions))
        state.target.element = 2;
      else if (mouse.down && !mouse.was_down)
        actions.start(touched->if_klick);
    } else {
      // Away from the panels, the mouse's offset from the screen centre is turned into an angle
      // across PLAYER_ARC and added to PLAYER_ANGLE.
      const Fixed width = value(vars, var::SCREEN_WIDTH) > 0 ? value(vars, var::SCREEN_WIDTH) : to_fixed(plane.width);
      const std::int64_t centre = width / 2 + value(vars, var::SCREEN_X) - to_fixed(mx);
      const std::int64_t angle =
          centre * value(vars, var::PLAYER_ARC) / std::max<Fixed>(width, 1) + value(vars, var::PLAYER_ANGLE);
      // The angle is wrapped into 0..kFullTurn-1, negatives included. With SCREEN_X 0, the mouse
      // at the centre gives PLAYER_ANGLE, and at x 0 it gives PLAYER_ANGLE + PLAYER_ARC/2.
      report.angle = static_cast<Fixed>(((angle % kFullTurn) + kFullTurn) % kFullTurn);
    }
  }
  // Panels are drawn after the mouse is handled, so a press shows in the same frame, and they are
  // drawn even while the mouse is off.
  for (script::PanelRecord* p : in.panel_slots)
    if (p) draw_panel(state, in, *p);
  return report;
}

void follow_touch(LayerState& state, script::MapObject* object, const script::Texture* texture,
                  LayerActions& actions) {
  // On a change of texture or object, the old texture's release action runs with the old object,
  // then the new texture's touch action runs. The same pair again starts nothing.
  if (texture != state.touched_texture || object != state.touched_object) {
    if (state.touched_texture) actions.start_with(state.touched_texture->if_release, state.touched_object);
    if (texture) actions.start_with(texture->if_touch, object);
  }
  state.touched_texture = texture;
  state.touched_object = object;
}

// ---------------------------------------------------------------------------------------------------
// The frame's layers

namespace {

void draw_text_slots(const LayerInputs& in) {
  for (const script::TextRecord* t : in.text_slots)
    if (t) draw_text(in, *t);
}

void draw_map_layer(const LayerInputs& in) { draw_map(*in.plane, *in.vars, in.map); }

void draw_element(LayerState& state, const LayerInputs& in, script::ScreenElement& e) {
  switch (e.layer_kind) {
    case script::LayerKind::text:
      draw_text(in, static_cast<const script::TextRecord&>(e));
      break;
    case script::LayerKind::overlay:
      draw_overlay(in, static_cast<const script::OverlayRecord&>(e));
      break;
    case script::LayerKind::panel:
      draw_panel(state, in, static_cast<script::PanelRecord&>(e));
      // draw_panel sets its own shown flag, so the panel case returns before the line below.
      return;
  }
  e.shown = true;
}

// Returns TOUCH_STATE with this frame's touch bits, or nothing while the mouse is off.
std::optional<Fixed> draw_mouse(const LayerState& state, const LayerInputs& in) {
  const VariableSlots& vars = *in.vars;
  if (value(vars, var::MOUSE_MODE) <= 0) return std::nullopt;
  const int mx = fixed_int(value(vars, var::MOUSE_X)), my = fixed_int(value(vars, var::MOUSE_Y));
  // Bits 0x100 and 0x10 belong to this frame. They are cleared here, then set for a touched
  // texture that has a touch action and for touch text that is shown.
  Fixed touch_state = value(vars, var::TOUCH_STATE) & ~Fixed{0x110};
  const script::Texture* touched = state.target.panel ? nullptr : state.touched_texture;
  if (touched && touched->if_touch) touch_state |= 0x100;
  // The touch text replaces the pointer when TOUCH_MODE is 1 or more and the texture has both a
  // touch text and a font.
  const bool touch_text = touched && touched->touch && touched->font && value(vars, var::TOUCH_MODE) >= kFixedOne;
  if (touch_text) {
    touch_state |= 0x10;
    StringStyle style;
    style.flags = script::kTextCenterX | script::kTextCenterY | script::kTextCondensed | script::kTextNarrow;
    draw_string(*in.plane, *touched->font, touched->touch->text, mx, my, style, in.view);
  } else {
    // A panel's own pointer, stored by update_panels, takes the place of the default one.
    const script::OverlayRecord* pointer = state.panel_pointer ? state.panel_pointer : in.pointer;
    if (pointer && !pointer->frames.empty() && pointer->frames[0].ovly) {
      const Picture& pic = pointer->frames[0].ovly->mask;
      Plane& plane = *in.plane;
      const int x = std::clamp(mx, 0, std::max(plane.width - pic.width, 0));
      const int y = std::clamp(my, 0, std::max(plane.height - pic.height, 0));
      blit(plane, x, y, pic, 0, 0, pic.width, pic.height, true, frame_rect(plane));
    }
  }
  return touch_state;
}

}  // namespace

core::MouseReport draw_layers(LayerState& state, const LayerInputs& in) {
  if (!in.plane || in.plane->empty()) return {};
  const VariableSlots& vars = *in.vars;
  const Fixed text_layer = value(vars, var::TEXT_LAYER);
  const Fixed map_layer = value(vars, var::MAP_LAYER);
  // A TEXT_LAYER or MAP_LAYER below 1 draws that layer first, under every overlay, with texts
  // before the map.
  if (text_layer < kFixedOne) draw_text_slots(in);
  if (map_layer < kFixedOne) draw_map_layer(in);
  for (int i = 0; i < 16; ++i) {
    script::OverlayRecord* o = in.overlay_slots[static_cast<std::size_t>(i)];
    script::OverlayRecord*& shown = state.overlays_shown[static_cast<std::size_t>(i)];
    // An overlay that has left its slot is marked not shown before the slot takes its new overlay.
    if (shown != o && shown) shown->shown = false;
    shown = o;
    if (o) {
      draw_overlay(in, *o);
      o->shown = true;
    }
    // A TEXT_LAYER with integer part i+1 puts the text slots just over overlay slot index i, so
    // TEXT_LAYER 3 draws them after index 2.
    if (fixed_int(text_layer) == i + 1) draw_text_slots(in);
  }
  bool map_drawn = false;
  for (script::ScreenElement* e : in.layers) {
    // The map goes in before the first element whose layer is MAP_LAYER or more, or after all
    // elements if there is none.
    if (!map_drawn && e->layer >= map_layer) {
      draw_map_layer(in);
      map_drawn = true;
    }
    // A hidden element loses its shown mark, so a panel redraws in full when it shows again.
    if (e->visible())
      draw_element(state, in, *e);
    else
      e->shown = false;
  }
  if (!map_drawn) draw_map_layer(in);
  core::MouseReport report;
  // The pointer or touch text is drawn last, over every layer.
  report.touch_state = draw_mouse(state, in);
  return report;
}

}  // namespace orbek::render
