// orbek-map: reads a level map (text form, or the compact form when the name ends in ".bin"), checks
// it, builds the world it describes and prints a summary; with an output name it writes the map in the
// form that name's extension chooses. With a script (-w) the script's definitions take part in the
// build, so the summary shows the region stacks as a game would see them.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/errors.h"
#include "resources/file_io.h"
#include "resources/resources.h"
#include "script/resource_files.h"
#include "script/script.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;
using namespace orbek;

// Shown by main on -h or --help (to stdout, status 0), and on any usage error (to stderr, status
// 2).
constexpr const char* kUsage =
    "usage: orbek-map MAP [OUTPUT] [-w SCRIPT.WDL]\n"
    "  Reads MAP (text form; the compact form when its name ends in .bin), builds the world and prints a\n"
    "  summary. OUTPUT receives the map in the form its extension names (.bin: compact, else text).\n"
    "  -w SCRIPT  reads the game's script after the map, as a level load does (files beside the script).\n";

// Yields nullopt only when the file cannot be opened; an empty file gives an empty vector, which
// main rejects on its own with a clearer message.
std::optional<std::vector<std::uint8_t>> slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Prints a Fixed value as 1024ths of a unit with %g, so 2560 prints as "2.5" and 1024 as "1".
std::string units(Fixed v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v / 1024.0);
  return text;
}

// Lists at most kReportSlots reports, reading slots from 1 upward. A file report names file, line
// and text; any other names the raising function, or "?" when it has none. When the log counted
// more errors than it lists, the total follows.
void print_errors(const core::ErrorLog& log) {
  const int listed = std::min(log.report_count(), core::kReportSlots);
  for (int i = 1; i <= listed; ++i) {
    const core::ErrorReport& r = log.slot(i);
    if (r.where == core::ErrorReport::Where::file)
      std::fprintf(stderr, "orbek-map: %s:%d: error in \"%s\"\n", r.file, r.line, r.text);
    else
      std::fprintf(stderr, "orbek-map: error (raised in %s)\n", r.function ? r.function : "?");
  }
  if (log.count() > listed) std::fprintf(stderr, "orbek-map: ... %d errors in all\n", log.count());
}

