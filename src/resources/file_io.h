// Opening game files on a case-sensitive file system, and positional reads.
//
// The games were written for a file system that ignores letter case and separates folders with `\`.
// Every open here first tries the name exactly as written; when that fails, `\` counts as a
// separator and each path component that is not on disk in that spelling is matched against the
// folder's entries without regard to (ASCII) case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace orbek::resources {

// Owns one POSIX file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// ASCII case-insensitive equality, the comparison of every file and member name.
bool same_name(std::string_view a, std::string_view b);

// Everything after the last `/` or `\`.
std::string_view last_component(std::string_view name);

// Opens a regular file for reading (folders, pipes and devices do not count as files: a named pipe
// would block the open until a writer came). `found` receives the spelling
// that opened: the name itself, or the same path with `/` separators and the letter case on disk.
UniqueFd open_game_file(std::string_view name, std::string* found = nullptr);

// Bytes at any offset, without a shared file position: the archive scan, whole-member reads and the
// streaming reader each keep their own position in the one open archive.
class RandomAccessFile {
 public:
  virtual ~RandomAccessFile() = default;
  virtual std::uint64_t size() const = 0;
  // Reads up to out.size() bytes at `offset`; fewer only at the end of the file or on an error.
  virtual std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

std::unique_ptr<RandomAccessFile> open_random_access(std::string_view name);
std::unique_ptr<RandomAccessFile> memory_file(std::vector<std::uint8_t> bytes);

// Replaces the file `path` with `bytes` as a whole, for archives, converted maps and saved games. The
// bytes go to a fresh temporary file beside it (a name nobody can prepare in advance), reach the disk
// and only then take the name, so a full disk or a failed write leaves the old file as it was, and a
// symbolic link already at `path` is replaced rather than followed. The new file gets the usual
// permissions (0666 less the umask). A device or pipe at `path` (/dev/stdout) is written into instead.
// Not for threads that may change the umask meanwhile.
[[nodiscard]] std::error_code replace_file(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace orbek::resources
