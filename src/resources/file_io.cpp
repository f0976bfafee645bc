/*
 * Opens game files read-only, first by the exact path and otherwise by matching each path
 * component on disk without regard to case. The files are handed out as RandomAccessFile objects
 * backed by pread, or by a vector for bytes already in memory. replace_file writes a whole file
 * into a temporary in the same folder, syncs it and renames it into place; devices and pipes are
 * written into directly instead. OutputStream truncates or appends and gathers small writes in a
 * 64 KiB buffer. UniqueFd owns each descriptor, so every early return closes it.
 */
#include "resources/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/text.h"

namespace orbek::resources {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // A self-move is skipped, because reset would close the very descriptor it is about to take.
  if (this != &other) reset(other.release());
  return *this;
}

void UniqueFd::reset(int fd) {
  // A negative value means no descriptor, so reset(-1) only closes.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

namespace {

// Without O_NONBLOCK, opening a named pipe waits for a writer, for ever; the type is judged on the
// open descriptor, so nothing can be swapped in between the check and the reads.
UniqueFd open_regular(const std::string& path) {
  if (path.empty()) return {};
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  UniqueFd file(fd);
  // An open interrupted by a signal is retried; any other failure gives an empty UniqueFd.
  if (!file) return {};
  struct stat st {};
  // Directories, devices and pipes are refused here, so callers only ever receive plain files.
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const int flags = ::fcntl(file.get(), F_GETFL);
  // The non-blocking flag served only the open; it is cleared so that later reads behave as usual.
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return {};
  return file;
}

std::error_code last_error() { return {errno, std::generic_category()}; }

std::error_code write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return last_error();
    // A write that accepts nothing would repeat for ever, so it counts as an I/O error.
    if (n == 0) return std::make_error_code(std::errc::io_error);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// A device or a named pipe is written into as it is. O_NONBLOCK makes the open of a pipe that no
// one reads fail (ENXIO) instead of waiting for a reader for ever; the writes then block as usual.
std::error_code write_into(const std::string& path, std::span<const std::uint8_t> bytes) {
  UniqueFd file(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file) return last_error();
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return last_error();
  std::error_code error = write_all(file.get(), bytes);
  // The descriptor is released before close so that UniqueFd does not close it again, and a
  // failing close is reported as a failed write.
  if (!error && ::close(file.release()) != 0) error = last_error();
  return error;
}

bool is_device_or_pipe(const std::string& path) {
  struct stat st {};
  // lstat judges a symbolic link as itself, so a link to a device is not written through; it goes
  // by the temporary-file path, which replaces the link.
  return ::lstat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode));
}

// mkstemp makes its files private (0600); a written archive or map is for everyone the umask allows.
mode_t creation_mode() {
  // The umask can only be read by setting it, so it is set back at once; with 022 the result is
  // 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The entry of `folder` ("" is the current folder) whose name equals `component` without regard to
// case. Several candidates (README and readme side by side) resolve to the smallest byte string, so
// the choice does not depend on the order the folder lists them in.
bool match_in_folder(const std::string& folder, std::string_view component, std::string& entry) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view candidate(e->d_name);
    if (!same_name(candidate, component)) continue;
    // Keeping the smallest candidate makes the result the same whatever order readdir returns the
    // entries in.
    if (!found || candidate < entry) entry.assign(candidate);
    found = true;
  }
  ::closedir(dir);
  return found;
}

// Rebuilds `name` with `/` separators and the on-disk case of each component that exists in some
// case. Empty components (doubled separators), "." and ".." pass through unchanged.
bool resolve_folded(std::string_view name, std::string& resolved) {
  std::string path;
  std::size_t i = 0;
  // A leading separator makes the path absolute; anything else resolves from the current folder.
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) {
    path = "/";
    i = 1;
  }
  std::string entry;
  // Running up to i == size lets the last component be handled, including the empty one after a
  // trailing separator.
  while (i <= name.size()) {
    std::size_t j = i;
    while (j < name.size() && name[j] != '/' && name[j] != '\\') ++j;
    const std::string_view component = name.substr(i, j - i);
    if (!component.empty()) {
      if (!path.empty() && path.back() != '/') path += '/';
      const std::size_t folder_end = path.size();
      path.append(component);
      // Each component is checked under the folder already resolved, so a spelling that exists is
      // kept: for "DATA/maps" with "data/Maps" on disk, "DATA" is missing and becomes "data", then
      // "data/maps" is missing and becomes "data/Maps".
      if (component != "." && component != ".." && !exists(path)) {
        const std::string folder = path.substr(0, folder_end);
        // A component with no match in any case ends the resolution with no result.
        if (!match_in_folder(folder, component, entry)) return false;
        path.resize(folder_end);
        path += entry;
      }
    }
    i = j + 1;
  }
  resolved = std::move(path);
  return !resolved.empty();
}

