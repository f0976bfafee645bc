#include "actions/select_builtins.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "script/layers.h"
#include "script/world_defs.h"

namespace orbek::actions {
namespace {

using script::Kind;
namespace Id = ::orbek::var;

// --- FIND --------------------------------------------------------------------------------------------

bool starts_with_no_case(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

int line_count(const script::String* s) {
  if (!s) return 0;  // an empty slot takes no room
  return 1 + static_cast<int>(std::count(s->text.begin(), s->text.end(), '\n'));
}

}  // namespace

namespace builtin {

// FIND text, s: scrolls a list text to the first slot that starts with s (an incremental search).
Result find(Interpreter& in, const Instruction& rec) {
  script::Object* a = in.operand_object(rec, 0);
  script::Object* b = in.operand_object(rec, 1);
  if (!a || a->kind != Kind::text || !b || b->kind != Kind::string) return Result::nothing;
  script::TextRecord& t = static_cast<script::Text&>(*a).record;
  const std::string_view wanted = static_cast<script::String&>(*b).text;
  if (!t.font || t.index < kFixedOne || t.strings.size() < 2) return Result::nothing;
  script::show_text_index(t);
  const Fixed cell = t.font->cell_height;
  Fixed result = -kFixedOne;
  int lines = 0;
  for (std::size_t i = 0; i < t.strings.size(); ++i) {
    const script::String* s = t.strings[i];
    if (result < 0 && s && starts_with_no_case(s->text, wanted)) {
      result = static_cast<Fixed>(i + 1) * kFixedOne;
      t.offset_y = cell * lines * kFixedOne;
    }
    lines += line_count(s);
  }
  in.variables().set(Id::RESULT, result);
  t.lines = lines * kFixedOne;
  t.size_y = cell * lines * kFixedOne;
  if (result > 0) {
    t.index = result;
    script::show_text_index(t);
  }
  return Result::done;
}

}  // namespace builtin

// --- NEXT_MY, NEXT_THERE, NEXT_MY_THERE ----------------------------------------------------------------

namespace {

// The next record after `from` in a list linked by `next` that `same` accepts; past the end the search
// starts again at `head` and ends at `from` itself, so a lone match finds itself.
template <class T, class Same>
T* next_in_list(T* head, T* from, Same same) {
  if (!from) return nullptr;
  for (T* o = from->next; o; o = o->next)
    if (same(*o)) return o;
  for (T* o = head; o && o != from; o = o->next)
    if (same(*o)) return o;
  return same(*from) ? from : nullptr;
}

script::MapObject* my_object(const Interpreter& in) {
  script::Object* o = in.my();
  return o && (o->kind == Kind::wall || o->kind == Kind::thing) ? static_cast<script::MapObject*>(o) : nullptr;
}

}  // namespace

namespace builtin {

Result next_my(Interpreter& in, const Instruction&) {
  const script::WorldLists* world = in.world().world;
  script::MapObject* my = my_object(in);
  if (!world || !my) return Result::nothing;
  const script::MapObject* definition = my->definition;
  in.set_my(next_in_list(world->objects, my, [&](const script::MapObject& o) {
    return definition && o.definition == definition;
  }));
  return Result::done;
}

Result next_there(Interpreter& in, const Instruction&) {
  const script::WorldLists* world = in.world().world;
  script::Object* o = in.there();
  if (!world || !o || o->kind != Kind::region) return Result::nothing;
  auto* there = static_cast<script::Region*>(o);
  const script::Region* definition = there->definition;
  in.set_there(next_in_list(world->regions, there, [&](const script::Region& r) {
    return definition && r.definition == definition;
  }));
  return Result::done;
}

Result next_my_there(Interpreter& in, const Instruction&) {
  const script::WorldLists* world = in.world().world;
  script::MapObject* my = my_object(in);
  if (!world || !my) return Result::nothing;
  const script::Region* region = my->region1;
  in.set_my(next_in_list(world->objects, my, [&](const script::MapObject& o) {
    return region && o.region1 == region;
  }));
  return Result::done;
}

// --- FADE_PAL, INFLATE ---------------------------------------------------------------------------------

Result fade_pal(Interpreter& in, const Instruction& rec) {
  script::Object* p = in.operand_object(rec, 0);
  if (!p || p->kind != Kind::palette) return Result::nothing;
  in.host().fade_palette(static_cast<script::Palette&>(*p), static_cast<Fixed>(in.operand_value(rec, 1)));
  return Result::done;
}

// A text texture shows its TITLE as it was when drawn; INFLATE draws it again from the current text,
// also for a STANDBY texture, which the end of its block left undrawn.
Result inflate(Interpreter& in, const Instruction& rec) {
  script::Object* o = in.operand_object(rec, 0);
  if (!o || o->kind != Kind::texture) return Result::nothing;
  auto& t = static_cast<script::Texture&>(*o);
  if (!(t.flags & script::kTexText) || !t.font || !t.title) return Result::nothing;
  script::draw_text_picture(*t.font, t.title->text, t.text_picture);
  return Result::done;
}

}  // namespace builtin

// --- the SELECT family ---------------------------------------------------------------------------------

namespace {

// The text of an entry's value in a field, when it holds one of a text kind.
const std::string* text_value(const script::DatabaseRow& row, std::size_t field) {
  const script::Object* o = field < row.objects.size() ? row.objects[field] : nullptr;
  if (!o) return nullptr;
  if (o->kind == Kind::string) return &static_cast<const script::String*>(o)->text;
  if (o->kind == Kind::bmap) return &static_cast<const script::Bmap*>(o)->file;
  return nullptr;
}

}  // namespace

Result select_entries(script::Dataview* view, SelectRoutine routine, int field, const script::String* text) {
  if (!view || !view->database || !text) return Result::failed;
  const auto& rows = view->database->rows;
  if (field < 0 || static_cast<std::size_t>(field) >= view->database->columns.size()) return Result::failed;
  const std::string_view t = text->text;
  std::vector<std::uint8_t>& marks = view->marks;
  marks.resize(rows.size(), 0);
  constexpr std::uint8_t kSelected = 0, kNotSelected = 1;
  bool any_match = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string* value = text_value(rows[i], static_cast<std::size_t>(field));
    if (!value) continue;  // entries without a value are left alone
    const bool match = starts_with_no_case(*value, t);
    any_match = any_match || match;
    switch (routine) {
      case SelectRoutine::select:
        marks[i] = match ? kSelected : kNotSelected;
        break;
      case SelectRoutine::or_select:
        if (marks[i] != kSelected && (match || t.empty())) marks[i] = kSelected;
        break;
      case SelectRoutine::and_select:
        if (marks[i] == kSelected && !match) marks[i] = kNotSelected;
        break;
      case SelectRoutine::unselect:
        if (match) marks[i] = kNotSelected;
        break;
    }
  }
  if (routine == SelectRoutine::and_select && !any_match)
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (text_value(rows[i], static_cast<std::size_t>(field))) marks[i] = kNotSelected;
  return Result::done;
}

int place_at_selected(script::Dataview* view, script::Object* object, int n) {
  if (!view || !view->database || view->database->rows.empty()) return -1;
  if (!object || (object->kind != Kind::thing && object->kind != Kind::wall)) return -1;
  auto& o = static_cast<script::MapObject&>(*object);
  if (!o.vertex1) return -1;
  const auto& rows = view->database->rows;
  int wanted = std::max(n, 1);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!view->selected(i) || --wanted > 0) continue;
    // The entry's whole-unit place, from the view's origin object when it has one.
    Fixed x = rows[i].pos_x / kFixedOne * kFixedOne;
    Fixed y = rows[i].pos_y / kFixedOne * kFixedOne;
    const script::Object* g = view->genius;
    if (g && (g->kind == Kind::thing || g->kind == Kind::wall)) {
      const auto& origin = static_cast<const script::MapObject&>(*g);
      if (origin.vertex1) {
        x += origin.vertex1->x;
        y += origin.vertex1->y;
      }
    }
    // A wall moves as a whole: its first vertex goes to the place.
    const Fixed dx = x - o.vertex1->x, dy = y - o.vertex1->y;
    o.vertex1->x = x;
    o.vertex1->y = y;
    if (o.vertex2 && o.vertex2 != o.vertex1) {
      o.vertex2->x += dx;
      o.vertex2->y += dy;
    }
    return static_cast<int>(i) + 1;
  }
  return -1;
}

std::string screenshot_name(Interpreter& in, std::string_view name, Fixed number) {
  const FileRules& rules = in.files().rules;
  if (!rules.prepare_folder(true)) return {};
  const std::string file = numbered_file_name(name, number, "pcx");
  // The shot's tone is not made (no speaker), but the game waits as long as it took.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return (rules.folder() / file).string();
}

}  // namespace orbek::actions
