/*
 * Reads and writes the WRS archive layout described in the header. scan_archive walks the member
 * headers through a ScanWindow and builds the directory that Archive keeps beside its file.
 * Archive::read_member passes one entry to read_archive_member, which sizes a FileBuffer and fills
 * it through a MemberReader that decodes the member's LZSS data in pieces of at most 64 KiB.
 * member_header and append_archive_member produce the same layout that the scan reads, with both
 * sizes big-endian.
 */
#include "resources/archive.h"

#include <algorithm>
#include <cstring>

namespace orbek::resources {

namespace {

// Member headers are read through a small window, so that opening an archive of many small members
// costs a handful of reads rather than one per header.
class ScanWindow {
 public:
  // The file size is taken once, here; the scan stops at it, and byte_at answers -1 for any offset
  // at or past it without reading.
  explicit ScanWindow(const RandomAccessFile& file) : file_(file), size_(file.size()) {}
  std::uint64_t size() const { return size_; }

  // The byte at `offset`, or -1 past the end.
  int byte_at(std::uint64_t offset) {
    // A miss refills the window starting at the asked offset, so headers that lie close together
    // share one read, and a jump over a large member's data costs a single new read.
    if (offset < start_ || offset >= start_ + length_) {
      if (offset >= size_) return -1;
      start_ = offset;
      length_ = file_.read_at(offset, buffer_);
      // A read that returns nothing ends the scan as if the file ended here.
      if (length_ == 0) return -1;
    }
    return buffer_[offset - start_];
  }

  // Most significant byte first: bytes 00 00 01 02 give 258. The result is false when any of the
  // four bytes lies past the end, which the scan treats as a header cut short.
  bool big_endian_at(std::uint64_t offset, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const int b = byte_at(offset + i);
      if (b < 0) return false;
      value = (value << 8) | static_cast<std::uint32_t>(b);
    }
    return true;
  }

 private:
  const RandomAccessFile& file_;
  std::uint64_t size_;
  std::array<std::uint8_t, 4096> buffer_{};
  std::uint64_t start_ = 0;
  std::size_t length_ = 0;
};

constexpr std::size_t kInputChunk = 64 * 1024;

}  // namespace

std::vector<ArchiveEntry> scan_archive(const RandomAccessFile& file) {
  std::vector<ArchiveEntry> entries;
  ScanWindow window(file);
  std::uint64_t position = 0;
  while (position < window.size()) {
    ArchiveEntry entry;
    const std::uint64_t name_start = position;
    std::size_t kept = 0;
    bool ended = false;
    // The name runs to its zero byte; 13 characters at most are kept.
    for (int c; (c = window.byte_at(position)) >= 0;) {
      ++position;
      if (c == 0) {
        ended = true;
        break;
      }
      if (kept < kMemberNameField) entry.name[kept++] = static_cast<char>(c);
    }
    // A name that reaches the end of the file without its zero byte is not a member; the entries
    // found so far stand.
    if (!ended) break;
    // The name field is 13 bytes whatever the name's length. For "A" at name_start 0, the zero
    // byte is at 1 and the loop leaves position at 2, so the sizes are read from 13. A
    // 15-character name leaves position at 16, and its sizes are read from there.
    position = std::max(position, name_start + kMemberNameField);
    // Once 2048 entries are kept, the scan stops before reading any further member's sizes.
    if (entries.size() >= kArchiveEntryMax) break;
    std::uint32_t packed = 0;
    std::uint32_t unpacked = 0;
    if (!window.big_endian_at(position, packed) || !window.big_endian_at(position + 4, unpacked)) break;
    position += 8;
    entry.data_position = position;
    entry.packed_size = packed;
    entry.unpacked_size = unpacked;
    entries.push_back(entry);
    // Nothing checks this against the file size: a packed size that runs past the end keeps this
    // entry and ends the loop.
    position += packed;
  }
  return entries;
}

MemberReader::MemberReader(std::shared_ptr<const RandomAccessFile> file, const ArchiveEntry& entry)
    : file_(std::move(file)), decoder_(std::make_unique<LzssDecoder>()) {
  position_ = entry.data_position;
  const std::uint64_t size = file_ ? file_->size() : 0;
  // Data that the header promises beyond the end of the file does not exist.
  packed_left_ = position_ < size ? std::min<std::uint64_t>(entry.packed_size, size - position_) : 0;
  // remaining_ counts the decoded bytes the header still promises; read never hands out more than
  // that.
  remaining_ = entry.unpacked_size;
}

