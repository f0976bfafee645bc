// Shared helpers for the script reader's tests: files and pictures in memory, MDL files built in memory.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/script.h"

namespace orbek::script::testing {

// Pixel (x, y) lands at index x * h + (h - 1 - y), so columns are laid out one after another and
// each column starts at its bottom row. For w = h = 2 and base 1, the top-left value 1 goes to
// index 1 and the bottom-left value 17 goes to index 0. Values above 255 wrap when cast to 8 bits.
inline Picture make_picture(int w, int h, std::uint8_t base = 1) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<std::size_t>(w * h));
  // Pixel (x, y from the top) holds base + x + 16 y, stored column by column from the bottom.
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      p.pixels[static_cast<std::size_t>(x * h + (h - 1 - y))] = static_cast<std::uint8_t>(base + x + 16 * y);
  return p;
}

// Both sides of the lookup are upper-cased, so a script's <font.pcx> finds a picture added as
// "FONT.PCX" or "font.pcx". A failed lookup returns nullopt.
class FakePictures : public PictureLoader {
 public:
  std::map<std::string, Picture> pictures;  // upper-case names
  // Counts every load call, misses included.
  int loads = 0;
  void add(std::string name, Picture p) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    pictures[name] = std::move(p);
  }
  std::optional<Picture> load(std::string_view file) override {
    ++loads;
    std::string name(file);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto it = pictures.find(name);
    if (it == pictures.end()) return std::nullopt;
    return it->second;
  }
};

// An MDL file: `frames` single frames whose vertices are (i, i, i) scaled by `scale` around `origin`.
struct MdlShape {
  // These counts go into the header that make_mdl writes, and they also size the skin, vertex,
  // triangle and frame sections that follow it.
  int skins = 1, skin_w = 4, skin_h = 2, verts = 3, tris = 1, frames = 2;
  float scale[3] = {1, 1, 1};
  float origin[3] = {-2, -3, -1};
};

// Writes the low byte first, so 0x01020304 becomes the bytes 04 03 02 01.
inline void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Copies the float's bit pattern rather than converting its value, then writes those 32 bits low
// byte first.
inline void putf(std::vector<std::uint8_t>& b, float f) {
  std::uint32_t v;
  std::memcpy(&v, &f, 4);
  put32(b, v);
}

// Sections are written in this order: header words, then per skin a zero word and skin_w * skin_h
// bytes of 7, then three words per vertex with i in the middle, then four words per triangle, then
// each frame.
inline std::vector<std::uint8_t> make_mdl(const MdlShape& s) {
  std::vector<std::uint8_t> b;
  put32(b, 0x4F504449);  // "IDPO"
  put32(b, 6);
  for (float v : s.scale) putf(b, v);
  for (float v : s.origin) putf(b, v);
  putf(b, 10);
  for (int i = 0; i < 3; ++i) putf(b, 0);
  // The eight header counts; the last two are always written as 0.
  for (int v : {s.skins, s.skin_w, s.skin_h, s.verts, s.tris, s.frames, 0, 0}) put32(b, static_cast<std::uint32_t>(v));
  putf(b, 1);
  for (int i = 0; i < s.skins; ++i) {
    put32(b, 0);
    b.insert(b.end(), static_cast<std::size_t>(s.skin_w * s.skin_h), 7);
  }
  for (int i = 0; i < s.verts; ++i) put32(b, 0), put32(b, static_cast<std::uint32_t>(i)), put32(b, 0);
  for (int i = 0; i < s.tris; ++i) put32(b, 1), put32(b, 0), put32(b, 1), put32(b, 2);
  // Each frame is a zero word, two more zero words, a 16-byte zero-padded name such as "frame1",
  // then four bytes per vertex.
  for (int f = 0; f < s.frames; ++f) {
    put32(b, 0);
    put32(b, 0), put32(b, 0);
    char name[16] = {};
    std::snprintf(name, sizeof name, "frame%d", f);
    b.insert(b.end(), name, name + 16);
    for (int i = 0; i < s.verts; ++i) {
      // Frame f gives vertex i the coordinate i * (f + 1), cut to 8 bits; frame 1, vertex 2 gives
      // 4 in each of the three bytes.
      const auto c = static_cast<std::uint8_t>(i * (f + 1));
      b.push_back(c), b.push_back(c), b.push_back(c), b.push_back(0);
    }
  }
  return b;
}

struct ScriptFixture {
  core::ErrorLog log;
  MemoryFileSource files;
  FakePictures pictures;
  ReadSetup setup;
  std::unique_ptr<ObjectModel> model;
  // Built over *model, so it must be destroyed before model is replaced.
  std::unique_ptr<ScriptReader> state;  // the reader of the test's texts, over `model`

  // Resets state before model is replaced, so the old reader never outlives the model it was built
  // over. Every call starts with an empty ObjectModel that shares the same log, files and
  // pictures.
  ScriptReader& make(ParseOptions options = {}, bool with_pictures = true) {
    state.reset();
    setup.options = std::move(options);
    setup.files = &files;
    // With with_pictures false, the reader gets no picture loader at all.
    setup.pictures = with_pictures ? &pictures : nullptr;
    model = std::make_unique<ObjectModel>(log);
    state = std::make_unique<ScriptReader>(*model, setup);
    return *state;
  }
  // The first call makes a reader with default options. Later calls reuse that reader and model,
  // so definitions pile up from one text to the next.
  Result parse(std::string_view text, std::string_view name = "game.wdl") {
    if (!state) make();
    return parse_text(*state, text, name);
  }
  template <class T>
  T* get(std::string_view name, Kind kind) {
    return model->lookup_as<T>(name, kind);
  }
};

}  // namespace orbek::script::testing
