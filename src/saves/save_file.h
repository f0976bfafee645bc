// The saved-game file: an image of little-endian 32-bit words and chunks, packed with the engine's
// LZSS behind an 8-byte header of two big-endian lengths. Plain bytes in and out; the game's state is
// game_save.h's business.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orbek::saves {

inline constexpr std::int32_t kGameMagic = 1690;
inline constexpr std::int32_t kInfoMagic = 390;
inline constexpr std::int32_t kEndMarker = 9765;
inline constexpr std::size_t kLevelNameBytes = 13;  // 12 characters and the terminating 0
// The writer's buffer beyond its chunks, as the total-length word counts it.
inline constexpr std::int32_t kGameImageBase = 10051;
inline constexpr std::int32_t kInfoImageBase = 12;

// The outcome codes of saving and loading, as the request's RESULT reports them.
enum class SaveCode : int {
  saved = 1,
  other_level = 2,  // a load that had to load the save's level first
  loaded = 3,       // a load that kept the running level (also LOAD_INFO's success)
  failed = -1,  // no memory, or a save folder that cannot be made
  bad_file = -2,      // missing, empty, unreadable, foreign magic, or a length with bit 31
  not_possible = -3,  // the save belongs to a level this program cannot switch to
  bad_marker = -4,    // a chunk's marker does not hold its own offset
  bad_end = -6,       // the end marker is wrong, or the image ends before it
};
constexpr int code_of(SaveCode c) { return static_cast<int>(c); }

// Builds an image: words, names and chunks, each chunk behind its length and a marker holding the
// marker's own offset.
class ImageWriter {
 public:
  void word(std::int32_t v);
  void bytes(std::span<const std::uint8_t> b);
  void text(std::string_view s);  // the characters and a terminating 0
  void level_name(std::string_view s);  // 13 bytes: at most 12 characters, zero padded
  // Opens a chunk; `close_chunk` writes its length in front of the marker.
  void open_chunk();
  void close_chunk();
  std::size_t size() const { return out_.size(); }
  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
  std::size_t chunk_at_ = 0;
};

// Reads an image without ever reading past its end: a read beyond it gives 0 and marks the reader
// failed, so a damaged image is found by testing `ok` once after a whole chunk.
class ImageReader {
 public:
  explicit ImageReader(std::span<const std::uint8_t> image) : in_(image) {}
  std::int32_t word();
  std::span<const std::uint8_t> bytes(std::size_t n);
  std::string text(std::size_t max);  // up to a terminating 0, at most `max` characters
  std::string level_name();
  // Begins a chunk: its length and its self-offset marker. Fails with bad_marker when the marker is
  // wrong; `chunk_end` is where the chunk's data should stop.
  bool open_chunk(std::size_t& chunk_end);
  bool ok() const { return ok_; }
  void fail() { ok_ = false; }
  std::size_t offset() const { return at_; }
  std::size_t left() const { return in_.size() - at_; }

 private:
  std::span<const std::uint8_t> in_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// The largest image this program reads back. A save holds the words of the running level's state
// (a few kilobytes for a level of thousands of objects) and the pixels of its frozen BMAPs, the only
// part that grows with the game; 64 MiB holds a thousand frozen 256 x 256 pictures. The header's
// lengths are checked against it before anything is allocated, so a damaged or hostile header cannot
// make the reader take more memory than a real save needs.
inline constexpr std::uint32_t kMaxImageBytes = 64u << 20;
// The packer's worst case: eight literals behind each flag byte.
constexpr std::uint64_t max_packed_bytes(std::uint64_t image_bytes) { return (image_bytes + 7) / 8 * 9; }

// The file on disk: two big-endian lengths (packed bytes, image bytes) and the LZSS stream.
std::vector<std::uint8_t> pack_save_file(std::span<const std::uint8_t> image);
// The image of a save file; bad_file for a short header, an image length of 0, with bit 31 set or
// above kMaxImageBytes, a packed length the image could not need, or a stream that does not give the
// whole image.
SaveCode unpack_save_file(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& image);

// A save file read from disk: `saved` with its image, or bad_file and why it cannot be read.
struct SaveFileBytes {
  SaveCode code = SaveCode::bad_file;
  const char* why = "";
  std::vector<std::uint8_t> image;
};
// Opens only a regular file (a named pipe or a device behind the name is refused without waiting),
// checks the 8-byte header first and then reads just the packed bytes it announces.
SaveFileBytes read_save_file(const std::string& path);

}  // namespace orbek::saves
