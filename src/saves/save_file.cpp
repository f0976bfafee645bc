/*
 * Turns a save's image into the bytes of a save file and back, and provides the word, text and
 * chunk primitives images are built from. ImageWriter appends little-endian words, NUL-ended texts
 * and fixed level-name fields, and frames each chunk with a length patched in when it closes and a
 * marker word holding its own offset. ImageReader reads the same with a sticky failure: after one
 * short or malformed read, every later read fails and gives zero or empty, so a caller can check
 * once at the end. A file is an eight-byte big-endian header (packed length, image length)
 * followed by the LZSS stream.
 */
#include "saves/save_file.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "resources/file_io.h"
#include "resources/lzss.h"

namespace orbek::saves {

namespace {

// Overwrites four bytes already in the vector, low byte first, so the same helper appends words
// and later patches a chunk's length in place.
void put_le(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Big-endian, unlike the image's words; only the file header is read with it.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         std::uint32_t{b[at + 3]};
}

// The file header: packed length, then image length, four big-endian bytes each.
constexpr std::size_t kHeaderBytes = 8;
// A save's image is mostly small words and runs of zeros: a short match search finds nearly what a
// deep one finds (the demo level's save comes out about 5 % larger than with the archive packer's
// depth) in two thirds of the time.
constexpr unsigned kSaveSearchDepth = 64;

}  // namespace

void ImageWriter::word(std::int32_t v) {
  const std::size_t at = out_.size();
  out_.resize(at + 4);
  put_le(out_, at, static_cast<std::uint32_t>(v));
}

void ImageWriter::bytes(std::span<const std::uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }

void ImageWriter::text(std::string_view s) {
  out_.insert(out_.end(), s.begin(), s.end());
  out_.push_back(0);
}

void ImageWriter::level_name(std::string_view s) {
  std::uint8_t field[kLevelNameBytes] = {};
  // At most kLevelNameBytes - 1 bytes are copied, so the field always ends in a zero; a longer
  // name is cut.
  std::memcpy(field, s.data(), std::min(s.size(), kLevelNameBytes - 1));
  bytes(field);
}

// Only one chunk can be open at a time, since a second open_chunk replaces chunk_at_. Example: a
// chunk opened at offset 20 has its length at 20, the marker word 24 at 24, and its data from 28.
void ImageWriter::open_chunk() {
  chunk_at_ = out_.size();
  word(0);  // the length, known when the chunk closes
  word(static_cast<std::int32_t>(out_.size()));
}

void ImageWriter::close_chunk() {
  const std::size_t data = chunk_at_ + 8;
  // The length counts only the data, not the two framing words.
  put_le(out_, chunk_at_, static_cast<std::uint32_t>(out_.size() - data));
}

std::int32_t ImageReader::word() {
  // The failure is sticky: once ok_ is false no later read moves at_.
  if (!ok_ || left() < 4) {
    ok_ = false;
    return 0;
  }
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t{in_[at_ + static_cast<std::size_t>(i)]} << (8 * i);
  at_ += 4;
  return static_cast<std::int32_t>(v);
}

std::span<const std::uint8_t> ImageReader::bytes(std::size_t n) {
  if (!ok_ || left() < n) {
    ok_ = false;
    return {};
  }
  const auto b = in_.subspan(at_, n);
  at_ += n;
  return b;
}

std::string ImageReader::text(std::size_t max) {
  std::string s;
  while (ok_) {
    if (left() == 0) {
      ok_ = false;
      break;
    }
    const char c = static_cast<char>(in_[at_++]);
    if (c == '\0') return s;
    // More than max characters before the NUL, or the image ending first, fails the reader; the
    // loop then returns an empty string, never a partial text.
    if (s.size() >= max) {
      ok_ = false;
      break;
    }
    s.push_back(c);
  }
  return {};
}

std::string ImageReader::level_name() {
  const auto b = bytes(kLevelNameBytes);
  if (b.empty()) return {};
  const auto* p = reinterpret_cast<const char*>(b.data());
  // The name ends at its first zero, so bytes after it in the field are ignored.
  return std::string(p, strnlen(p, kLevelNameBytes - 1));
}

bool ImageReader::open_chunk(std::size_t& chunk_end) {
  const std::int32_t length = word();
  const std::size_t marker_at = at_;
  const std::int32_t marker = word();
  if (!ok_) return false;
  // A marker that is not its own offset shows the reader is out of step with the writer's framing;
  // the length must also fit in what is left.
  if (marker != static_cast<std::int32_t>(marker_at) || length < 0 || static_cast<std::size_t>(length) > left()) {
    ok_ = false;
    return false;
  }
  chunk_end = at_ + static_cast<std::size_t>(length);
  return true;
}

std::vector<std::uint8_t> pack_save_file(std::span<const std::uint8_t> image) {
  const std::vector<std::uint8_t> packed = resources::lzss_encode(image, kSaveSearchDepth);
  std::vector<std::uint8_t> file;
  file.reserve(kHeaderBytes + packed.size());
  const auto put_be = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  put_be(static_cast<std::uint32_t>(packed.size()));
  put_be(static_cast<std::uint32_t>(image.size()));
  file.insert(file.end(), packed.begin(), packed.end());
  return file;
}

namespace {

struct Header {
  std::uint32_t packed = 0;
  std::uint32_t image = 0;
};

Header header_of(std::span<const std::uint8_t> file) { return {be32(file, 0), be32(file, 4)}; }

// A length of 0, or one with bit 31 set, is how the family marks a file that holds nothing.
bool plausible(const Header& h) {
  return h.image != 0 && (h.image & 0x80000000u) == 0 && h.image <= kMaxImageBytes &&
         h.packed <= max_packed_bytes(h.image);
}

}  // namespace

SaveCode unpack_save_file(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& image) {
  image.clear();
  if (file.size() < kHeaderBytes) return SaveCode::bad_file;
  const Header h = header_of(file);
  if (!plausible(h)) return SaveCode::bad_file;
  // Only the packed bytes actually present are decoded, even if the header announces more.
  const auto stream = file.subspan(kHeaderBytes, std::min<std::size_t>(h.packed, file.size() - kHeaderBytes));
  // A lying header cannot make the reader allocate more than its packed bytes could ever fill.
  if (h.image > resources::lzss_decoded_bound(stream.size())) return SaveCode::bad_file;
  image.resize(h.image);
  // Decoding must yield exactly the announced length, so a truncated stream is refused.
  if (resources::lzss_decode(stream, image) != h.image) {
    image.clear();
    return SaveCode::bad_file;
  }
  return SaveCode::saved;
}

SaveFileBytes read_save_file(const std::string& path) {
  SaveFileBytes out;
  const std::unique_ptr<resources::RandomAccessFile> file = resources::open_random_access(path);
  if (!file || file->size() == 0) {
    out.why = "there is no such file, or it is empty";
    return out;
  }
  std::uint8_t header[kHeaderBytes];
  if (file->read_at(0, header) != kHeaderBytes || !plausible(header_of(header))) {
    out.why = "its header is damaged or announces more than a save can hold";
    return out;
  }
  const std::uint32_t packed = header_of(header).packed;
  // The allocation is bounded because plausible limited packed through the image size.
  std::vector<std::uint8_t> bytes(kHeaderBytes + static_cast<std::size_t>(packed));
  std::copy(header, header + kHeaderBytes, bytes.begin());
  const std::size_t got = file->read_at(kHeaderBytes, std::span(bytes).subspan(kHeaderBytes));
  // A short file leaves fewer bytes here, and unpack_save_file then refuses it because the stream
  // cannot fill the image.
  bytes.resize(kHeaderBytes + got);
  if (unpack_save_file(bytes, out.image) != SaveCode::saved) {
    out.why = "its header or packed data are damaged";
    return out;
  }
  out.code = SaveCode::saved;
  return out;
}

}  // namespace orbek::saves
