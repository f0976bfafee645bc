// TEXTURE definitions and the texture setters.
//
// A texture's frame table holds SIDES x CYCLES entries, all cycles of the first side, then those of the
// second side, and so on; the first CYCLES entries also carry the per-cycle delay and sound-trigger
// bits, and the first SIDES entries the per-side mirror bits, whatever bitmaps they hold.
#include <algorithm>
#include <string>

#include "core/result.h"
#include "script/def_values.h"
#include "script/handlers.h"
#include "script/world_defs.h"

namespace orbek::script {
namespace {

using Status = DeclareResult::Status;

// CYCLES above this fails in read_cycles. A CYCLES of 0 is accepted, and every reader then counts
// it as 1 through std::max.
constexpr int kCyclesMax = 1023;
// DELAY values must lie in 1 .. 536870911 (2^29 - 1). apply_delays also masks each value with
// kFrameDelayMask when it stores it.
constexpr std::uint32_t kDelayMax = 536870911;
// A DELAY read before BMAPS stops taking numbers after this many.
constexpr std::size_t kEarlyDelaysMax = 1024;  // "-V356": delays remembered until BMAPS comes

// The words FLAGS may name. ROPE and REFLECT set the same bit. read_flags passes kind bit 1 with
// this table.
constexpr FlagWord kTextureFlagWords[] = {
    {"ONESHOT", kTexOneshot},       {"CONDENSED", kTexCondensed}, {"SKY", kTexSky},         {"SVIS", kTexSvis},
    {"SLOOP", kTexSloop},           {"FLOOR", kTexFloor},         {"GHOST", kTexGhost},     {"SAVE", kTexSave},
    {"DIAPHANOUS", kTexDiaphanous}, {"WALKING", kTexWalking},     {"NARROW", kTexNarrow},   {"NO_CLIP", kTexNoClip},
    {"BEHIND", kTexBehind},         {"SHADOW", kTexShadow},       {"REFLECT", kTexReflect}, {"ROPE", kTexReflect},
    {"LIGHTMAP", kTexLightmap},     {"CLIP", kTexClip},           {"STANDBY", kTexStandby}, {"WIRE", kTexWire},
    {"CLUSTER", kTexCluster},
};

// s.current is what block_texture set: the declared texture, or the scratch record during a
// reload. The cast holds only inside a TEXTURE block.
Texture& open_texture(ScriptReader& s) { return static_cast<Texture&>(*s.current); }

// A FLIC, MODEL or TITLE builds its own one-entry frame table. BMAPS, SCYCLES and MIRROR use this
// test to refuse such a texture.
bool has_content(const Texture& t) { return t.flags & (kTexFlic | kTexModel | kTexText); }

// Used where this file itself finds the error: it logs one report and yields Result::failed. Lexer
// and lookup failures return Result::failed without a report here.
Result fail(ScriptReader& s) {
  s.log.report();
  return Result::failed;
}

// Delays into the first entries' words.
void apply_delays(Texture& t, const std::vector<std::uint32_t>& delays) {
  // Only as many delays as there are entries are written; extra ones are dropped. Each write keeps
  // the word's other bits. For example, three delays over a two-entry table set entries 0 and 1
  // only.
  const std::size_t n = std::min(delays.size(), t.frames.size());
  for (std::size_t i = 0; i < n; ++i)
    t.frames[i].word = (t.frames[i].word & ~kFrameDelayMask) | (delays[i] & kFrameDelayMask);
}

Result read_bmaps(ScriptReader& s, Texture& t) {
  // BMAPS is taken once only, and never after FLIC, MODEL or TITLE.
  if (has_content(t) || !t.frames.empty()) return fail(s);
  // The table needs sides x cycles bitmaps, with 0 counting as 1. For example, SIDES 2 and CYCLES
  // 3 need 6 names: the three cycles of side 1, then those of side 2.
  const int count = std::max(t.sides, 1) * std::max(t.cycles, 1);
  std::vector<TextureFrame> frames;
  while (auto tok = s.lexer.next()) {
    // One name too many fails before it is looked up.
    if (static_cast<int>(frames.size()) >= count) return fail(s);
    TextureFrame f;
    // A null word leaves the entry without a bitmap. set_object_texture later shows the first
    // entry that has one.
    if (!is_null_word(*tok)) {
      f.bmap = s.model.find_as<Bmap>(tok->text, Kind::bmap);
      if (!f.bmap) return Result::failed;
    }
    frames.push_back(f);
  }
  // Fewer names than the count fail as well, so the table always has exactly sides x cycles
  // entries.
  if (static_cast<int>(frames.size()) != count) return fail(s);
  // By default the sound triggers at the first cycle. SCYCLE and SCYCLES move or widen this.
  frames[0].word |= kFrameSound;
  t.frames = std::move(frames);
  // Delays that a "-V356" DELAY gave before this BMAPS are written now.
  if (s.definition.delays_given) apply_delays(t, s.definition.early_delays);
  return Result::done;
}

Result read_delays(ScriptReader& s, Texture& t) {
  std::vector<std::uint32_t> delays;
  auto read_one = [&]() {
    int v = 0;
    if (!s.lexer.read_int(v)) return false;
    // Zero and negative delays are refused with a report. A failed read_int returns without one.
    if (v < 1 || static_cast<std::uint32_t>(v) > kDelayMax) {
      s.log.report();
      return false;
    }
    delays.push_back(static_cast<std::uint32_t>(v));
    return true;
  };
  if (t.frames.empty()) {
    // Before BMAPS there is no table to write into, so only "-V356" accepts the values. They are
    // kept in s.definition until read_bmaps or texture_end.
    if (!s.options.v356) return fail(s);
    // Remembered until BMAPS gives the frame table.
    while (s.lexer.tokens_left() && delays.size() < kEarlyDelaysMax)
      if (!read_one()) return Result::failed;
    // With no tokens left, one value is still demanded, so an empty DELAY fails inside read_one.
    if (delays.empty() && !read_one()) return Result::failed;
    s.definition.early_delays = std::move(delays);
    s.definition.delays_given = true;
    return Result::done;
  }
  // FLIC and MODEL textures take one delay. Every other texture takes one per cycle, which
  // apply_delays writes to entries 0 .. cycles-1, the first side's cycles. For example, CYCLES 3
  // SIDES 2 reads three delays into entries 0, 1 and 2.
  const int wanted = (t.flags & (kTexFlic | kTexModel)) ? 1 : std::max(t.cycles, 1);
  for (int i = 0; i < wanted; ++i)
    if (!read_one()) return Result::failed;
  apply_delays(t, delays);
  return Result::done;
}

// SCYCLES and MIRROR: one number per cycle or side; positive ones set the bit.
Result read_bit_list(ScriptReader& s, Texture& t, int count, std::uint32_t bit) {
  // Needs a BMAPS table; a FLIC, MODEL or TITLE texture is refused.
  if (t.frames.empty() || has_content(t)) return fail(s);
  // count is CYCLES or SIDES as given, with 0 read as one value.
  count = std::max(count, 1);
  for (int i = 0; i < count; ++i) {
    int v = 0;
    if (!s.lexer.read_int(v)) return Result::failed;
    // Values beyond the table are still read, so the whole list is consumed.
    if (static_cast<std::size_t>(i) >= t.frames.size()) continue;
    auto& word = t.frames[static_cast<std::size_t>(i)].word;
    // Zero or negative clears the bit, so a later list can undo an earlier one.
    word = v > 0 ? (word | bit) : (word & ~bit);
  }
  return Result::done;
}

Result read_offsets(ScriptReader& s, Texture& t, bool x) {
  // Offsets need a frame table: BMAPS, TITLE, FLIC or MODEL must come first.
  if (t.frames.empty()) return fail(s);
  auto values = read_fixed_list(s, false);
  if (!values) return Result::failed;
  // One value applies to every entry; otherwise there must be exactly one per entry. For example,
  // a 6-entry table takes 1 or 6 values.
  if (values->size() != 1 && values->size() != t.frames.size()) return fail(s);
  for (std::size_t i = 0; i < t.frames.size(); ++i) {
    const Fixed v = values->size() == 1 ? values->front() : (*values)[i];
    (x ? t.frames[i].offset_x : t.frames[i].offset_y) = v;
  }
  return Result::done;
}

Result read_scale(ScriptReader& s, Texture& t) {
  Fixed v = 0;
  if (!read_fixed_value(s, v)) return Result::failed;
  // SCALE sets both axes to the one value.
  t.scale_x = t.scale_y = v;
  return Result::done;
}

Result read_scale_xy(ScriptReader& s, Texture& t) {
  // The && stops at the first failure, so SCALE_Y is not read when SCALE_X fails.
  return read_result(read_fixed_value(s, t.scale_x) && read_fixed_value(s, t.scale_y));
}

// SIDES, and FRAME (at least one side): the BMAPs already given must have the count, which only the
// 3.68 form lets a later SIDES repeat.
Result read_side_count(ScriptReader& s, Texture& t, bool frame) {
  int n = 0;
  if (!s.lexer.read_int(n)) return Result::failed;
  // FRAME 0 or a negative FRAME becomes one side.
  if (frame && n < 1) n = 1;
  // Only a BMAPS table counts. The one-entry table of a FLIC, MODEL or TITLE does not block a
  // later SIDES or FRAME.
  const bool bitmaps_given = !t.frames.empty() && !has_content(t);
  // After BMAPS, a changed side count would not match the table's size. Only "-V368" with the same
  // number passes.
  if (bitmaps_given && !(s.options.v368 && n == t.sides)) return fail(s);
  t.sides = n;
  // The animated bit is set here and never cleared, so SIDES 1 after SIDES 2 keeps it.
  if (n > 1) t.flags |= kTexAnimated;
  return Result::done;
}

Result read_sides(ScriptReader& s, Texture& t) { return read_side_count(s, t, false); }
Result read_frame(ScriptReader& s, Texture& t) { return read_side_count(s, t, true); }

Result read_cycles(ScriptReader& s, Texture& t) {
  int n = 0;
  if (!s.lexer.read_int(n)) return Result::failed;
  // 0 .. kCyclesMax; a negative count is refused too.
  if (n < 0 || n > kCyclesMax) return fail(s);
  t.cycles = n;
  // As with sides, more than one cycle marks the texture animated.
  if (n > 1) t.flags |= kTexAnimated;
  return Result::done;
}

Result read_random(ScriptReader& s, Texture& t) {
  Fixed v = 0;
  if (!read_fixed_value(s, v)) return Result::failed;
  // RANDOM may be 0 but never negative.
  if (v < 0) return fail(s);
  t.random = v;
  return Result::done;
}

// A texture's SOUND is taken only while sound is on.
Result read_sound(ScriptReader& s, Texture& t) {
  Sound* sound = nullptr;
  if (!read_named(s, Kind::sound, sound)) return Result::failed;
  // The SOUND name must still be valid when sound is off, but it is then dropped. Without hooks
  // the sound is always taken.
  if (s.model.hooks && !s.model.hooks->sound_active()) return Result::done;
  t.sound = sound;
  t.flags |= kTexHasSound;
  return Result::done;
}

Result read_scycle(ScriptReader& s, Texture& t) {
  int n = 0;
  if (!s.lexer.read_int(n)) return Result::failed;
  // n ranges over 1 .. CYCLES, with a CYCLES of 0 allowing only 1.
  if (n < 1 || n > std::max(t.cycles, 1)) return fail(s);
  // A FLIC or MODEL keeps the cycle number instead of frame bits.
  if (t.flags & (kTexFlic | kTexModel)) {
    t.scycle = n;
    return Result::done;
  }
  // Checked after the cycle range: n must also name an entry. For example, a TITLE texture with
  // CYCLES 3 has one entry, so SCYCLE 2 fails.
  if (static_cast<std::size_t>(n) > t.frames.size()) return fail(s);
  // The sound plays at cycle n only.
  for (int i = 0; i < std::max(t.cycles, 1) && static_cast<std::size_t>(i) < t.frames.size(); ++i)
    t.frames[static_cast<std::size_t>(i)].word &= ~kFrameSound;
  // SCYCLE n marks entry n-1; for example, SCYCLE 2 sets entry 1.
  t.frames[static_cast<std::size_t>(n - 1)].word |= kFrameSound;
  return Result::done;
}

// SCYCLES can mark several cycles at once, unlike SCYCLE, which keeps only one.
Result read_scycles(ScriptReader& s, Texture& t) { return read_bit_list(s, t, t.cycles, kFrameSound); }
Result read_mirror(ScriptReader& s, Texture& t) { return read_bit_list(s, t, t.sides, kFrameMirror); }
Result read_offset_x(ScriptReader& s, Texture& t) { return read_offsets(s, t, true); }
Result read_offset_y(ScriptReader& s, Texture& t) { return read_offsets(s, t, false); }
// Kind bit 1 is passed to read_flag_list, the same value as the WALL bit of the object flag table.
Result read_flags(ScriptReader& s, Texture& t) { return read_result(read_flag_list(s, kTextureFlagWords, 1, t.flags)); }
Result read_font(ScriptReader& s, Texture& t) { return read_result(read_named(s, Kind::font, t.font)); }
Result read_touch(ScriptReader& s, Texture& t) { return read_result(read_string_ref(s, t.touch)); }
Result read_attach(ScriptReader& s, Texture& t) { return read_result(read_named(s, Kind::texture, t.attach)); }

// A TITLE texture shows its text drawn with its FONT: it has no BMAPs, FLIC or MODEL.
Result read_title(ScriptReader& s, Texture& t) {
  // A second TITLE also fails, because the first leaves a one-entry table.
  if (!t.frames.empty() || (t.flags & (kTexFlic | kTexModel))) return fail(s);
  if (!read_string_ref(s, t.title)) return Result::failed;
  t.flags |= kTexText;
  // One empty entry gives later DELAY and OFFSET statements a table, and keeps texture_end from
  // failing for a missing table.
  t.frames.assign(1, TextureFrame{});
  return Result::done;
}

// A FLIC texture's one frame is the FLIC's current picture.
Result read_flic(ScriptReader& s, Texture& t) {
  // FLIC is refused after BMAPS, TITLE or MODEL, and given twice.
  if (!t.frames.empty() || has_content(t)) return fail(s);
  if (!read_named(s, Kind::flic, t.flic)) return Result::failed;
  t.flags |= kTexFlic | kTexAnimated;
  t.sides = 1;
  // The FLIC's frame count overwrites any CYCLES given; without hooks it is 1. texture_end caps
  // sides and cycles again against the count.
  t.cycles = s.model.hooks ? s.model.hooks->flic_frame_count(*t.flic) : 1;
  t.frames.assign(1, TextureFrame{});
  // The entry points into the FLIC's own record, so whatever the FLIC draws there is what the
  // texture shows.
  t.frames[0].bmap = &t.flic->picture;  // the FLIC's current frame
  return Result::done;
}

Result read_model(ScriptReader& s, Texture& t) {
  if (!t.frames.empty() || has_content(t)) return fail(s);
  if (!read_named(s, Kind::model, t.model)) return Result::failed;
  t.flags |= kTexModel | kTexAnimated;
  // A CYCLES above 1 given before MODEL is kept; otherwise the model's frame count is used. A
  // CYCLES after MODEL overwrites either.
  if (t.cycles <= 1) t.cycles = static_cast<int>(t.model->mdl.frames.size());
  t.frames.assign(1, TextureFrame{});
  return Result::done;
}

struct TextureProperty {
  std::string_view keyword;
  Result (*read)(ScriptReader&, Texture&);
};
// Searched in order without case; the first match reads. BMAP is another name for BMAPS.
constexpr TextureProperty kTextureProperties[] = {
    {"SCALE", read_scale},
    {"SCALE_XY", read_scale_xy},
    {"SCALE_X", read_fixed_member<Texture, &Texture::scale_x>},
    {"SCALE_Y", read_fixed_member<Texture, &Texture::scale_y>},
    {"SIDES", read_sides},
    {"FRAME", read_frame},
    {"CYCLES", read_cycles},
    {"BMAPS", read_bmaps},
    {"BMAP", read_bmaps},
    {"DELAY", read_delays},
    {"RANDOM", read_random},
    {"SOUND", read_sound},
    {"SCYCLE", read_scycle},
    {"SCYCLES", read_scycles},
    {"MIRROR", read_mirror},
    {"SDIST", read_fixed_member<Texture, &Texture::sdist>},
    {"SVDIST", read_fixed_member<Texture, &Texture::svdist>},
    {"SVOL", read_fixed_member<Texture, &Texture::svol>},
    {"AMBIENT", read_fixed_member<Texture, &Texture::ambient>},
    {"ALBEDO", read_fixed_member<Texture, &Texture::albedo>},
    {"RADIANCE", read_fixed_member<Texture, &Texture::radiance>},
    {"POS_X", read_fixed_member<Texture, &Texture::pos_x>},
    {"POS_Y", read_fixed_member<Texture, &Texture::pos_y>},
    {"FAR_DIST", read_fixed_member<Texture, &Texture::far_dist>},
    {"FAR_COLOR", read_fixed_member<Texture, &Texture::far_color>},
    {"MAP_COLOR", read_fixed_member<Texture, &Texture::map_color>},
    {"OFFSET_X", read_offset_x},
    {"OFFSET_Y", read_offset_y},
    {"FLAGS", read_flags},
    {"FONT", read_font},
    {"TOUCH", read_touch},
    {"TITLE", read_title},
    {"IF_TOUCH", read_action_member<Texture, &Texture::if_touch>},
    {"IF_RELEASE", read_action_member<Texture, &Texture::if_release>},
    {"IF_KLICK", read_action_member<Texture, &Texture::if_klick>},
    {"ATTACH", read_attach},
    {"FLIC", read_flic},
    {"MODEL", read_model},
};

Result texture_property(ScriptReader& s) {
  Texture& t = open_texture(s);
  for (const TextureProperty& p : kTextureProperties)
    if (equal_no_case(s.current_keyword, p.keyword)) return p.read(s, t);
  // Keywords not in the table are left to the caller as Result::nothing.
  return Result::nothing;
}

Result texture_end(ScriptReader& s) {
  Texture& t = open_texture(s);
  // The early delays belong to this block only, so they are dropped here whether or not the block
  // succeeds.
  s.definition.delays_given = false;
  s.definition.early_delays.clear();
  Result r = Result::done;
  // A block that gave none of BMAPS, TITLE, FLIC or MODEL has no frame table and fails.
  if (t.frames.empty()) {
    s.log.report();
    r = Result::failed;
  } else {
    // A looping sound is not triggered per cycle.
    if (t.flags & kTexSloop) {
      // Every entry loses its trigger bit and the texture loses kTexHasSound, whatever SCYCLE or
      // SCYCLES set.
      for (TextureFrame& f : t.frames) f.word &= ~kFrameSound;
      t.flags &= ~kTexHasSound;
    }
    // STANDBY skips the text picture. Otherwise FONT and TITLE are both needed, in any order,
    // since the picture is drawn only now.
    if ((t.flags & kTexText) && !(t.flags & kTexStandby)) {
      if (!t.font || !t.title) {
        s.log.report();
        r = Result::failed;
      } else {
        draw_text_picture(*t.font, t.title->text, t.text_picture);
      }
    }
    // Zero counts become 1 from here on.
    t.sides = std::max(t.sides, 1);
    t.cycles = std::max(t.cycles, 1);
    // A FLIC has no more sides than frames, and sides + cycles - 1 never exceeds the frames. For
    // example, 10 frames with SIDES 4 CYCLES 9 give sides 4 and cycles 7.
    if ((t.flags & kTexFlic) && t.flic && s.model.hooks) {
      const int frames = std::max(s.model.hooks->flic_frame_count(*t.flic), 1);
      t.sides = std::min(t.sides, frames);
      t.cycles = std::min(t.cycles, frames - t.sides + 1);
    }
  }
  // During a reload the scratch record replaces the old one when the block raised no error.
  if (s.definition.reload_texture) {
    // The scratch record is destroyed when this scope ends, after its values are copied.
    std::unique_ptr<Texture> scratch = std::move(s.definition.reload_texture);
    Texture* old = s.definition.replaced;
    s.definition.replaced = nullptr;
    // Only a block that logged no new error replaces the old values; otherwise the old texture
    // stays as it was. Either way s.current goes back to the old record.
    if (old && s.log.count() == s.definition.errors_at_begin) *old = *scratch;
    s.current = old;
  }
  if (r == Result::done) {
    // After a reload, the record marked defined is the old one, not the scratch.
    Texture* finished = s.current ? static_cast<Texture*>(s.current) : &t;
    finished->defined = true;
  }
  return r;
}

}  // namespace

// The TITLE text drawn with the FONT: one row of glyph cells per line of text, as wide as the longest
// line.
bool draw_text_picture(const Font& font, std::string_view text, Picture& out) {
  // Splits at each '\n'. The i == size pass adds the last line, so "AB\nCDE" gives "AB" and "CDE".
  // A trailing newline adds an empty line, and empty text gives one empty line of width 0.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  std::size_t longest = 0;
  for (std::string_view l : lines) longest = std::max(longest, l.size());
  out = Picture{};
  // Size in pixels: for "AB\nCDE", 3 cells wide and 2 cells high.
  out.width = static_cast<int>(longest) * font.cell_width;
  out.height = static_cast<int>(lines.size()) * font.cell_height;
  // Zero-filled, so short lines and cells not covered by a glyph stay 0.
  out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
  for (std::size_t row = 0; row < lines.size(); ++row)
    for (std::size_t col = 0; col < lines[row].size(); ++col) {
      // The character's byte selects the glyph; the unsigned cast keeps bytes above 127 from
      // turning into negative indexes.
      const Picture& g = font.glyphs[static_cast<unsigned char>(lines[row][col])];
      // A glyph larger than the font's cell is clipped to the cell.
      for (int gx = 0; gx < std::min(g.width, font.cell_width); ++gx)
        for (int gy = 0; gy < std::min(g.height, font.cell_height); ++gy) {
          const int x = static_cast<int>(col) * font.cell_width + gx;
          const int y = static_cast<int>(row) * font.cell_height + gy;  // from the top
          // The pixels are stored column by column, each column from the bottom up. Text row y = 0
          // (the top) goes to index height - 1 of its column.
          out.pixels[static_cast<std::size_t>(x) * static_cast<std::size_t>(out.height) +
                     static_cast<std::size_t>(out.height - 1 - y)] = g.at(gx, gy);
        }
    }
  // Always answers true.
  return true;
}

Result block_texture(ScriptReader& s, std::string_view keyword) {
  // Not a TEXTURE block: another block reader may claim the keyword.
  if (!equal_no_case(keyword, "TEXTURE")) return Result::nothing;
  auto name = s.lexer.demand();
  if (!name) return Result::failed;
  DeclareResult r = s.model.declare(name->text, Kind::texture);
  if (!r.ok()) return Result::failed;
  s.block = BlockState::texture;
  s.current = r.object;
  // Properties are ignored and no end handler runs until the status below says the block really
  // edits a texture.
  s.property_reader = read_ignored;
  s.block_end = nullptr;
  s.definition.delays_given = false;
  s.definition.early_delays.clear();
  // Leftovers from an earlier block are cleared before this one begins.
  s.definition.reload_texture.reset();
  s.definition.replaced = nullptr;
  // A persistent texture keeps its values: the block is read but ignored.
  if (r.status == Status::persistent) return Result::done;
  if (r.status == Status::exists) {
    // An existing name is an error outside a world reload.
    if (!s.options.world_reload) return fail(s);
    // The block fills a scratch record.
    auto scratch = std::make_unique<Texture>();
    // The scratch carries the name and number because texture_end copies the whole record over the
    // old one.
    scratch->name = r.object->name;
    scratch->number = r.object->number;
    s.definition.replaced = static_cast<Texture*>(r.object);
    // texture_end compares this count to decide whether the block may replace the old texture.
    s.definition.errors_at_begin = s.log.count();
    s.current = scratch.get();
    s.definition.reload_texture = std::move(scratch);
  }
  s.property_reader = texture_property;
  s.block_end = texture_end;
  return Result::done;
}

// ---------------------------------------------------------------------------------------------------------
// Setters

namespace {

// The countdown of a cycle's delay; a DELAY of 0 counts as 1 with "-FCD".
Fixed countdown(const ObjectModel& s, Fixed loop_factor, const Texture& t) {
  // Taken from the first entry, that is the first cycle's delay; a texture without a frame table
  // counts 0.
  std::int64_t delay = t.frames.empty() ? 0 : t.delay(0);
  if (delay == 0 && s.rules.fcd) delay = 1;
  // The product is formed in 64 bits before narrowing back to Fixed.
  return static_cast<Fixed>(static_cast<std::int64_t>(loop_factor) * delay);
}

// TIME_FAC, read anew at each assignment, becomes the loop factor.
Fixed time_fac(const ObjectModel& s) { return s.variables.get(var::TIME_FAC); }

}  // namespace

void set_object_texture(ObjectModel& s, MapObject& o, Texture* t) {
  // The FLIC restarts on every assignment, including when the same texture is set again.
  if (t && (t->flags & kTexFlic) && s.hooks) s.hooks->flic_texture_restart(*t);
  // A looping sound stops whenever the object had any texture, even if the same one is set again.
  if (o.texture && o.looping_sound) {
    if (s.hooks) s.hooks->stop_object_sound(o);
    o.looping_sound = false;
  }
  Texture* previous = o.texture;
  o.texture = t;
  // A null texture leaves the object without one; its cycle, image and sizes are not touched.
  if (!t) return;
  o.side_base = 0;
  // CYCLE is a fixed value like every script number: cycle 1 is 1.0.
  if (t != previous || o.cycle == 0) o.cycle = kFixedOne;
  o.loop_factor = time_fac(s);
  o.countdown = countdown(s, o.loop_factor, *t);
  // A non-ONESHOT texture always plays. A ONESHOT stops play except with "-V308", where the play
  // bit is left as it was.
  if (!(t->flags & kTexOneshot))
    o.flags |= kObjPlay;
  else if (!s.rules.v308)
    o.flags &= ~kObjPlay;
  // The mirror bit comes from entry 0, the first side.
  o.mirror = !t->frames.empty() && (t->frames[0].word & kFrameMirror);
  // The shown frame: the first entry with a bitmap (entry 0 for FLIC, text and MODEL textures).
  o.frame = -1;
  // frame stays -1 and image null when no entry has a bitmap.
  o.image = nullptr;
  if (t->flags & (kTexFlic | kTexText | kTexModel)) {
    o.frame = 0;
    // A MODEL texture with its model shows no image; a FLIC shows its picture record, and a TITLE
    // its empty entry.
    if (!(t->flags & kTexModel) || !t->model) o.image = t->frames.empty() ? nullptr : t->frames[0].bmap;
  } else {
    for (std::size_t i = 0; i < t->frames.size(); ++i)
      if (t->frames[i].bmap) {
        o.frame = static_cast<int>(i);
        o.image = t->frames[i].bmap;
        break;
      }
  }
  // Sizes.
  const Model* model = (t->flags & kTexModel) ? t->model : nullptr;
  const Picture* picture = o.image ? &o.image->picture : nullptr;
  // A zero scale leaves that size as it was.
  if (o.kind == Kind::wall) {
    // A wall's width is SCALE_X times its length, from the wall's own geometry.
    if (t->scale_x != 0) o.size_x = fixed_mul_round(t->scale_x, o.length_or_angle);
    // For example, a picture 64 high with scale_y 1024 gives (65536 - 1) * 1024 / 1024 = 65535.
    if (picture && t->scale_y != 0)
      o.size_y = static_cast<Fixed>((static_cast<std::int64_t>(picture->height) * 1024 - 1) * 1024 / t->scale_y);
  } else if (model) {
    // A model's size uses its own width and height, not a picture.
    if (t->scale_x != 0) o.size_x = static_cast<Fixed>(static_cast<std::int64_t>(model->width) * 1048576 / t->scale_x);
    if (t->scale_y != 0) o.size_y = static_cast<Fixed>(static_cast<std::int64_t>(model->height) * 1048576 / t->scale_y);
  } else if (picture) {
    // For example, a picture 64 wide with scale_x 1024 gives (67108864 - 1024) / 1024 = 65535, the
    // same as the height formula.
    if (t->scale_x != 0)
      o.size_x = static_cast<Fixed>((static_cast<std::int64_t>(picture->width) * 1048576 - 1024) / t->scale_x);
    if (t->scale_y != 0)
      o.size_y = static_cast<Fixed>((static_cast<std::int64_t>(picture->height) * 1024 - 1) * 1024 / t->scale_y);
  }
  if (o.kind == Kind::wall && s.hooks) s.hooks->wall_light(o);
  // Only visible objects with a plain bitmap texture have their image chosen.
  if ((o.flags & kObjVisible) && !(t->flags & (kTexSky | kTexFlic | kTexText | kTexModel)) && s.hooks)
    s.hooks->choose_image(o);
}

namespace {

void set_plane_texture(ObjectModel& s, Region& r, Texture* t, bool ceiling) {
  if (t && (t->flags & kTexFlic) && s.hooks) s.hooks->flic_texture_restart(*t);
  // A floor and a ceiling work the same way, through a reference to the matching texture slot and
  // plane state.
  Texture*& slot = ceiling ? r.ceil_tex : r.floor_tex;
  PlaneState& plane = ceiling ? r.ceil : r.floor;
  Texture* previous = slot;
  slot = t;
  // A plane's sound stops only when the texture it leaves is SLOOP, unlike set_object_texture.
  if (previous && (previous->flags & kTexSloop)) {
    if (s.hooks) s.hooks->stop_plane_sound(r, ceiling);
    plane.looping_sound = false;
  }
  if (!t) return;
  if (t != previous || plane.cycle == 0) plane.cycle = kFixedOne;
  // ONESHOT does not clear the play bit here, so a plane already playing keeps playing.
  if (!(t->flags & kTexOneshot)) r.flags |= ceiling ? kRegPlayC : kRegPlayF;
  plane.loop_factor = time_fac(s);
  plane.countdown = countdown(s, plane.loop_factor, *t);
  plane.image = nullptr;
  if (!t->frames.empty()) {
    // The entry is the cycle (fixed_int, at least 1) minus one, capped at the last entry. For
    // example, a cycle whose fixed_int is 5 on a 3-entry table shows entry 2.
    const std::size_t entry = std::min(static_cast<std::size_t>(std::max(fixed_int(plane.cycle), 1) - 1), t->frames.size() - 1);
    plane.image = t->frames[entry].bmap;
  }
  const std::uint32_t sky = ceiling ? kRegCeilSky : kRegFloorSky;
  // Sky planes get no row drawers; any other texture clears the sky bit and asks the hooks for
  // drawers.
  if (t->flags & kTexSky) {
    r.flags |= sky;
  } else {
    r.flags &= ~sky;
    if (s.hooks) s.hooks->choose_row_drawers(r, ceiling, plane.image);
  }
}

}  // namespace

void set_floor_texture(ObjectModel& s, Region& r, Texture* t) { set_plane_texture(s, r, t, false); }
void set_ceiling_texture(ObjectModel& s, Region& r, Texture* t) { set_plane_texture(s, r, t, true); }

}  // namespace orbek::script
