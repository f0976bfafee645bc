// The WRS resource archive: a plain sequence of members, each a 21-byte header and LZSS data.
//
//   offset  size  field
//        0    13  member name: at most 12 characters and a zero byte, then padding
//       13     4  packed size, big-endian
//       17     4  unpacked size, big-endian
//       21     -  the LZSS stream
//
// No file header, no trailer: the first member starts at offset 0, each next one right after the
// previous one's data.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resources/file_buffer.h"
#include "resources/file_io.h"
#include "resources/lzss.h"

namespace orbek::resources {

inline constexpr std::size_t kMemberNameField = 13;
inline constexpr std::size_t kMemberNameMax = 12;
inline constexpr std::size_t kMemberHeaderSize = 21;
// Members beyond the 2048th are not reachable: the scan stops there.
inline constexpr std::size_t kArchiveEntryMax = 2048;

struct ArchiveEntry {
  std::array<char, 14> name{};  // up to 13 characters and a terminator
  std::uint64_t data_position = 0;  // file offset of the member's LZSS data (member offset + 21)
  std::uint32_t packed_size = 0;
  std::uint32_t unpacked_size = 0;

  std::string_view name_view() const { return name.data(); }
};

// Reads the member headers in file order and seeks over their data. A name that runs into the end of
// the file, or a header cut short, ends the scan; a member whose data runs past the end is kept (its
// read comes out short).
std::vector<ArchiveEntry> scan_archive(const RandomAccessFile& file);

// Reads one member's LZSS data in pieces, with its own decoder and file position, never past the
// member's packed size nor past its unpacked size.
class MemberReader {
 public:
  MemberReader(std::shared_ptr<const RandomAccessFile> file, const ArchiveEntry& entry);
  // Up to out.size() bytes; 0 at the end of the member (or when its data ends early).
  std::size_t read(std::span<std::uint8_t> out);
  std::uint64_t remaining() const { return remaining_; }

 private:
  std::shared_ptr<const RandomAccessFile> file_;
  std::unique_ptr<LzssDecoder> decoder_;
  std::uint64_t position_ = 0;
  std::uint64_t packed_left_ = 0;
  std::uint64_t remaining_ = 0;
  std::vector<std::uint8_t> input_;
  std::size_t input_used_ = 0;
};

// The member decoded whole from a fresh decoder; the buffer's size is the count the decoder produced,
// less than the unpacked size when the packed data ends early. Empty only when memory runs out.
FileBuffer read_archive_member(const std::shared_ptr<const RandomAccessFile>& file, const ArchiveEntry& entry);

// The open archive of a run: its file, directory and remembered name.
class Archive {
 public:
  // archive_open: -1 for a null name or a file that cannot be opened (nothing is open then), 0 for
  // the archive already open or an empty name (which closes it), else the count of members read.
  int open(const char* name);
  // Opens bytes already in memory or any other source under `name` (tests, the fuzz target).
  int open(std::unique_ptr<RandomAccessFile> file, std::string_view name);
  void close();

  bool is_open() const { return file_ != nullptr; }
  const std::string& name() const { return name_; }
  std::span<const ArchiveEntry> directory() const { return entries_; }
  const std::shared_ptr<const RandomAccessFile>& file() const { return file_; }

  // archive_find: the first member named like the last path component of `name`, or -1.
  int find(std::string_view name) const;
  // archive_find_whole: the first member named like the whole of `name`, or -2.
  int find_whole(std::string_view name) const;
  // archive_read_member; an empty buffer for an index outside the directory.
  FileBuffer read_member(int index) const;

 private:
  std::shared_ptr<const RandomAccessFile> file_;
  std::vector<ArchiveEntry> entries_;
  std::string name_;
};

// Writing archives (the orbek-wrs tool, test fixtures).

// A member name the reader finds again: 1 to 12 characters, none of them a zero byte or a folder
// separator.
bool valid_member_name(std::string_view name);

// Appends one member, packed, to `archive`. The caller has checked the name and that the data fits
// the 32-bit sizes.
void append_archive_member(std::vector<std::uint8_t>& archive, std::string_view name,
                           std::span<const std::uint8_t> data);

// A member header for data already packed (also for building broken archives in tests).
std::array<std::uint8_t, kMemberHeaderSize> member_header(std::string_view name, std::uint32_t packed_size,
                                                           std::uint32_t unpacked_size);

}  // namespace orbek::resources
