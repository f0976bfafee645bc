// A fresh object model and its reader for the definition tests: memory files, pictures made to order, the predefined
// synonyms and the engine variables, and a few map records placed the way the map reader places them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "core/result.h"
#include "script/members.h"
#include "script/script_fixture.h"
#include "script/script.h"
#include "script/world_defs.h"

namespace orbek::script::testing {

// Every picture is 64 x 64 unless its size was set; each carries a palette whose entry i is (i/4, 1, 2).
class DefsPictures : public PictureLoader {
 public:
  void set_size(const std::string& file, int w, int h) { sizes_[upper(file)] = {w, h}; }
  void set_missing(const std::string& file) { missing_[upper(file)] = true; }
  std::optional<Picture> load(std::string_view file) override {
    const std::string key = upper(std::string(file));
    ++loads;
    if (missing_.count(key)) return std::nullopt;
    auto size = sizes_.count(key) ? sizes_[key] : std::pair<int, int>{64, 64};
    Picture p;
    p.width = size.first;
    p.height = size.second;
    p.pixels.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), 7);
    for (int i = 0; i < 256; ++i) {
      p.palette[static_cast<std::size_t>(i) * 3] = static_cast<std::uint8_t>(i / 4);
      p.palette[static_cast<std::size_t>(i) * 3 + 1] = 1;
      p.palette[static_cast<std::size_t>(i) * 3 + 2] = 2;
    }
    p.has_palette = true;
    return p;
  }
  int loads = 0;

 private:
  static std::string upper(std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
  }
  std::map<std::string, std::pair<int, int>> sizes_;
  std::map<std::string, bool> missing_;
};

// Records what the definitions ask of the later subsystems.
class RecordingHooks : public WorldHooks {
 public:
  void flic_texture_restart(Texture&) override { ++flic_restarts; }
  void stop_object_sound(MapObject&) override { ++sound_stops; }
  void wall_light(MapObject&) override { ++wall_lights; }
  int flic_frame_count(const Flic&) override { return flic_frames; }
  int flic_restarts = 0, sound_stops = 0, wall_lights = 0, flic_frames = 10;
};

class DefsFixture : public ::testing::Test {
 protected:
  void make(ParseOptions options = {}) {
    state.reset();
    setup.options = std::move(options);
    setup.files = &files;
    setup.pictures = &pictures;
    files.add("intro.flc", testing::make_flic_header(10));
    model = std::make_unique<ObjectModel>(log);
    state = std::make_unique<ScriptReader>(*model, setup);
    model->hooks = &hooks;
    ASSERT_EQ(create_predefined_synonyms(*model), Result::done);
    ASSERT_EQ(create_engine_variables(*model, setup.options), Result::done);
  }
  void SetUp() override { make(); }

  // Parses a text; true when it was read to its end without an error.
  bool parse(const std::string& text) { return parse_text(*state, text, "test.wdl") == Result::done && log.count() == 0; }
  // The error count after parsing (the parse stops at the first statement with an error).
  int errors(const std::string& text) {
    static_cast<void>(parse_text(*state, text, "test.wdl"));
    return log.count();
  }

  // Map records as the map reader leaves them.
  Region* map_region(const std::string& name, double floor, double ceil) {
    Region* r = new_region(*model, name);
    r->placed = true;
    r->floor_hgt = static_cast<Fixed>(floor * 1024);
    r->ceil_hgt = static_cast<Fixed>(ceil * 1024);
    return r;
  }
  MapObject* map_wall(const std::string& name, Fixed x1, Fixed y1, Fixed x2, Fixed y2, Region* right, Region* left) {
    MapObject* w = new_map_object(*model, Kind::wall, name, 0);
    w->placed = true;
    w->vertex1 = new_vertex(*model);
    w->vertex1->x = x1;
    w->vertex1->y = y1;
    w->vertex2 = new_vertex(*model);
    w->vertex2->x = x2;
    w->vertex2->y = y2;
    w->region1 = right;
    w->region2 = left;
    set_map_offsets(*w, 0, 1);
    const double dx = (x2 - x1) / 1024.0, dy = (y2 - y1) / 1024.0;
    w->length_or_angle = static_cast<Fixed>(std::sqrt(dx * dx + dy * dy) * 1024);
    return w;
  }
  MapObject* map_thing(const std::string& name, bool actor, Fixed x, Fixed y, Fixed angle, Region* region) {
    MapObject* t = new_map_object(*model, Kind::thing, name, actor ? kObjThing | kObjActor : kObjThing);
    t->placed = true;
    t->vertex1 = t->vertex2 = new_vertex(*model);
    t->vertex1->x = x;
    t->vertex1->y = y;
    t->length_or_angle = angle;
    t->region1 = region;
    return t;
  }

  template <class T>
  T* get(const std::string& name, Kind kind) {
    return model->lookup_as<T>(name, kind);
  }
  Fixed var(var::Id id) { return *model->variables.cell(id); }

  core::ErrorLog log;
  MemoryFileSource files;
  DefsPictures pictures;
  RecordingHooks hooks;
  ReadSetup setup;
  std::unique_ptr<ObjectModel> model;
  std::unique_ptr<ScriptReader> state;  // the reader of the test's texts, over `model`
};

// Bitmaps and textures most tests use.
inline constexpr const char* kBasics =
    "BMAP b1, <B1.PCX>; BMAP b2, <B2.PCX>; BMAP b3, <B3.PCX>; BMAP b4, <B4.PCX>; BMAP b5, <B5.PCX>;"
    "BMAP b6, <B6.PCX>; BMAP wide, <WIDE.PCX>;"
    "TEXTURE t1 { BMAPS b1; }"
    "TEXTURE t2 { BMAPS b2; AMBIENT 0.25; }"
    "TEXTURE sky { BMAPS wide; FLAGS SKY; }"
    "ACTION act1 { } ACTION act2 { }";

}  // namespace orbek::script::testing
