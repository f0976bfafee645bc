// PALETTE definitions: the colour table from a picture file, colour ranges, flags and the palette's
// step in the palette animation.
#include "core/result.h"
#include "script/def_values.h"
#include "script/handlers.h"

namespace orbek::script {
namespace {

using Status = DeclareResult::Status;

// Reads PALETTE blocks. `block_palette` declares the palette and, unless it is persistent or an
// existing one outside a world reload, resets it and installs `palette_property` and `palette_end`
// for the block. `palette_property` handles PALFILE, RANGE, CYCLE and FLAGS and returns nothing
// for any other keyword; `palette_end` marks the palette defined.
constexpr FlagWord kPaletteFlagWords[] = {{"HARD", kPalHard}, {"BLUR", kPalBlur}, {"AUTORANGE", kPalAutorange}};

// Reports the error to the log before failing, unlike a bare `Result::failed` from a read that
// failed.
Result fail(ScriptReader& s) {
  s.log.report();
  return Result::failed;
}

Result palette_property(ScriptReader& s) {
  auto& p = static_cast<Palette&>(*s.current);
  const std::string kw = s.current_keyword;
  if (equal_no_case(kw, "PALFILE")) {
    auto file = s.lexer.demand();
    if (!file) return Result::failed;
    if (!s.pictures) return Result::done;  // no picture loader: the colours stay as they are
    auto picture = s.pictures->load(file->text);
    // A file that cannot be loaded, or has no colour table, is an error; the colours stay as they
    // were.
    if (!picture || !picture->has_palette) return fail(s);
    p.colors = picture->palette;
    return Result::done;
  }
  if (equal_no_case(kw, "RANGE")) {
    int start = 0, length = 0;
    if (!s.lexer.read_int(start) || !s.lexer.read_int(length)) return Result::failed;
    // Start must lie in 2..254, length at least 2, and the range must end by entry 256: start 250
    // with length 6 passes, with length 7 fails.
    if (start < 2 || start > 254 || length < 2 || start + length > 256) return fail(s);
    if (static_cast<int>(p.ranges.size()) >= kPaletteRangesMax) return fail(s);
    p.ranges.push_back(ColorRange{static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(length)});
    return Result::done;
  }
  if (equal_no_case(kw, "CYCLE")) return read_fixed_value(s, p.cycle) ? Result::done : Result::failed;
  if (equal_no_case(kw, "FLAGS")) {
    if (!read_flag_list(s, kPaletteFlagWords, 1, p.flags)) return Result::failed;
    // Turning BLUR on also switches the blur tables on through the hooks, when there are any.
    if ((p.flags & kPalBlur) && s.model.hooks) s.model.hooks->blur_tables_on();
    return Result::done;
  }
  return Result::nothing;
}

Result palette_end(ScriptReader& s) {
  static_cast<Palette&>(*s.current).defined = true;
  return Result::done;
}

}  // namespace

Result block_palette(ScriptReader& s, std::string_view keyword) {
  if (!equal_no_case(keyword, "PALETTE")) return Result::nothing;
  auto name = s.lexer.demand();
  if (!name) return Result::failed;
  DeclareResult r = s.model.declare(name->text, Kind::palette);
  if (!r.ok()) return Result::failed;
  s.block = BlockState::palette;
  s.current = r.object;
  // Set before the early returns, so a persistent palette, or an existing one outside a world
  // reload, skips the block's statements.
  s.property_reader = read_ignored;
  s.block_end = nullptr;
  if (r.status == Status::persistent) return Result::done;
  if (r.status == Status::exists && !s.options.world_reload) return fail(s);
  auto& p = static_cast<Palette&>(*r.object);
  p.colors = {};
  p.ranges.clear();
  p.flags = 0;
  p.cycle = 0;
  p.defined = false;
  s.property_reader = palette_property;
  s.block_end = palette_end;
  return Result::done;
}

}  // namespace orbek::script
