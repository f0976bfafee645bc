// Block definitions whose records are filled by their own definition code: PANEL, OVERLAY, TEXT, VIEW,
// and the ACTION bodies that the action compiler turns into instructions (WALL, THING, ACTOR and
// REGION are in world_defs.cpp, TEXTURE in texture_defs.cpp, PALETTE in palette_defs.cpp). Each kind
// has one opening handler, one property reader and one end-of-block callback; for now they declare the
// name with its kind and keep the block's statements in order, so that a script using them reads and
// its objects can be found.
#include "core/result.h"
#include "script/handlers.h"

namespace orbek::script {
namespace {

using Status = DeclareResult::Status;

// Keeps the statement in the open definition's body.
Result keep_statement(ScriptReader& s) {
  auto* b = static_cast<BlockObject*>(s.current);
  b->body.push_back(store_statement(s));
  return Result::done;
}

Result end_block(ScriptReader& s) {
  if (auto* b = static_cast<BlockObject*>(s.current)) b->defined = true;
  return Result::done;
}

// Opens a block on a declared record. `redefinable` answers whether an existing record may be
// declared again outside a reload.
Result open_block(ScriptReader& s, Kind kind, BlockState state, bool (*redefinable)(ScriptReader&, BlockObject&)) {
  auto name = demand_text(s);
  if (!name) return Result::failed;
  DeclareResult r = s.model.declare(*name, kind);
  if (!r.ok()) return Result::failed;
  auto* b = static_cast<BlockObject*>(r.object);
  s.block = state;
  s.current = b;
  s.block_end = nullptr;
  if (r.status == Status::persistent) {
    s.property_reader = read_ignored;
    return Result::done;
  }
  if (r.status == Status::exists && b->defined && !s.options.world_reload && !(redefinable && redefinable(s, *b))) {
    s.log.report();
    s.property_reader = read_ignored;
    return Result::failed;
  }
  b->body.clear();
  b->defined = false;
  s.property_reader = keep_statement;
  s.block_end = end_block;
  return Result::done;
}

}  // namespace

// --- VIEW ---------------------------------------------------------------------------------------------------

Result block_view(ScriptReader& s, std::string_view keyword) {
  if (!equal_no_case(keyword, "VIEW")) return Result::nothing;
  return open_block(s, Kind::view, BlockState::view, nullptr);
}

// --- PANEL, OVERLAY, TEXT: 3.08 games declare them again ---------------------------------------------------

namespace {
bool v308_redefines(ScriptReader& s, BlockObject&) { return s.options.v308; }
}  // namespace

Result block_panel(ScriptReader& s, std::string_view keyword) {
  if (!equal_no_case(keyword, "PANEL")) return Result::nothing;
  return open_block(s, Kind::panel, BlockState::panel, v308_redefines);
}

Result block_overlay(ScriptReader& s, std::string_view keyword) {
  if (!equal_no_case(keyword, "OVERLAY")) return Result::nothing;
  return open_block(s, Kind::overlay, BlockState::overlay, v308_redefines);
}

Result block_text(ScriptReader& s, std::string_view keyword) {
  if (!equal_no_case(keyword, "TEXT")) return Result::nothing;
  return open_block(s, Kind::text, BlockState::text, v308_redefines);
}

// --- WINDOW: the block is read and ignored --------------------------------------------------------------

Result block_window(ScriptReader& s, std::string_view keyword) {
  if (!equal_no_case(keyword, "WINDOW")) return Result::nothing;
  while (s.lexer.next()) {
  }
  s.block = BlockState::text;
  s.current = nullptr;
  s.property_reader = read_ignored;
  s.block_end = nullptr;
  return Result::done;
}

// --- ACTION and RULES: the body is kept for the action compiler -------------------------------------------

namespace {

Result action_statement(ScriptReader& s) {
  auto* a = static_cast<Action*>(s.current);
  a->body.push_back(store_statement(s));
  return Result::done;
}

Result action_end(ScriptReader& s) {
  static_cast<Action*>(s.current)->defined = true;
  return Result::done;
}

}  // namespace

Result block_action(ScriptReader& s, std::string_view keyword) {
  const int which = keyword_index(keyword, std::array<std::string_view, 2>{"ACTION", "RULES"});
  if (which < 0) return Result::nothing;
  auto name = demand_text(s);
  if (!name) return Result::failed;
  // A name first met as a forward reference is filled now; a second body replaces the first.
  Action* a = s.model.lookup_as<Action>(*name, Kind::action);
  if (!a) {
    DeclareResult r = s.model.declare(*name, Kind::action);
    if (!r.ok()) return Result::failed;
    a = static_cast<Action*>(r.object);
  }
  a->body.clear();
  a->file = s.lexer.file_name() ? s.lexer.file_name() : "";
  a->rules = which == 1;
  a->defined = false;
  s.block = BlockState::action;
  s.current = a;
  s.action_depth = 0;
  s.property_reader = action_statement;
  s.block_end = action_end;
  return Result::done;
}

// --- DATABASE and DATAVIEW ----------------------------------------------------------------------------------

namespace {

constexpr std::size_t kDataFileMax = 12;
constexpr std::size_t kSeparatorMax = 7;

struct ColumnWord {
  std::string_view word;
  ColumnType type;
  bool named;
};
constexpr ColumnWord kColumnWords[] = {
    {"BUILDING", ColumnType::building, false}, {"POS_X", ColumnType::pos_x, false},
    {"POS_Y", ColumnType::pos_y, false},       {"STRING", ColumnType::string, true},
    {"BMAP", ColumnType::bmap, true},          {"FLIC", ColumnType::flic, true},
    {"SOUND", ColumnType::sound, true},
};

Result database_property(ScriptReader& s) {
  auto& db = static_cast<Database&>(*s.current);
  const std::string kw = s.current_keyword;
  if (equal_no_case(kw, "DATAFILE")) {
    auto file = demand_text(s);
    if (!file) return Result::failed;
    if (file->size() > kDataFileMax) {
      s.log.report();
      return Result::failed;
    }
    db.datafile = *file;
    return Result::done;
  }
  if (equal_no_case(kw, "SEPARATOR")) {
    auto t = s.lexer.demand();
    if (!t) return Result::failed;
    if (t->text.empty() || t->text.size() > kSeparatorMax) {
      s.log.report();
      return Result::failed;
    }
    db.separator = t->text.front();
    return Result::done;
  }
  for (const ColumnWord& c : kColumnWords) {
    if (!equal_no_case(kw, c.word)) continue;
    DatabaseColumn column;
    column.type = c.type;
    if (c.named) {
      auto name = demand_text(s);
      if (!name) return Result::failed;
      if (name->size() > 30 || (*name)[0] == '0' || !valid_name(*name, false)) {
        s.log.report();
        return Result::failed;
      }
      column.name = *name;
    }
    db.columns.push_back(std::move(column));
    return Result::done;
  }
  return Result::nothing;
}

Result database_end(ScriptReader& s) {
  auto& db = static_cast<Database&>(*s.current);
  return read_database_file(s, db);
}

Result dataview_property(ScriptReader& s) {
  auto& v = static_cast<Dataview&>(*s.current);
  const std::string kw = s.current_keyword;
  if (equal_no_case(kw, "GENIUS")) {
    auto name = s.lexer.demand();
    if (!name) return Result::failed;
    Object* o = s.model.find(name->text, Kind::any);
    if (!o) return Result::failed;
    v.genius = o;
    return Result::done;
  }
  if (equal_no_case(kw, "DATABASE")) {
    auto name = s.lexer.demand();
    if (!name) return Result::failed;
    auto* db = s.model.find_as<Database>(name->text, Kind::database);
    if (!db) return Result::failed;
    v.database = db;
    return Result::done;
  }
  return Result::nothing;
}

Result dataview_end(ScriptReader& s) {
  auto& v = static_cast<Dataview&>(*s.current);
  if (!v.database) {
    s.log.report();
    return Result::failed;
  }
  v.record.assign(static_cast<std::size_t>(v.database->record_size()), 0);
  return Result::done;
}

}  // namespace

Result block_database(ScriptReader& s, std::string_view keyword) {
  const int which = keyword_index(keyword, std::array<std::string_view, 2>{"DATABASE", "DATAVIEW"});
  if (which < 0) return Result::nothing;
  auto name = demand_text(s);
  if (!name) return Result::failed;
  const Kind kind = which == 0 ? Kind::database : Kind::dataview;
  DeclareResult r = s.model.declare(*name, kind);
  if (!r.ok()) return Result::failed;
  s.block = BlockState::database;
  s.current = r.object;
  s.block_end = nullptr;
  if (r.status == Status::persistent) {
    s.property_reader = read_ignored;
    return Result::done;
  }
  if (r.status == Status::exists && !s.options.world_reload) {
    s.log.report();
    s.property_reader = read_ignored;
    return Result::failed;
  }
  if (which == 0) {
    auto& db = static_cast<Database&>(*r.object);
    db.datafile.clear();
    db.separator = ',';
    db.columns.clear();
    db.rows.clear();
    s.property_reader = database_property;
    s.block_end = database_end;
  } else {
    auto& v = static_cast<Dataview&>(*r.object);
    v.genius = nullptr;
    v.database = nullptr;
    v.record.clear();
    s.property_reader = dataview_property;
    s.block_end = dataview_end;
  }
  return Result::done;
}

}  // namespace orbek::script
