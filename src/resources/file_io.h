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

// How a whole-file write ended, and at which step it failed.
enum class [[nodiscard]] WriteStatus : std::uint8_t {
  written,
  not_created,  // no temporary file beside the target (missing folder, no permission)
  not_written,  // the bytes did not all reach the disk (a full disk, a file-size limit)
  not_renamed,  // the finished file could not take the target's name
};

struct [[nodiscard]] WriteResult {
  WriteStatus status = WriteStatus::written;
  std::error_code error;  // the system's reason for a failed step
  bool written() const { return status == WriteStatus::written; }
  // "cannot be created: <reason>" and the like, for the caller's message naming the file.
  std::string message() const;
};

// Replaces the file `path` with `bytes` as a whole: saved games, settings, screenshots, archives and
// converted maps. The bytes go to a fresh temporary file beside it (a name nobody can prepare in
// advance), reach the disk and only then take the name, and the folder's new entry is synced too, so a
// crash, a full disk or a failed write leaves the old file as it was, and a symbolic link already at
// `path` is replaced rather than followed. The temporary file is removed whenever the write fails.
// The new file gets the usual permissions (0666 less the umask). A device or named pipe at `path`
// (/dev/null, a FIFO a reader waits on) is written into instead; a pipe that nobody reads refuses at
// once rather than waiting. Not for threads that may change the umask meanwhile.
WriteResult replace_file(const std::string& path, std::span<const std::uint8_t> bytes);

// A file written as it goes (print files, the --audio-out recording, traces): opened once, appended to,
// closed at the end. Writes are buffered; the first failure (a full disk, a file-size limit, a pipe
// whose reader left) is kept and every later write is dropped, so the owner can report it once.
class OutputStream {
 public:
  enum class Start : std::uint8_t { empty, after_old_content };

  OutputStream() = default;
  // Opens `path` for writing, emptied or appended to; a named pipe nobody reads fails at once instead
  // of waiting for a reader. Check `is_open` and `error`.
  OutputStream(const std::string& path, Start start);
  OutputStream(OutputStream&& other) noexcept = default;
  OutputStream& operator=(OutputStream&& other) noexcept;
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;
  ~OutputStream();

  bool is_open() const { return static_cast<bool>(fd_); }
  // False once any write failed (or the file never opened).
  bool good() const { return is_open() && !error_; }
  const std::error_code& error() const { return error_; }
  // A pipe or a terminal cannot be written at an offset.
  bool seekable() const;

  void write(std::span<const std::uint8_t> bytes);
  void write(std::string_view text);
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Writes `bytes` at `offset` from the file's start without moving the end the stream appends at
  // (the header of a recording kept up to date); everything buffered goes first. Only for a stream
  // that started empty: a file opened to append to takes every write at its end.
  void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // Hands what is buffered to the system. False when a write has failed.
  bool flush();
  // Flushes and closes; the outcome of everything written (also a failed close).
  std::error_code close();

 private:
  UniqueFd fd_;
  std::vector<std::uint8_t> buffer_;
  std::error_code error_;
};

}  // namespace orbek::resources
