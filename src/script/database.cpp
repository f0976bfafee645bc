// DATABASE data files: one row per line, each row a set of objects of its own generation.
#include "core/console.h"
#include "core/result.h"
#include "script/handlers.h"

namespace orbek::script {
namespace {

// A BUILDING cell or a file cell longer than this is refused.
constexpr std::size_t kCellFileMax = 12;

// Backslash-backslash, backslash-n and backslash-quote in a STRING cell.
std::string unescape_cell(std::string_view cell) {
  std::string out;
  out.reserve(cell.size());
  // Only a backslash followed by a backslash, a quote or n is turned into one character. Any other
  // backslash, and a trailing one, is kept as it stands, so `a\"b` becomes `a"b` while `a\tb`
  // stays four characters.
  for (std::size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] == '\\' && i + 1 < cell.size()) {
      const char e = cell[i + 1];
      if (e == '\\' || e == '"') {
        out += e;
        ++i;
        continue;
      }
      if (e == 'n') {
        out += '\n';
        ++i;
        continue;
      }
    }
    out += cell[i];
  }
  return out;
}

// A file cell needs a dot and at most 12 characters, so "PIC.PCX" passes and "PICTURE" is refused.
bool is_file_cell(std::string_view cell) {
  return cell.size() <= kCellFileMax && cell.find('.') != std::string_view::npos;
}

// Declares the row's object of a file column. BMAPs of the same file and sub-rectangle already loaded
// are shared instead of loaded again.
bool make_file_object(ScriptReader& s, const DatabaseColumn& column, std::string_view file, Object*& made) {
  // This is only called for BMAP, FLIC and SOUND columns, so any other type falls through to
  // sound.
  const Kind kind = column.type == ColumnType::bmap   ? Kind::bmap
                    : column.type == ColumnType::flic ? Kind::flic
                                                      : Kind::sound;
  // The object is declared in whatever generation the caller has set, which is the row's own. An
  // existing object of that name is an error unless the world is being reloaded.
  DeclareResult r = s.model.declare(column.name, kind);
  if (!r.ok()) return false;
  if (r.status == DeclareResult::Status::exists && !s.options.world_reload) {
    s.log.report();
    return false;
  }
  made = r.object;
  if (kind == Kind::flic) {
    static_cast<Flic*>(made)->file = std::string(file);
    return true;
  }
  if (kind == Kind::sound) {
    auto* snd = static_cast<Sound*>(made);
    snd->file = std::string(file);
    const std::string_view ext = extension_of(file);
    // The extension is compared without regard to case, so ".mid" also marks the sound as music.
    snd->music = equal_no_case(ext, ".MID") || equal_no_case(ext, ".CMF");
    return true;
  }
  auto* b = static_cast<Bmap*>(made);
  b->file = std::string(file);
  // An x of -1 is the mark that the sharing search below matches on.
  b->x = -1;
  // On a level restart, or with no picture loader, the BMAP keeps only its file name and stays
  // unloaded.
  if (s.options.level_restart || !s.pictures) return true;
  // The first other loaded BMAP with x of -1 and the same file name, compared without regard to
  // case, lends its picture instead of a second load.
  for (const auto& o : s.model.list(Kind::bmap)) {
    const auto& other = static_cast<const Bmap&>(*o);
    if (&other != b && other.loaded && other.x == -1 && equal_no_case(other.file, b->file)) {
      b->picture = other.picture;
      b->loaded = true;
      return true;
    }
  }
  auto picture = s.pictures->load(b->file);
  if (!picture) {
    s.log.report();
    return false;
  }
  b->picture = std::move(*picture);
  b->loaded = true;
  return true;
}

}  // namespace

