// The lexer, preprocessor and declaration parser on any text: the text is the main script and also
// every file it names (INCLUDE, DATABASE data files, MODEL files), and every picture exists.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "script/engine_vars.h"
#include "script/script.h"
#include "script/world_defs.h"

namespace {

using namespace orbek::script;

class EchoFiles : public FileSource {
 public:
  explicit EchoFiles(std::string_view text) : text_(text) {}
  std::optional<std::vector<std::uint8_t>> read(std::string_view name) override {
    if (name.size() % 3 == 0) return std::nullopt;  // some files are missing
    return std::vector<std::uint8_t>(text_.begin(), text_.end());
  }

 private:
  std::string_view text_;
};

class AnyPicture : public PictureLoader {
 public:
  std::optional<Picture> load(std::string_view file) override {
    if (file.empty() || file.size() % 4 == 0) return std::nullopt;
    Picture p;
    p.width = static_cast<int>(file.size() * 2);
    p.height = static_cast<int>(file.size());
    p.pixels.assign(static_cast<std::size_t>(p.width * p.height), 3);
    return p;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  EchoFiles files(text);
  AnyPicture pictures;
  orbek::core::ErrorLog log;
  ReadSetup setup;
  ParseOptions& options = setup.options;
  options.v308 = mode & 1;
  options.v368 = mode & 2;
  options.v356 = mode & 4;
  options.level_restart = mode & 8;
  options.world_reload = mode & 16;
  options.keep_local_skills = mode & 32;
  setup.files = &files;
  setup.pictures = (mode & 64) ? &pictures : nullptr;
  ObjectModel model(log);
  model.define_command_line("FUZZ", "1");
  {
    ScriptReader reader(model, setup);
    static_cast<void>(first_pass(reader, "first.wdl"));
  }
  log.reset();
  static_cast<void>(create_predefined_synonyms(model));
  static_cast<void>(create_engine_variables(model, options));
  // What a map would have placed before the script: a region, a wall and an actor.
  if (Region* r = new_region(model, "room")) {
    r->placed = true;
    if (MapObject* w = new_map_object(model, Kind::wall, "door", 0)) {
      w->placed = true;
      w->vertex1 = new_vertex(model);
      w->vertex2 = new_vertex(model);
      w->region1 = w->region2 = r;
      w->length_or_angle = 4096;
    }
    if (MapObject* a = new_map_object(model, Kind::thing, "guard", 0x21)) {
      a->placed = true;
      a->vertex1 = a->vertex2 = new_vertex(model);
      a->region1 = r;
    }
  }
  {
    ScriptReader reader(model, setup);
    static_cast<void>(parse_text(reader, text, "fuzz.wdl"));
  }
  model.drop_world_names();
  model.release(kReleaseAll);
  return 0;
}
