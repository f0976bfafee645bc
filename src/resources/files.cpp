/*
 * Finds, loads and streams game files for a ResourceState. load_file and stream_file look first
 * for a patch replacement, then for a member of the open archive, then for a file on disk.
 * find_file tries the name as given, then each search folder; for an absolute folder from an old
 * installation it also tries that folder's trailing parts relative to the current folder.
 * stream_file keeps a single StreamState in the state: a call with a name replaces it, and a call
 * with an empty name reads on from it. stream_close runs before the archive is opened or closed.
 * name_reach judges whether a name stays inside the game folder or a search folder.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "core/console.h"
#include "core/result.h"
#include "resources/resources.h"

namespace orbek::resources {

// The one stream of the run: a disk file, an archive member being decoded, or a patched file held
// in memory.
struct StreamState {
  // stream_file sets one of these three sources, and reads them in the order memory, member, disk.
  UniqueFd disk;
  std::unique_ptr<MemberReader> member;
  FileBuffer memory;
  // Offset of the next byte to hand out from memory; it grows only by bytes copied, so it never
  // passes memory.size().
  std::size_t memory_position = 0;
};

ResourceState::ResourceState(core::ErrorLog& log) : errors(log) {}
ResourceState::~ResourceState() = default;

namespace {

// A longer path is cut to kPathMax - 1 characters rather than refused.
std::string cut_path(std::string path) {
  if (path.size() > kPathMax - 1) path.resize(kPathMax - 1);
  return path;
}

std::string join(std::string_view directory, char separator, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path.append(directory);
  path += separator;  // one separator always; a doubled one is harmless
  path.append(name);
  return cut_path(std::move(path));
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// An absolute folder of an old installation: a drive letter, a colon and more, or a leading separator.
bool is_absolute(std::string_view d) {
  // "C:\X" counts as a drive folder, but "C:" alone has only two characters and does not.
  const bool drive = d.size() >= 3 && ((d[0] >= 'A' && d[0] <= 'Z') || (d[0] >= 'a' && d[0] <= 'z')) && d[1] == ':';
  return drive || (!d.empty() && is_separator(d[0]));
}

// Tries d\name, then d/name. Both spell the same file here unless a name holds a real backslash, so
// the second form is only tried exactly as written.
bool try_in(std::string_view directory, std::string_view name, std::string& path) {
  std::string found;
  // open_game_file treats `\` as a separator once the literal name fails, so this also finds
  // d/name under any letter case.
  if (open_game_file(join(directory, '\\', name), &found)) {
    path = cut_path(std::move(found));
    return true;
  }
  const std::string slash = join(directory, '/', name);
  // O_NONBLOCK keeps a named pipe from blocking the open, and fstat then accepts only a regular
  // file.
  if (UniqueFd fd(::open(slash.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)); fd) {
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)) {
      path = slash;
      return true;
    }
  }
  return false;
}

// The path with `/` separators and without "." and ".." (lexically; links are the folder's own).
std::filesystem::path normal_path(std::string_view name) {
  std::string slashes(name);
  std::replace(slashes.begin(), slashes.end(), '\\', '/');
  return std::filesystem::path(slashes).lexically_normal();
}

// Compares without touching the disk: /g/a/b under /g gives "a/b", so true; /h under /g gives
// "../h", so false; a relative file under an absolute folder gives an empty path, so false.
bool lies_under(const std::filesystem::path& file, const std::filesystem::path& folder) {
  // current_path returns an empty path when it fails, and an empty folder holds nothing.
  if (folder.empty()) return false;
  const std::filesystem::path rest = file.lexically_relative(folder);
  return !rest.empty() && *rest.begin() != "..";
}

void log_replacement(ResourceState& state, std::string_view name, const std::string& path) {
  auto& names = state.patch_log_names;
  // Each name is printed once, compared without case. Once kPatchLogNamesMax names are kept, a new
  // name is never stored, so it is printed every time it loads.
  if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return same_name(n, name); })) return;
  if (names.size() < kPatchLogNamesMax) names.emplace_back(name);
  const std::string text(name);
  core::console_print("breskopatch: %s -> %s\n", text.c_str(), path.c_str());
}

// The patched replacement for `name`, logged; empty when there is none.
FileBuffer patched(ResourceState& state, std::string_view name) {
  // The empty buffer sends the caller on to the archive and the disk. Empty patch content also
  // counts as no patch, and it is not logged.
  if (!state.patches) return {};
  std::string path;
  if (!state.patches->patch_lookup(name, path)) return {};
  FileBuffer bytes = state.patches->patch_content(name);
  if (bytes) log_replacement(state, name, path);
  return bytes;
}

void pump(ResourceState& state) {
  if (state.pump_loading_screen) state.pump_loading_screen();
}

// read may return fewer bytes than asked, so this loops; EINTR retries, and an error or the end of
// the file stops it with the count so far.
std::size_t read_fully(int fd, std::uint8_t* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace

Result add_search_path(ResourceState& state, const char* directory) {
  // A null folder is accepted and adds nothing.
  if (!directory) return Result::done;
  auto& paths = state.search_paths;
  // A folder already listed, in any letter case, is not added twice.
  if (std::any_of(paths.begin(), paths.end(), [&](const std::string& p) { return same_name(p, directory); }))
    return Result::done;
  // A full list is reported to the error log and refused.
  if (paths.size() >= kSearchPathMax) {
    state.errors.report();
    return Result::failed;
  }
  paths.emplace_back(directory);
  return Result::done;
}

void clear_search_paths(ResourceState& state) { state.search_paths.clear(); }

Result find_file(const ResourceState& state, std::string_view name, std::string& path) {
  // An empty name is not opened directly. In a folder it would name the folder itself, which is
  // not a regular file.
  if (!name.empty()) {
    std::string found;
    if (open_game_file(cut_path(std::string(name)), &found)) {
      path = cut_path(std::move(found));
      return Result::done;
    }
  }
  for (const std::string& d : state.search_paths) {
    if (try_in(d, name, path)) return Result::done;
    if (!is_absolute(d)) continue;
    // C:\GAMES\DEMO\SND from an old installation: try GAMES\DEMO\SND, DEMO\SND, SND under the game
    // folder, longest first.
    for (std::size_t i = 0; i + 1 < d.size(); ++i) {
      if (!is_separator(d[i]) || is_separator(d[i + 1])) continue;
      if (try_in(std::string_view(d).substr(i + 1), name, path)) return Result::done;
    }
  }
  // On failure `path` still receives the cut name, along with Result::nothing.
  path = cut_path(std::string(name));
  return Result::nothing;
}

NameReach name_reach(const ResourceState& state, std::string_view name) {
  if (is_absolute(name)) {
    // A drive letter names no folder here: such a name cannot be placed and is refused.
    if (!is_separator(name[0])) return NameReach::absolute;
    // A leading separator counts as inside only under the current folder, or under a search folder
    // that also starts with a separator.
    const std::filesystem::path file = normal_path(name);
    std::error_code ec;
    if (lies_under(file, std::filesystem::current_path(ec))) return NameReach::inside;
    for (const std::string& d : state.search_paths)
      if (!d.empty() && is_separator(d[0]) && lies_under(file, normal_path(d))) return NameReach::inside;
    return NameReach::absolute;
  }
  // Each part counts one level down and ".." one up: "a/../b" is inside, while "../a" and
  // "a/../../b" climb out. Empty parts and "." leave the depth alone. The loop runs to begin ==
  // size so that the last part is seen.
  int depth = 0;
  for (std::size_t begin = 0; begin <= name.size();) {
    std::size_t end = begin;
    while (end < name.size() && !is_separator(name[end])) ++end;
    const std::string_view part = name.substr(begin, end - begin);
    if (part == "..") {
      if (--depth < 0) return NameReach::climbs_out;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    begin = end + 1;
  }
  return NameReach::inside;
}

const char* why_refused(NameReach reach) {
  switch (reach) {
    case NameReach::absolute:
      return "an absolute path outside the game folder and its search folders";
    case NameReach::climbs_out:
      return "its \"..\" leads out of the game folder and its search folders";
    case NameReach::inside:
      break;
  }
  return "";
}

FileBuffer read_whole_file(std::string_view path) {
  if (path.empty()) return {};
  UniqueFd fd = open_game_file(path);
  if (!fd) return {};
  const off_t end = ::lseek(fd.get(), 0, SEEK_END);
  // An empty file, or a failed seek, gives the same empty buffer as a missing file.
  if (end <= 0 || ::lseek(fd.get(), 0, SEEK_SET) != 0) return {};
  FileBuffer buffer = FileBuffer::allocate(static_cast<std::size_t>(end));
  if (!buffer) return buffer;
  // A file that shrank while being read keeps what was there.
  const std::size_t got = read_fully(fd.get(), buffer.data(), buffer.size());
  // A file that read nothing at all counts as missing.
  if (got == 0) return {};
  buffer.truncate(got);
  return buffer;
}

FileBuffer load_file_unpatched(ResourceState& state, std::string_view name) {
  // An archive member wins over a disk file of the same name.
  if (const int index = state.archive.find(name); index >= 0) return state.archive.read_member(index);
  std::string path;
  if (find_file(state, name, path) == Result::done) return read_whole_file(path);
  return {};
}

FileBuffer load_file(ResourceState& state, std::string_view name) {
  pump(state);
  if (FileBuffer bytes = patched(state, name)) return bytes;
  return load_file_unpatched(state, name);
}

void stream_close(ResourceState& state) { state.stream.reset(); }

std::size_t stream_file(ResourceState& state, std::string_view name, std::span<std::uint8_t> buffer) {
  // An empty buffer returns 0 and leaves any open stream as it was.
  if (buffer.empty()) return 0;
  pump(state);
  // A name closes the old stream first, even if the new one then fails to open; in that case 0
  // comes back and no stream is left.
  if (!name.empty()) {
    stream_close(state);
    auto stream = std::make_unique<StreamState>();
    std::string path;
    if (FileBuffer bytes = patched(state, name)) {
      stream->memory = std::move(bytes);
    } else if (const int index = state.archive.find(name); index >= 0) {
      stream->member = std::make_unique<MemberReader>(state.archive.file(),
                                                      state.archive.directory()[static_cast<std::size_t>(index)]);
    } else if (find_file(state, name, path) == Result::done) {
      stream->disk = open_game_file(path);
      if (!stream->disk) return 0;
    } else {
      return 0;
    }
    state.stream = std::move(stream);
  }
  StreamState* stream = state.stream.get();
  if (!stream) return 0;
  std::size_t delivered = 0;
  if (stream->memory) {
    const std::size_t left = stream->memory.size() - stream->memory_position;
    delivered = std::min(left, buffer.size());
    std::copy_n(stream->memory.data() + stream->memory_position, delivered, buffer.data());
    stream->memory_position += delivered;
  } else if (stream->member) {
    delivered = stream->member->read(buffer);
  } else if (stream->disk) {
    delivered = read_fully(stream->disk.get(), buffer.data(), buffer.size());
  }
  // When nothing is delivered the stream ends. Later calls without a name then return 0 until a
  // name opens another.
  if (delivered == 0) stream_close(state);
  return delivered;
}

int file_exists(ResourceState& state, const char* name) {
  // -1 for a null name, 0 when found, -2 when nothing is found. A name the patch set knows counts
  // as found without its content being read.
  if (!name) return -1;
  if (state.patches) {
    std::string path;
    if (state.patches->patch_lookup(name, path)) return 0;
  }
  if (*name && open_game_file(name)) return 0;
  if (state.archive.find_whole(name) >= 0) return 0;
  return -2;
}

int archive_open(ResourceState& state, const char* name) {
  if (!name) return -1;
  // The archive already open under this exact name is kept, with its stream. This comparison is
  // case-sensitive, unlike same_name.
  if (state.archive.is_open() && state.archive.name() == name) return 0;
  // Opening closes the archive that was open, and with it any stream.
  stream_close(state);
  return state.archive.open(name);
}

void archive_close(ResourceState& state) {
  stream_close(state);
  state.archive.close();
}

int archive_find(const ResourceState& state, std::string_view name) { return state.archive.find(name); }

int archive_find_whole(const ResourceState& state, std::string_view name) { return state.archive.find_whole(name); }

FileBuffer archive_read_member(const ResourceState& state, int index) { return state.archive.read_member(index); }

}  // namespace orbek::resources