// Splits the file into lines on '\n', drops one trailing '\r', and skips empty lines. Each line is
// then split on the single separator character. A bad line is reported and skipped, and reading
// goes on, except after a BUILDING failure.
Result read_database_file(ScriptReader& s, Database& db) {
  if (db.datafile.empty()) {
    s.log.report();
    return Result::failed;
  }
  auto bytes = s.read_file(db.datafile);
  if (!bytes) {
    s.log.report();
    return Result::failed;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  const int columns = static_cast<int>(db.columns.size());
  int line_number = 0;
  int row_index = 0;
  std::size_t pos = 0;
  std::vector<std::string_view> cells;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    // After a last line with no newline, pos passes the end and the loop stops.
    pos = eol + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    // Rejected lines still take an index, so a row's generation depends on its place among the
    // non-empty lines.
    const int index = row_index++;  // every data line counts, accepted or not

    cells.clear();
    std::size_t start = 0;
    // "a,,b" gives three cells with an empty middle one, and a trailing separator adds an empty
    // last cell.
    for (;;) {
      const std::size_t sep = line.find(db.separator, start);
      if (sep == std::string_view::npos) {
        cells.push_back(line.substr(start));
        break;
      }
      cells.push_back(line.substr(start, sep - start));
      start = sep + 1;
    }
    if (static_cast<int>(cells.size()) != columns) {
      core::console_print("at line %d  fields: %d  expected: %d", line_number, static_cast<int>(cells.size()), columns);
      s.log.report();
      continue;
    }

    DatabaseRow row;
    row.line = line_number;
    // For example, the third data line (index 2) of database number 5 gets 100*2 + 5 + 100 = 305,
    // and rows are 100 apart.
    row.generation = 100 * index + db.number + 100;
    row.objects.assign(static_cast<std::size_t>(columns), nullptr);
    const int saved_generation = s.model.generation;
    // Objects declared by the cells go into the row's generation, and the old value is restored
    // before any continue.
    s.model.generation = row.generation;
    int bad_field = 0;
    // bad_field is the 1-based column of the first bad cell, and 0 means none. The loop stops at
    // the first bad cell.
    for (int i = 0; i < columns && bad_field == 0; ++i) {
      const std::string_view cell = cells[static_cast<std::size_t>(i)];
      if (cell.empty()) continue;  // an empty cell is skipped
      const DatabaseColumn& column = db.columns[static_cast<std::size_t>(i)];
      switch (column.type) {
        case ColumnType::building:
          if (cell.size() > kCellFileMax)
            bad_field = i + 1;
          else
            row.building = std::string(cell);
          break;
        case ColumnType::pos_x:
        case ColumnType::pos_y: {
          Fixed v = 0;
          if (!parse_number(cell, false, v))
            bad_field = i + 1;
          else
            (column.type == ColumnType::pos_x ? row.pos_x : row.pos_y) = v;
          break;
        }
        case ColumnType::string: {
          DeclareResult r = s.model.declare(column.name, Kind::string);
          if (!r.ok()) {
            bad_field = i + 1;
            break;
          }
          static_cast<String&>(*r.object).text = unescape_cell(cell);
          row.objects[static_cast<std::size_t>(i)] = r.object;
          break;
        }
        case ColumnType::bmap:
        case ColumnType::flic:
        case ColumnType::sound:
          if (!is_file_cell(cell) || !make_file_object(s, column, cell, row.objects[static_cast<std::size_t>(i)]))
            bad_field = i + 1;
          break;
      }
    }
    s.model.generation = saved_generation;
    if (bad_field != 0) {
      core::console_print("at line %d field %d", line_number, bad_field);
      s.log.report();
      continue;
    }
    // The row is stored before it is built so that build_row gets the element inside db.rows. On
    // failure it is removed and no later rows are read, while earlier rows stay.
    db.rows.push_back(std::move(row));
    if (!db.rows.back().building.empty() && s.setup.build_row) {
      s.model.generation = db.rows.back().generation;
      s.lexer.set_define_origin(DefineOrigin::database);
      const Result built = s.setup.build_row(s, db, db.rows.back());
      s.lexer.set_define_origin(DefineOrigin::script);
      s.model.generation = saved_generation;
      if (!succeeded(built)) {
        core::console_print("at line %d BUILDING WDL/WMP error", line_number);
        s.log.report();
        db.rows.pop_back();
        break;  // no further rows are read
      }
    }
  }
  // Done even when lines were rejected: failures reach the caller only through the log.
  return Result::done;
}

}  // namespace orbek::script
