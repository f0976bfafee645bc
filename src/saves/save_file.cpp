#include "saves/save_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <system_error>

#include "resources/lzss.h"

namespace orbek::saves {

namespace {

void put_le(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         std::uint32_t{b[at + 3]};
}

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
  std::memcpy(field, s.data(), std::min(s.size(), kLevelNameBytes - 1));
  bytes(field);
}

void ImageWriter::open_chunk() {
  chunk_at_ = out_.size();
  word(0);  // the length, known when the chunk closes
  word(static_cast<std::int32_t>(out_.size()));
}

void ImageWriter::close_chunk() {
  const std::size_t data = chunk_at_ + 8;
  put_le(out_, chunk_at_, static_cast<std::uint32_t>(out_.size() - data));
}

std::int32_t ImageReader::word() {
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
  return std::string(p, strnlen(p, kLevelNameBytes - 1));
}

bool ImageReader::open_chunk(std::size_t& chunk_end) {
  const std::int32_t length = word();
  const std::size_t marker_at = at_;
  const std::int32_t marker = word();
  if (!ok_) return false;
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

SaveCode unpack_save_file(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& image) {
  image.clear();
  if (file.size() < kHeaderBytes) return SaveCode::bad_file;
  const std::uint32_t packed = be32(file, 0);
  const std::uint32_t length = be32(file, 4);
  // A length of 0, or one with bit 31 set, is how the family marks a file that holds nothing.
  if (length == 0 || (length & 0x80000000u) != 0) return SaveCode::bad_file;
  const auto stream = file.subspan(kHeaderBytes, std::min<std::size_t>(packed, file.size() - kHeaderBytes));
  // A lying header cannot make the reader allocate more than its packed bytes could ever fill.
  if (length > resources::lzss_decoded_bound(stream.size())) return SaveCode::bad_file;
  image.resize(length);
  if (resources::lzss_decode(stream, image) != length) {
    image.clear();
    return SaveCode::bad_file;
  }
  return SaveCode::saved;
}

bool write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  // The data must be on the disk before the rename makes it the save: otherwise a crash could leave
  // a renamed but empty file where a good save was.
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  std::error_code ec;
  if (ok) {
    std::filesystem::rename(temp, path, ec);
    ok = !ec;
  }
  if (!ok) std::filesystem::remove(temp, ec);
  return ok;
}

std::optional<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::vector<std::uint8_t> data;
  std::uint8_t block[65536];
  std::size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) data.insert(data.end(), block, block + n);
  std::fclose(f);
  if (data.empty()) return std::nullopt;
  return data;
}

}  // namespace orbek::saves