std::size_t MemberReader::read(std::span<std::uint8_t> out) {
  // Clamping first lets the header's unpacked size cap the output even when the packed stream
  // could decode further.
  if (out.size() > remaining_) out = out.first(static_cast<std::size_t>(remaining_));
  std::size_t produced = 0;
  while (produced < out.size()) {
    // The decoder resumes where earlier calls left it, taking the unused tail of input_ and
    // writing after the bytes produced so far.
    const LzssProgress step = decoder_->decode(std::span(input_).subspan(input_used_), out.subspan(produced));
    produced += step.produced;
    input_used_ += step.consumed;
    if (produced == out.size()) break;
    // Unused input is still there, so the decoder runs again before more is fetched.
    if (input_used_ < input_.size()) continue;
    // Input used up: fetch the next piece of this member's data.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kInputChunk, packed_left_));
    if (want == 0) break;
    input_.resize(want);
    const std::size_t got = file_->read_at(position_, input_);
    input_.resize(got);
    input_used_ = 0;
    position_ += got;
    // A short read means the file ended, so no further fetch is tried; otherwise the count drops
    // by exactly what was read, e.g. 100000 packed bytes leave 34464 after the first 65536.
    packed_left_ = got < want ? 0 : packed_left_ - got;
    if (got == 0) break;
  }
  remaining_ -= produced;
  if (produced < out.size()) remaining_ = 0;  // the data ended early: nothing more will come
  return produced;
}

FileBuffer read_archive_member(const std::shared_ptr<const RandomAccessFile>& file, const ArchiveEntry& entry) {
  const std::uint64_t size = file ? file->size() : 0;
  const std::uint64_t available =
      entry.data_position < size ? std::min<std::uint64_t>(entry.packed_size, size - entry.data_position) : 0;
  // A header may claim any unpacked size; the buffer is never larger than the data could fill.
  const std::uint64_t room = std::min<std::uint64_t>(entry.unpacked_size, lzss_decoded_bound(available));
  FileBuffer buffer = FileBuffer::allocate(static_cast<std::size_t>(room));
  if (!buffer) return buffer;
  MemberReader reader(file, entry);
  // The buffer shrinks to what was decoded, and the two bytes after the new end become zero.
  buffer.truncate(reader.read(buffer.span()));
  return buffer;
}

int Archive::open(const char* name) {
  if (!name) return -1;
  // Naming the archive that is already open keeps its directory and returns 0, not the member
  // count.
  if (is_open() && name_ == name) return 0;
  close();
  // The earlier close has already dropped any open archive, so an empty name leaves nothing open.
  if (*name == '\0') return 0;
  std::unique_ptr<RandomAccessFile> file = open_random_access(name);
  if (!file) return -1;
  return open(std::move(file), name);
}

int Archive::open(std::unique_ptr<RandomAccessFile> file, std::string_view name) {
  close();
  if (!file) return -1;
  // An archive in which the scan finds no members is still open, and 0 is returned.
  entries_ = scan_archive(*file);
  file_ = std::move(file);
  name_ = name;
  // The scan keeps at most 2048 entries, so the count fits an int.
  return static_cast<int>(entries_.size());
}

void Archive::close() {
  file_.reset();
  entries_.clear();
  name_.clear();
}

int Archive::find(std::string_view name) const {
  // Only the text after the last '/' or '\\' is compared, so "maps\\A1.MAP" looks for a member
  // named like "A1.MAP"; the first match in file order wins.
  const std::string_view wanted = last_component(name);
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (same_name(entries_[i].name_view(), wanted)) return static_cast<int>(i);
  return -1;
}

int Archive::find_whole(std::string_view name) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (same_name(entries_[i].name_view(), name)) return static_cast<int>(i);
  return -2;
}

FileBuffer Archive::read_member(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return {};
  return read_archive_member(file_, entries_[static_cast<std::size_t>(index)]);
}

bool valid_member_name(std::string_view name) {
  if (name.empty() || name.size() > kMemberNameMax) return false;
  // The explicit length 3 keeps the zero byte in the set; a view built from the literal alone
  // would stop at it.
  return name.find_first_of(std::string_view("\0/\\", 3)) == std::string_view::npos;
}

std::array<std::uint8_t, kMemberHeaderSize> member_header(std::string_view name, std::uint32_t packed_size,
                                                           std::uint32_t unpacked_size) {
  std::array<std::uint8_t, kMemberHeaderSize> header{};
  // The rest of the header starts zeroed, so a name of up to 12 characters is followed by its
  // terminator and padding.
  std::memcpy(header.data(), name.data(), std::min(name.size(), kMemberNameField));
  for (int i = 0; i < 4; ++i) {
    // A packed size of 0x00012345 is stored as 00 01 23 45.
    header[kMemberNameField + i] = static_cast<std::uint8_t>(packed_size >> (24 - 8 * i));
    header[kMemberNameField + 4 + i] = static_cast<std::uint8_t>(unpacked_size >> (24 - 8 * i));
  }
  return header;
}

void append_archive_member(std::vector<std::uint8_t>& archive, std::string_view name,
                           std::span<const std::uint8_t> data) {
  const std::vector<std::uint8_t> packed = lzss_encode(data);
  const auto header =
      member_header(name, static_cast<std::uint32_t>(packed.size()), static_cast<std::uint32_t>(data.size()));
  archive.insert(archive.end(), header.begin(), header.end());
  // The packed data follows its header directly, so the next appended member starts right after
  // it, as the scan expects.
  archive.insert(archive.end(), packed.begin(), packed.end());
}

}  // namespace orbek::resources