void print_summary(const std::string& name, bool compact, const world::WorldState& w,
                   const std::vector<world::MapRecord>& records) {
  // Record types index this table directly, so each type's value must be below 8. The region count
  // comes from the script's region list, not from the records.
  int counts[8] = {};
  const world::MapRecord* start = nullptr;
  for (const world::MapRecord& r : records) {
    ++counts[static_cast<int>(r.type)];
    // When the map holds several player starts, the last one read is the one shown.
    if (r.type == world::RecordType::player_start) start = &r;
  }
  const script::WorldLists& l = w.script.world;
  std::printf("%s: %s form\n", name.c_str(), compact ? "compact" : "text");
  std::printf("  vertices %d, regions %d, walls %d, things %d, actors %d, ways %d\n", counts[1], l.region_count,
              counts[3], counts[4], counts[5], counts[7]);
  // Bounds are printed only when the world lists hold objects.
  if (l.objects)
    std::printf("  bounds x %s .. %s, y %s .. %s\n", units(w.bounds.min_x).c_str(), units(w.bounds.max_x).c_str(),
                units(w.bounds.min_y).c_str(), units(w.bounds.max_y).c_str());
  if (start)
    std::printf("  player start (%s, %s) facing %g degrees in region %s\n", units(start->x).c_str(),
                units(start->y).c_str(), start->degrees,
                world::region_text(l.region_table[static_cast<std::size_t>(start->region1)]).c_str());
  else
    std::printf("  no player start\n");
  int stacks = 0;
  // Each stack is listed once, from its top region (stack_level 1) down its chain of `below`
  // links.
  for (const script::Region* r = l.regions; r; r = r->next) {
    if (r->stack_level != 1) continue;
    std::string chain = world::region_text(r);
    // Caps the walk at kRegionSlots links, so a cycle among `below` links still ends.
    int guard = 0;
    for (const script::Region* b = r->below; b && guard < script::kRegionSlots; b = b->below, ++guard)
      chain += " over " + world::region_text(b);
    std::printf("  stack %s\n", chain.c_str());
    ++stacks;
  }
  if (stacks == 0) std::printf("  no region stacks\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output, script_file;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A trailing -w with nothing after it falls through to the dash branch and ends as a usage
    // error.
    if (arg == "-w" && i + 1 < argc) {
      script_file = argv[++i];
    } else if (arg == "-h" || arg == "--help" || (!arg.empty() && arg[0] == '-')) {
      std::fputs(kUsage, arg == "-h" || arg == "--help" ? stdout : stderr);
      return arg == "-h" || arg == "--help" ? 0 : 2;
    } else if (input.empty()) {
      input = arg;
    } else if (output.empty()) {
      output = arg;
    } else {
      // A third name is a usage error: only MAP and OUTPUT are taken.
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (input.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  auto bytes = slurp(input);
  if (!bytes) {
    std::fprintf(stderr, "orbek-map: %s: cannot be read\n", input.c_str());
    return 1;
  }
  if (bytes->empty()) {
    std::fprintf(stderr, "orbek-map: %s: the file is empty\n", input.c_str());
    return 1;
  }

  core::ErrorLog log;
  script::ObjectModel s(log);
  script::ReadSetup setup;
  world::WorldState w(s, setup);
  // Synonyms and engine variables exist before the map is read. Their results are ignored because
  // any error lands in the log, which is checked after the read.
  static_cast<void>(script::create_predefined_synonyms(s));
  static_cast<void>(script::create_engine_variables(s, setup.options));
  std::vector<world::MapRecord> records;
  // Every record is collected as it is read; both the summary and the written map use this list
  // rather than the built world.
  w.on_record = [&records](const world::MapRecord& r) { records.push_back(r); };
  const std::string name = fs::path(input).filename().string();
  // A map is refused when the reader does not finish or when anything was logged, even if the read
  // itself reported done.
  if (world::read_map_bytes(w, *bytes, name) != Result::done || log.count() != 0) {
    print_errors(log);
    std::fprintf(stderr, "orbek-map: %s: not a valid map\n", input.c_str());
    return 1;
  }
  // Cleared once the map is read, so nothing later can append to records.
  w.on_record = nullptr;

  // The script's files are the game's: found beside the script, as a level load finds them.
  resources::ResourceState game_files(log);
  script::ResourceFiles files(game_files);
  if (!script_file.empty()) {
    // A bare script name has an empty parent, which becomes "." so the current folder is searched.
    const fs::path folder = fs::path(script_file).parent_path();
    // The first folder of a fresh list is always taken.
    static_cast<void>(resources::add_search_path(game_files, folder.empty() ? "." : folder.string().c_str()));
    setup.files = &files;
    script::ScriptReader reader(s, setup);
    // Only the file name is passed; the script's folder is already the search path.
    if (script::read_script(reader, fs::path(script_file).filename().string()) != Result::done || log.count() != 0) {
      print_errors(log);
      std::fprintf(stderr, "orbek-map: %s: the script has errors\n", script_file.c_str());
      return 1;
    }
  }
  (void)world::build_world(w);
  if (log.count() != 0) {
    print_errors(log);
    std::fprintf(stderr, "orbek-map: %s: the world cannot be built\n", input.c_str());
    return 1;
  }
  print_summary(name, world::is_compact_map_name(name), w, records);

  if (!output.empty()) {
    std::vector<std::string> warnings;
    std::vector<std::uint8_t> data;
    // The output form follows the output name, independent of the input's form, so the tool also
    // converts between the two forms.
    if (world::is_compact_map_name(output)) {
      data = world::write_compact_map(records, &warnings);
    } else {
      const std::string text = world::write_text_map(records, &warnings);
      data.assign(text.begin(), text.end());
    }
    // Writer warnings are printed but do not stop the write or change the status.
    for (const std::string& warning : warnings) std::fprintf(stderr, "orbek-map: warning: %s\n", warning.c_str());
    // Written whole or not at all: on a full disk the old map stays as it was.
    if (const resources::WriteResult written = resources::replace_file(output, data); !written.written()) {
      std::fprintf(stderr, "orbek-map: %s: %s\n", output.c_str(), written.message().c_str());
      return 1;
    }
    // The success note goes to stderr, so stdout carries only the summary.
    std::fprintf(stderr, "orbek-map: wrote %s (%s form)\n", output.c_str(), world::is_compact_map_name(output) ? "compact" : "text");
  }
  return 0;
}
