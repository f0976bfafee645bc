// The PANEL, OVERLAY, TEXT and VIEW blocks. Each block fills a scratch copy of its record that starts
// from the kind's defaults; the copy replaces the object's record at the end of the block only when
// no error was counted since the block began, so a failed block leaves the old record as it was.
#include <algorithm>
#include <memory>

#include "core/result.h"
#include "script/def_values.h"
#include "script/handlers.h"
#include "script/layers.h"
#include "script/members.h"

namespace orbek::script {
namespace {

using Status = DeclareResult::Status;

// Reports one error to the log and returns failed. close_layer_block compares the log's count with
// the count taken when the block opened, so a reported error keeps the old record.
Result fail(ScriptReader& s) {
  s.log.report();
  return Result::failed;
}
// Turns a reader's success into done or failed. Unlike fail, it reports nothing itself.
Result done(bool ok) { return ok ? Result::done : Result::failed; }

// The integer properties that are stored as fixed values.
bool read_position(ScriptReader& s, std::string_view kw, Fixed& pos_x, Fixed& pos_y, Fixed& layer, bool& taken) {
  // Keywords are matched without regard to case. A keyword that is none of the three leaves target
  // null, so taken is false and the function returns true without reading a token. This lets the
  // caller go on to its own keywords.
  Fixed* target = equal_no_case(kw, "POS_X")   ? &pos_x
                  : equal_no_case(kw, "POS_Y") ? &pos_y
                  : equal_no_case(kw, "LAYER") ? &layer
                                               : nullptr;
  taken = target != nullptr;
  // When the keyword was taken, the result is whether the integer could be read into the chosen
  // field.
  return !target || read_int_as_fixed(s, *target);
}

bool read_int(ScriptReader& s, int& out) { return s.lexer.read_int(out); }

// The number after the last screen element: PANELs, OVERLAYs and TEXTs share one count.
int next_layer_number(const ObjectModel& m) {
  // Starting from 0 means an empty model gives 1. Records not yet numbered hold 0 and never raise
  // the maximum. Example: the highest panel number is 3 and the highest text number is 5, so the
  // result is 6. VIEWs are not counted.
  int n = 0;
  for (const auto& o : m.list(Kind::panel)) n = std::max(n, static_cast<const Panel&>(*o).record.number);
  for (const auto& o : m.list(Kind::overlay)) n = std::max(n, static_cast<const Overlay&>(*o).record.number);
  for (const auto& o : m.list(Kind::text)) n = std::max(n, static_cast<const Text&>(*o).record.number);
  return n + 1;
}

// A place after every element placed so far: the element goes after all of the same or a lower LAYER.
std::uint64_t next_place(const ObjectModel& m) {
  // VIEWs share this one sequence with the three screen kinds. Example: if the largest placed
  // value over all four kinds is 7, the result is 8.
  std::uint64_t p = 0;
  for (Kind k : {Kind::panel, Kind::overlay, Kind::text, Kind::view})
    for (const auto& o : m.list(k)) {
      switch (k) {
        case Kind::panel:
          p = std::max(p, static_cast<const Panel&>(*o).record.placed);
          break;
        case Kind::overlay:
          p = std::max(p, static_cast<const Overlay&>(*o).record.placed);
          break;
        case Kind::text:
          p = std::max(p, static_cast<const Text&>(*o).record.placed);
          break;
        // Only Kind::view reaches this branch, since the loop visits just the four kinds above.
        default:
          p = std::max(p, static_cast<const View&>(*o).record.placed);
          break;
      }
    }
  return p + 1;
}

// Opens the block: declares the name, answers whether it may be (re)defined, and starts the scratch
// copy from the kind's defaults.
template <class Obj>
Result open_layer_block(ScriptReader& s, Kind kind, BlockState state, PropertyReader property, BlockEnd end,
                        bool redefinable) {
  auto name = demand_text(s);
  if (!name) return Result::failed;
  DeclareResult r = s.model.declare(*name, kind);
  if (!r.ok()) return Result::failed;
  auto& o = static_cast<Obj&>(*r.object);
  // The reader is pointed at the object before any check. With read_ignored and no block end, an
  // early return below makes the block's property lines go to read_ignored, and nothing runs at
  // its end.
  s.block = state;
  s.current = &o;
  s.block_end = nullptr;
  s.property_reader = read_ignored;
  // A persistent object is left untouched. Its block is read but ignored.
  if (r.status == Status::persistent) return Result::done;
  // Redefining an already defined object is an error unless a world reload is running or the kind
  // is redefinable. The error is reported, and the body is ignored because of the reader set
  // above.
  if (r.status == Status::exists && o.defined && !s.options.world_reload && !redefinable) return fail(s);
  // A number of 0 means the element was never numbered, so a redefinition keeps its number. The
  // object's own number is still 0 at this point, so next_layer_number does not count it.
  if (kind != Kind::view && o.record.number == 0) {
    o.record.number = next_layer_number(s.model);
    o.record.placed = next_place(s.model);
  }
  // The scratch starts from default values, not from the old record. A redefinition must therefore
  // state again every property it wants kept.
  o.scratch = std::make_unique<typename Obj::RecordType>();
  // Any error counted from here until the block ends keeps the old record, even one reported by an
  // unrelated statement.
  o.errors_at_begin = s.log.count();
  s.property_reader = property;
  s.block_end = end;
  return Result::done;
}

// Ends the block: the scratch copy replaces the record when the block counted no error.
template <class Obj>
Result close_layer_block(ScriptReader& s, Obj& o) {
  // Moving the scratch out clears it, so a second end of the same block finds null and does
  // nothing. The scratch is also null when open_layer_block returned early.
  std::unique_ptr<typename Obj::RecordType> scratch = std::move(o.scratch);
  if (!scratch) return Result::done;
  // The scratch is freed here and the record stays as it was. The extra reported error keeps the
  // count changed.
  if (s.log.count() != o.errors_at_begin) return fail(s);
  // The number is saved because the scratch still holds the default 0.
  const int number = o.record.number;
  // The new record starts its run-time fields afresh (redraw counters, countdowns, grabs).
  o.record = std::move(*scratch);
  o.record.number = number;
  // The element is placed again at the end of the block. Example: its old place is 4 and the
  // largest in the model is 9, so it becomes 10 and is drawn after everything of its LAYER.
  o.record.placed = next_place(s.model);
  // view_list only lists VIEWs that have this flag set.
  o.defined = true;
  return Result::done;
}

// ---------------------------------------------------------------------------------------------------
// PANEL

constexpr FlagWord kPanelFlags[] = {{"REFRESH", kPanelRefresh},
                                    {"TRANSPARENT", kPanelTransparent},
                                    {"RELPOS", kPanelRelpos},
                                    {"VISIBLE", kLayerVisible}};

bool read_bmap(ScriptReader& s, Bmap*& out, bool allow_null) { return read_named(s, Kind::bmap, out, allow_null); }

bool read_xy(ScriptReader& s, int& x, int& y) { return read_int(s, x) && read_int(s, y); }

Result panel_digits(ScriptReader& s, PanelRecord& p) {
  DigitsElement e;
  if (!read_xy(s, e.x, e.y) || !read_int(s, e.length)) return Result::failed;
  // The length must be from 1 to 32 characters. The reads before this stop at the first failure,
  // because && short-circuits.
  if (e.length > 32 || e.length < 1) return fail(s);
  Fixed* v = nullptr;
  // Tokens are read in this order: font, factor, then the variable that supplies the shown value.
  if (!read_named(s, Kind::font, e.font) || !s.lexer.read_fixed(e.factor) || !read_variable(s, v))
    return Result::failed;
  e.variable = v;
  p.digits.push_back(e);
  return Result::done;
}

Result panel_bar(ScriptReader& s, PanelRecord& p, bool vertical) {
  BarElement e;
  e.vertical = vertical;
  Fixed* v = nullptr;
  // A bar reads x, y, length, a bitmap that must be given, factor and variable, in that order.
  if (!read_xy(s, e.x, e.y) || !read_int(s, e.length) || !read_bmap(s, e.bmap, false) ||
      !s.lexer.read_fixed(e.factor) || !read_variable(s, v))
    return Result::failed;
  e.variable = v;
  p.bars.push_back(e);
  return Result::done;
}

Result panel_button(ScriptReader& s, PanelRecord& p) {
  ButtonElement e;
  // The normal bitmap must be given; the pressed one may be none. The press action is read before
  // the release action.
  if (!read_xy(s, e.x, e.y) || !read_bmap(s, e.normal, false) || !read_bmap(s, e.pressed, true) ||
      !read_action(s, e.press) || !read_action(s, e.release))
    return Result::failed;
  p.buttons.push_back(e);
  return Result::done;
}

Result panel_slider(ScriptReader& s, PanelRecord& p, bool vertical) {
  SliderElement e;
  e.vertical = vertical;
  // A slider reads x, y, length, the knob bitmap and the SKILL it sets.
  if (!read_xy(s, e.x, e.y) || !read_int(s, e.length) || !read_bmap(s, e.knob, false) ||
      !read_named(s, Kind::skill, e.skill))
    return Result::failed;
  p.sliders.push_back(e);
  return Result::done;
}

Result panel_menu_text(ScriptReader& s, PanelRecord& p) {
  MenuTextElement e;
  // Font, both bitmaps and the text may each be none; the action is read last.
  if (!read_xy(s, e.x, e.y) || !read_named(s, Kind::font, e.font, true) || !read_bmap(s, e.normal, true) ||
      !read_bmap(s, e.hover, true) || !read_string_ref(s, e.text, true) || !read_action(s, e.action))
    return Result::failed;
  p.menu_texts.push_back(e);
  return Result::done;
}

Result panel_picture(ScriptReader& s, PanelRecord& p) {
  PictureElement e;
  Fixed* v = nullptr;
  if (!read_xy(s, e.x, e.y) || !read_named(s, Kind::texture, e.texture) || !read_variable(s, v)) return Result::failed;
  e.variable = v;
  p.pictures.push_back(e);
  return Result::done;
}

Result panel_window(ScriptReader& s, PanelRecord& p) {
  WindowElement e;
  Fixed *vx = nullptr, *vy = nullptr;
  // A window reads x, y, w, h, the bitmap, then two variables for its x and y.
  if (!read_xy(s, e.x, e.y) || !read_xy(s, e.w, e.h) || !read_bmap(s, e.bmap, false) || !read_variable(s, vx) ||
      !read_variable(s, vy))
    return Result::failed;
  e.variable_x = vx;
  e.variable_y = vy;
  p.windows.push_back(e);
  return Result::done;
}

Result panel_property(ScriptReader& s) {
  auto& panel = static_cast<Panel&>(*s.current);
  PanelRecord& p = *panel.scratch;
  const std::string kw = s.current_keyword;
  bool taken = false;
  // The position keywords are tried first. For a keyword this kind does not know, the function
  // returns nothing, so the caller can handle it.
  const bool ok = read_position(s, kw, p.pos_x, p.pos_y, p.layer, taken);
  if (taken) return done(ok);
  if (equal_no_case(kw, "PAN_MAP")) return done(read_bmap(s, p.pan_map, false));
  if (equal_no_case(kw, "MASK")) return done(read_bmap(s, p.mask, false));
  if (equal_no_case(kw, "IF_KLICK")) return done(read_action(s, p.if_klick));
  // The flags are matched against kPanelFlags.
  if (equal_no_case(kw, "FLAGS")) return done(read_flag_list(s, kPanelFlags, 1, p.flags));
  if (equal_no_case(kw, "MSPRITE")) {
    Overlay* o = nullptr;
    if (!read_named(s, Kind::overlay, o)) return Result::failed;
    // The pointer goes to the overlay's live record, not its scratch. A later redefinition
    // move-assigns into that same record, so the address stays the same.
    p.msprite = &o->record;
    return Result::done;
  }
  // Each element keyword appends one element, so repeating a line adds another element.
  if (equal_no_case(kw, "DIGITS")) return panel_digits(s, p);
  if (equal_no_case(kw, "HBAR")) return panel_bar(s, p, false);
  if (equal_no_case(kw, "VBAR")) return panel_bar(s, p, true);
  if (equal_no_case(kw, "BUTTON")) return panel_button(s, p);
  if (equal_no_case(kw, "HSLIDER")) return panel_slider(s, p, false);
  if (equal_no_case(kw, "VSLIDER")) return panel_slider(s, p, true);
  if (equal_no_case(kw, "MTEXT")) return panel_menu_text(s, p);
  if (equal_no_case(kw, "PICTURE")) return panel_picture(s, p);
  if (equal_no_case(kw, "WINDOW")) return panel_window(s, p);
  return Result::nothing;
}

Result panel_end(ScriptReader& s) { return close_layer_block(s, static_cast<Panel&>(*s.current)); }

// ---------------------------------------------------------------------------------------------------
// OVERLAY

constexpr FlagWord kOverlayFlags[] = {{"ABSPOS", kOverlayAbspos}, {"VISIBLE", kLayerVisible}};
constexpr std::uint32_t kDelayMax = 536870911;

Result overlay_ovlys(ScriptReader& s, OverlayRecord& o) {
  // A second OVLYS is an error.
  if (!o.frames.empty()) return fail(s);  // a second OVLYS
  // SIDES and CYCLES must come before OVLYS, because their values at this point set the count.
  // Negative values count as 0, and the product is taken in long long so it cannot overflow int.
  // Example: SIDES 4 and CYCLES 2 expect 8 names.
  const long long count = static_cast<long long>(std::max(fixed_int(o.sides), 0)) * std::max(fixed_int(o.cycles), 0);
  std::vector<OverlayFrame> frames;
  while (auto t = s.lexer.next()) {
    // The check comes before the push, so a name beyond the count fails at once.
    if (static_cast<long long>(frames.size()) >= count) return fail(s);
    auto* ovly = s.model.find_as<Ovly>(t->text, Kind::ovly);
    // An unknown name returns failed without a report from this function.
    if (!ovly) return Result::failed;
    frames.push_back({ovly, 0});
  }
  // Too few names also fail, and a count of 0 fails through the empty check.
  if (static_cast<long long>(frames.size()) != count || frames.empty()) return fail(s);
  const Ovly& first = *frames.front().ovly;
  // A width or height of 0 or less in the first OVLY falls back to its mask's size.
  o.width = first.width > 0 ? first.width : first.mask.width;
  o.height = first.height > 0 ? first.height : first.mask.height;
  o.size_x = to_fixed(o.width);
  o.size_y = to_fixed(o.height);
  // Frames are stored only after every check has passed, so a failed OVLYS leaves the list empty.
  o.frames = std::move(frames);
  return Result::done;
}

Result overlay_delay(ScriptReader& s, OverlayRecord& o) {
  // DELAY needs the frames that OVLYS creates.
  if (o.frames.empty()) return fail(s);  // DELAY before OVLYS
  // Reads max(CYCLES, 1) integers, one after another, into the delay of that many frames counted
  // from the first.
  const int cycles = std::max(fixed_int(o.cycles), 1);
  for (int i = 0; i < cycles; ++i) {
    int d = 0;
    if (!read_int(s, d)) return Result::failed;
    // The lower bound is checked before the unsigned cast, so a negative value cannot wrap into
    // range.
    if (d < 1 || static_cast<std::uint32_t>(d) > kDelayMax) return fail(s);
    o.frames[static_cast<std::size_t>(i)].delay = static_cast<std::uint32_t>(d);
  }
  o.delays_given = true;
  // Tokens left over also fail. Example: with CYCLES 3, "DELAY 2 4 6" passes, "DELAY 2 4" fails on
  // the missing read and "DELAY 2 4 6 8" fails here.
  return s.lexer.tokens_left() ? fail(s) : Result::done;
}

Result overlay_property(ScriptReader& s) {
  auto& overlay = static_cast<Overlay&>(*s.current);
  OverlayRecord& o = *overlay.scratch;
  const std::string kw = s.current_keyword;
  bool taken = false;
  const bool ok = read_position(s, kw, o.pos_x, o.pos_y, o.layer, taken);
  if (taken) return done(ok);
  if (equal_no_case(kw, "SIDES")) return done(read_int_as_fixed(s, o.sides));
  if (equal_no_case(kw, "SIDE")) return done(read_int_as_fixed(s, o.side));
  if (equal_no_case(kw, "CYCLES")) {
    int n = 0;
    if (!read_int(s, n)) return Result::failed;
    // Unlike SIDES, CYCLES must be at least 1.
    if (n < 1) return fail(s);
    o.cycles = to_fixed(n);
    return Result::done;
  }
  if (equal_no_case(kw, "OVLYS")) return overlay_ovlys(s, o);
  if (equal_no_case(kw, "DELAY")) return overlay_delay(s, o);
  if (equal_no_case(kw, "FLAGS")) return done(read_flag_list(s, kOverlayFlags, 1, o.flags));
  return Result::nothing;
}

Result overlay_end(ScriptReader& s) {
  auto& overlay = static_cast<Overlay&>(*s.current);
  // An overlay without frames gets a reported error, so the close that follows keeps the old
  // record.
  if (overlay.scratch && overlay.scratch->frames.empty()) s.log.report();  // an overlay without OVLYS
  return close_layer_block(s, overlay);
}

// ---------------------------------------------------------------------------------------------------
// TEXT

constexpr FlagWord kTextFlags[] = {
    {"CENTER", kTextCenterX | kTextCenterY}, {"CENTER_X", kTextCenterX}, {"CENTER_Y", kTextCenterY},
    {"CONDENSED", kTextCondensed},           {"NARROW", kTextNarrow},    {"VISIBLE", kLayerVisible}};

// The slots, made with the default count of one the first time a STRING needs them.
void ensure_slots(TextRecord& t) {
  // Does nothing when slots already exist.
  if (t.strings.empty()) t.strings.assign(1, nullptr);
}

Result text_strings(ScriptReader& s, TextRecord& t) {
  int n = 0;
  if (!read_int(s, n)) return Result::failed;
  // STRINGS needs n of at least 1. It must come before any STRING (which creates slots itself) and
  // cannot be used together with DATAVIEW.
  if (n < 1 || !t.strings.empty() || t.dataview) return fail(s);
  t.strings.assign(static_cast<std::size_t>(n), nullptr);
  return Result::done;
}

// Slots are filled in order from filled, and each STRING statement continues where the one before
// stopped. Example: STRINGS 3, then "STRING a b" and "STRING c" fill all three; a fourth string
// fails.
Result text_string(ScriptReader& s, TextRecord& t) {
  if (t.dataview) return fail(s);
  // Without STRINGS, one slot is made. "STRING a b" then fails on b, and a later STRINGS fails
  // because slots already exist.
  ensure_slots(t);
  if (t.filled >= static_cast<int>(t.strings.size())) return fail(s);  // no free slot
  while (s.lexer.tokens_left()) {
    // More strings than free slots leave tokens over.
    if (t.filled >= static_cast<int>(t.strings.size())) return fail(s);
    String* str = nullptr;
    if (!read_string_ref(s, str, true)) return Result::failed;
    t.strings[static_cast<std::size_t>(t.filled++)] = str;
  }
  return Result::done;
}

Result text_def_str(ScriptReader& s, TextRecord& t) {
  if (t.dataview || t.strings.empty()) return fail(s);
  String* str = nullptr;
  if (!read_string_ref(s, str, true)) return Result::failed;
  // DEF_STR puts one string into every slot not yet filled and marks all slots filled. A STRING
  // after it therefore fails.
  for (std::size_t i = static_cast<std::size_t>(t.filled); i < t.strings.size(); ++i) t.strings[i] = str;
  t.filled = static_cast<int>(t.strings.size());
  return Result::done;
}

Result text_property(ScriptReader& s) {
  auto& text = static_cast<Text&>(*s.current);
  TextRecord& t = *text.scratch;
  const std::string kw = s.current_keyword;
  bool taken = false;
  const bool ok = read_position(s, kw, t.pos_x, t.pos_y, t.layer, taken);
  if (taken) return done(ok);
  if (equal_no_case(kw, "FONT")) {
    if (!read_named(s, Kind::font, t.font)) return Result::failed;
    // The scale is reset to the FONT's cell size whenever FONT is given.
    t.scale_x = to_fixed(t.font->cell_width);
    t.scale_y = to_fixed(t.font->cell_height);
    return Result::done;
  }
  if (equal_no_case(kw, "FLAGS")) return done(read_flag_list(s, kTextFlags, 1, t.flags));
  if (equal_no_case(kw, "STRINGS")) return text_strings(s, t);
  if (equal_no_case(kw, "STRING")) return text_string(s, t);
  if (equal_no_case(kw, "DEF_STR")) return text_def_str(s, t);
  if (equal_no_case(kw, "INDEX")) return done(read_int_as_fixed(s, t.index));
  if (equal_no_case(kw, "SIZE_Y")) return done(read_int_as_fixed(s, t.size_y));
  if (equal_no_case(kw, "OFFSET_Y")) return done(read_int_as_fixed(s, t.offset_y));
  if (equal_no_case(kw, "VIEWPOS")) return done(read_int_as_fixed(s, t.viewpos));
  if (equal_no_case(kw, "DATAVIEW")) {
    if (!read_named(s, Kind::dataview, t.dataview)) return Result::failed;
    const std::size_t columns = t.dataview->database ? t.dataview->database->columns.size() : 0;
    // DATAVIEW makes one empty slot per database column, or none without a database, and resets
    // filled. From then on STRINGS, STRING and DEF_STR fail.
    t.strings.assign(columns, nullptr);
    t.filled = 0;
    return Result::done;
  }
  return Result::nothing;
}

Result text_end(ScriptReader& s) {
  auto& text = static_cast<Text&>(*s.current);
  if (TextRecord* t = text.scratch.get()) {
    // A TEXT needs a FONT, and either slots or a DATAVIEW. Each missing part reports an error, so
    // the close that follows keeps the old record.
    if (!t->font) s.log.report();
    if (t->strings.empty() && !t->dataview) s.log.report();
    // The shown string is picked in the scratch, so it moves into the record together with the
    // rest of the block.
    show_text_index(*t);
  }
  return close_layer_block(s, text);
}

// ---------------------------------------------------------------------------------------------------
// VIEW

constexpr FlagWord kViewFlags[] = {{"VISIBLE", kLayerVisible}};

Result view_property(ScriptReader& s) {
  auto& view = static_cast<View&>(*s.current);
  ViewRecord& v = *view.scratch;
  const std::string kw = s.current_keyword;
  bool taken = false;
  const bool ok = read_position(s, kw, v.pos_x, v.pos_y, v.layer, taken);
  if (taken) return done(ok);
  if (equal_no_case(kw, "SIZE_X")) return done(read_int_as_fixed(s, v.size_x));
  if (equal_no_case(kw, "SIZE_Y")) return done(read_int_as_fixed(s, v.size_y));
  if (equal_no_case(kw, "FLAGS")) return done(read_flag_list(s, kViewFlags, 1, v.flags));
  if (equal_no_case(kw, "GENIUS")) {
    auto t = s.lexer.demand();
    if (!t) return Result::failed;
    // A name not found keeps a genius already set: games name actors that a later map places.
    if (auto* o = s.model.lookup_as<MapObject>(t->text, Kind::thing)) {
      v.genius = o;
      return Result::done;
    }
    // When the name is not found, a genius given earlier in this block is kept. Otherwise the
    // current record's genius is carried over, since the scratch started with none. The statement
    // fails only when neither exists.
    if (v.genius || view.record.genius) {
      if (!v.genius) v.genius = view.record.genius;
      return Result::done;
    }
    return fail(s);
  }
  return Result::nothing;
}

Result view_end(ScriptReader& s) {
  auto& view = static_cast<View&>(*s.current);
  if (ViewRecord* v = view.scratch.get()) {
    const Fixed width = to_fixed(s.model.settings.video.width), height = to_fixed(s.model.settings.video.height);
    // Positions are clamped to the video size first, so the upper bound width - pos_x is never
    // negative, as std::clamp requires. Example: width 640, pos_x 600 and size_x 100 give a size_x
    // of 40.
    v->pos_x = std::clamp(v->pos_x, 0, width);
    v->pos_y = std::clamp(v->pos_y, 0, height);
    v->size_x = std::clamp(v->size_x, 0, width - v->pos_x);
    v->size_y = std::clamp(v->size_y, 0, height - v->pos_y);
  }
  return close_layer_block(s, view);
}

}  // namespace

Result block_panel(ScriptReader& s, std::string_view keyword) {
  // Any other keyword returns nothing, so the caller can try its other block handlers.
  if (!equal_no_case(keyword, "PANEL")) return Result::nothing;
  // PANEL, OVERLAY and TEXT may be redefined when the v308 option is set.
  return open_layer_block<Panel>(s, Kind::panel, BlockState::panel, panel_property, panel_end, s.options.v308);
}

Result block_overlay(ScriptReader& s, std::string_view keyword) {
  if (!equal_no_case(keyword, "OVERLAY")) return Result::nothing;
  return open_layer_block<Overlay>(s, Kind::overlay, BlockState::overlay, overlay_property, overlay_end,
                                   s.options.v308);
}

Result block_text(ScriptReader& s, std::string_view keyword) {
  if (!equal_no_case(keyword, "TEXT")) return Result::nothing;
  return open_layer_block<Text>(s, Kind::text, BlockState::text, text_property, text_end, s.options.v308);
}

Result block_view(ScriptReader& s, std::string_view keyword) {
  if (!equal_no_case(keyword, "VIEW")) return Result::nothing;
  // A VIEW may be redefined only during a world reload.
  return open_layer_block<View>(s, Kind::view, BlockState::view, view_property, view_end, false);
}

// ---------------------------------------------------------------------------------------------------
// The lists the renderer walks

void show_text_index(TextRecord& t) {
  const int slots = static_cast<int>(t.strings.size());
  int index = fixed_int(t.index);
  // An INDEX outside 1 to slots falls back to slot 1. Example: INDEX 5 with 3 slots shows slot 1.
  if (index < 1 || index > slots) index = 1;
  // With no slots nothing is shown. A slot never filled is itself null.
  t.shown = slots > 0 ? t.strings[static_cast<std::size_t>(index - 1)] : nullptr;
}

// The records are gathered kind by kind, then filtered and sorted.
std::vector<ScreenElement*> layer_list(ObjectModel& model) {
  std::vector<ScreenElement*> out;
  for (const auto& o : model.list(Kind::panel)) out.push_back(&static_cast<Panel&>(*o).record);
  for (const auto& o : model.list(Kind::overlay)) out.push_back(&static_cast<Overlay&>(*o).record);
  for (const auto& o : model.list(Kind::text)) out.push_back(&static_cast<Text&>(*o).record);
  // Declared but never defined (a name used before its block): not on the screen.
  std::erase_if(out, [](const ScreenElement* e) { return e->number == 0; });
  // The list is ordered by LAYER, then by place. Example: layer 2 with place 5 comes before layer
  // 2 with place 8, and both come after every layer 1 element.
  std::sort(out.begin(), out.end(), [](const ScreenElement* a, const ScreenElement* b) {
    return a->layer != b->layer ? a->layer < b->layer : a->placed < b->placed;
  });
  return out;
}

std::vector<ViewRecord*> view_list(ObjectModel& model) {
  std::vector<ViewRecord*> out;
  // VIEWs carry no number, so the defined flag is what keeps out names declared without a block.
  for (const auto& o : model.list(Kind::view)) {
    auto& v = static_cast<View&>(*o);
    if (v.defined) out.push_back(&v.record);
  }
  // VIEWs use the same order as the screen elements: LAYER first, then place.
  std::sort(out.begin(), out.end(), [](const ViewRecord* a, const ViewRecord* b) {
    return a->layer != b->layer ? a->layer < b->layer : a->placed < b->placed;
  });
  return out;
}

}  // namespace orbek::script
