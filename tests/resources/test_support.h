// Helpers shared by the resource tests: scratch folders and made-up game data.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orbek::resources::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline std::string text_of(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

inline void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::create_directories(path.parent_path().empty() ? "." : path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_file(const std::filesystem::path& path, std::string_view text) { write_file(path, bytes_of(text)); }

// A fresh folder that is the current directory while the object lives (relative names resolve
// against the game folder, which is the current directory).
class GameFolder {
 public:
  GameFolder() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "orbek-resources-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    std::filesystem::current_path(path_);
  }
  ~GameFolder() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// Text with repeated words, like scripts and maps.
inline Bytes script_text(std::size_t size, unsigned seed = 1) {
  static constexpr const char* kWords[] = {"ACTION ", "WALL ", "REGION ", "THING ", "{\r\n", "}\r\n", "SKILL ",
                                           "IF_KLICK ", "BMAP ", "  ", "PLAYER_X ", "= ", "; ", "0.5 ", "17 "};
  std::mt19937 random(seed);
  Bytes out;
  while (out.size() < size) {
    const std::string_view word = kWords[random() % std::size(kWords)];
    out.insert(out.end(), word.begin(), word.end());
  }
  out.resize(size);
  return out;
}

// 8-bit picture rows: runs of a few colours with noise, like dithered textures.
inline Bytes picture_bytes(std::size_t size, unsigned seed = 2) {
  std::mt19937 random(seed);
  Bytes out;
  out.reserve(size);
  while (out.size() < size) {
    const std::uint8_t colour = static_cast<std::uint8_t>(random() % 48 + 16);
    const std::size_t run = random() % 12 + 1;
    for (std::size_t i = 0; i < run && out.size() < size; ++i)
      out.push_back(static_cast<std::uint8_t>(colour + (random() % 4 == 0 ? random() % 3 : 0)));
  }
  return out;
}

inline Bytes random_bytes(std::size_t size, unsigned seed = 3) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

}  // namespace orbek::resources::testing