class PosixFile final : public RandomAccessFile {
 public:
  PosixFile(UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
  std::uint64_t size() const override { return size_; }
  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    std::size_t done = 0;
    while (done < out.size()) {
      // pread takes its own offset, so a read never depends on where an earlier one stopped.
      const ssize_t n = ::pread(fd_.get(), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      // End of file or an error stops the loop, and the caller gets the count read so far, which
      // may be short.
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

 private:
  UniqueFd fd_;
  std::uint64_t size_;
};

class MemoryFile final : public RandomAccessFile {
 public:
  explicit MemoryFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    if (offset >= bytes_.size()) return 0;
    // The copy is clamped to the bytes left after offset, so a read near the end comes out short.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), bytes_.size() - offset));
    std::memcpy(out.data(), bytes_.data() + offset, n);
    return n;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

bool same_name(std::string_view a, std::string_view b) { return core::equal_no_case(a, b); }

std::string_view last_component(std::string_view name) {
  const std::size_t cut = name.find_last_of("/\\");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

UniqueFd open_game_file(std::string_view name, std::string* found) {
  std::string path(name);
  // The name as given is tried first; the case-folded search runs only when that open fails.
  if (UniqueFd file = open_regular(path)) {
    if (found) *found = std::move(path);
    return file;
  }
  std::string resolved;
  if (!resolve_folded(name, resolved)) return {};
  UniqueFd file = open_regular(resolved);
  if (file && found) *found = std::move(resolved);
  return file;
}

std::unique_ptr<RandomAccessFile> open_random_access(std::string_view name) {
  UniqueFd fd = open_game_file(name);
  if (!fd) return nullptr;
  struct stat st {};
  // The size is taken once and kept by PosixFile; growth after opening is not seen.
  if (::fstat(fd.get(), &st) != 0) return nullptr;
  return std::make_unique<PosixFile>(std::move(fd), static_cast<std::uint64_t>(st.st_size));
}

std::unique_ptr<RandomAccessFile> memory_file(std::vector<std::uint8_t> bytes) {
  return std::make_unique<MemoryFile>(std::move(bytes));
}

std::string WriteResult::message() const {
  const char* step = "was written";
  switch (status) {
    case WriteStatus::written: return "was written";
    case WriteStatus::not_created: step = "cannot be created"; break;
    case WriteStatus::not_written: step = "cannot be written"; break;
    case WriteStatus::not_renamed: step = "cannot take its name"; break;
  }
  return std::string(step) + ": " + error.message();
}

WriteResult replace_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (is_device_or_pipe(path)) {
    const std::error_code error = write_into(path, bytes);
    return {error ? WriteStatus::not_written : WriteStatus::written, error};
  }
  const std::size_t cut = path.find_last_of('/');
  const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  const std::string base = cut == std::string::npos ? path : path.substr(cut + 1);
  // The temporary sits in the target's folder behind a leading dot, e.g. "maps/a.map" becomes
  // "maps/.a.map.XXXXXX", so the rename stays within one file system and replaces the target in
  // one step.
  std::string temporary = folder + "." + base + ".XXXXXX";
  UniqueFd file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!file) return {WriteStatus::not_created, last_error()};
  WriteResult result;
  // fail reads errno right after the call that failed, before anything else can change it.
  const auto fail = [&result](WriteStatus status) {
    result = {status, last_error()};
  };
  if (const std::error_code error = write_all(file.get(), bytes)) result = {WriteStatus::not_written, error};
  // Each step runs only if all before it succeeded; fchmod widens mkostemp's 0600 to the umask's
  // mode, and fsync puts the data on disk before the name points at it.
  if (result.written() && ::fchmod(file.get(), creation_mode()) != 0) fail(WriteStatus::not_written);
  if (result.written() && ::fsync(file.get()) != 0) fail(WriteStatus::not_written);
  if (result.written() && ::close(file.release()) != 0) fail(WriteStatus::not_written);
  if (result.written() && ::rename(temporary.c_str(), path.c_str()) != 0) fail(WriteStatus::not_renamed);
  if (!result.written()) {
    ::unlink(temporary.c_str());
    return result;
  }
  // The new name itself reaches the disk with its folder; a folder that cannot be synced (some network
  // file systems) still holds the complete file.
  if (UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir)
    ::fsync(dir.get());
  return result;
}

namespace {

// Enough for a second of the recorded mix or a page of trace lines in one system call.
constexpr std::size_t kStreamBuffer = 64 * 1024;

}  // namespace

OutputStream::OutputStream(const std::string& path, Start start) {
  const int mode = start == Start::empty ? O_TRUNC : O_APPEND;
  int fd;
  do {
    // O_NONBLOCK, cleared below, makes the open of a named pipe without a reader fail instead of
    // waiting; the 0666 mode is narrowed by the umask when the file is created.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | mode, 0666);
  } while (fd < 0 && errno == EINTR);
  fd_.reset(fd);
  if (!fd_) {
    error_ = last_error();
    return;
  }
  const int flags = ::fcntl(fd_.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd_.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error_ = last_error();
    fd_.reset();
  }
}

OutputStream& OutputStream::operator=(OutputStream&& other) noexcept {
  if (this != &other) {
    (void)close();
    fd_ = std::move(other.fd_);
    buffer_ = std::move(other.buffer_);
    error_ = other.error_;
  }
  return *this;
}

OutputStream::~OutputStream() { (void)close(); }

// lseek fails on pipes and sockets, so true is reported only where write_at can address the file.
bool OutputStream::seekable() const { return is_open() && ::lseek(fd_.get(), 0, SEEK_CUR) >= 0; }

void OutputStream::write(std::span<const std::uint8_t> bytes) {
  if (!good()) return;
  // The buffer is flushed before it would pass 64 KiB: with 60 KiB held, a 10 KiB write sends the
  // 60 and then holds the 10.
  if (buffer_.size() + bytes.size() > kStreamBuffer && !flush()) return;
  // A write of 64 KiB or more goes to the descriptor whole, after any buffered bytes have gone
  // out.
  if (bytes.size() >= kStreamBuffer) {
    error_ = write_all(fd_.get(), bytes);
    return;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void OutputStream::write(std::string_view text) {
  write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void OutputStream::print(const char* format, ...) {
  if (!good()) return;
  char line[512];
  std::va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf reports the full length even when the output is cut short, so a line of 512
  // characters or more is formatted again into a string of exactly that size.
  if (static_cast<std::size_t>(n) < sizeof line) {
    write(std::string_view(line, static_cast<std::size_t>(n)));
    return;
  }
  std::string long_line(static_cast<std::size_t>(n) + 1, '\0');
  // The first vsnprintf used up the argument list, so it is started afresh for the second.
  va_start(args, format);
  std::vsnprintf(long_line.data(), long_line.size(), format, args);
  va_end(args);
  // Drops the terminator that vsnprintf wrote into the extra byte.
  long_line.pop_back();
  write(long_line);
}

void OutputStream::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  // Buffered bytes go out first so that they land before this positional write.
  if (!flush()) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? last_error() : std::make_error_code(std::errc::io_error);
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

bool OutputStream::flush() {
  if (!good()) return false;
  if (!buffer_.empty()) {
    error_ = write_all(fd_.get(), buffer_);
    // The buffer is emptied even when the write fails; the error stays set, and later writes do
    // nothing.
    buffer_.clear();
  }
  return !error_;
}

std::error_code OutputStream::close() {
  if (!is_open()) return error_;
  (void)flush();
  // Releasing first keeps the destructor from closing the descriptor again; an earlier error is
  // kept over one from close.
  if (::close(fd_.release()) != 0 && !error_) error_ = last_error();
  return error_;
}

}  // namespace orbek::resources
