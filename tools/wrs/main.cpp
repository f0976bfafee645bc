// orbek-wrs: lists, extracts and packs WRS resource archives.
//
//   orbek-wrs list ARCHIVE             member names with packed and unpacked sizes
//   orbek-wrs extract ARCHIVE [DIR]    every member into DIR (default: the current folder)
//   orbek-wrs pack ARCHIVE FILE...     a new archive of the files (a folder adds its files)
//
// Exit status 0 on success, 1 when an input is bad or a file cannot be written, 2 on a usage error.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/archive.h"
#include "resources/file_io.h"

namespace fs = std::filesystem;
using namespace orbek::resources;

namespace {

// Exit statuses, matching the header's description.
constexpr int kOk = 0;
constexpr int kBadInput = 1;
constexpr int kUsage = 2;

// Returns kUsage so callers can return its result directly.
int usage() {
  std::fputs(
      "usage: orbek-wrs list ARCHIVE\n"
      "       orbek-wrs extract ARCHIVE [DIR]\n"
      "       orbek-wrs pack ARCHIVE FILE...\n",
      stderr);
  return kUsage;
}

// The format attribute lets the compiler check each call's arguments against its format string.
__attribute__((format(printf, 1, 2))) void complain(const char* format, ...) {
  std::fputs("orbek-wrs: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

// Fails when the file cannot be opened or the stream reports a hard error. An empty file succeeds
// with no bytes.
bool read_file(const fs::path& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The regular-file test runs first, so a missing name or a folder gets its own message before
// open's errno is consulted.
bool open_archive(const std::string& name, Archive& archive) {
  if (!fs::is_regular_file(name)) {
    complain("%s: no such archive", name.c_str());
    return false;
  }
  if (archive.open(name.c_str()) < 0) {
    complain("%s: cannot be opened: %s", name.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

// A member whose data the file does not hold in full.
bool data_cut_short(const Archive& archive, const ArchiveEntry& e) {
  return e.data_position + e.packed_size > archive.file()->size();
}

// Totals are kept in 64 bits so that summed 32-bit sizes cannot wrap. A cut-short member is
// reported but listing continues, and the status becomes 1.
int list(const std::string& name) {
  Archive archive;
  if (!open_archive(name, archive)) return kBadInput;
  int status = kOk;
  std::uint64_t packed = 0;
  std::uint64_t unpacked = 0;
  std::printf("%-12s %10s %10s\n", "name", "packed", "unpacked");
  for (const ArchiveEntry& e : archive.directory()) {
    std::printf("%-12s %10" PRIu32 " %10" PRIu32 "\n", e.name.data(), e.packed_size, e.unpacked_size);
    packed += e.packed_size;
    unpacked += e.unpacked_size;
    if (data_cut_short(archive, e)) {
      complain("%s: member %s runs past the end of the file", name.c_str(), e.name.data());
      status = kBadInput;
    }
  }
  std::printf("%zu member(s), %" PRIu64 " bytes packed, %" PRIu64 " bytes unpacked\n", archive.directory().size(),
              packed, unpacked);
  return status;
}

int extract(const std::string& name, const fs::path& folder) {
  Archive archive;
  if (!open_archive(name, archive)) return kBadInput;
  std::error_code error;
  // The error code is ignored; whether the folder now exists is what decides.
  fs::create_directories(folder, error);
  if (!fs::is_directory(folder)) {
    complain("%s: cannot make the folder", folder.c_str());
    return kBadInput;
  }
  int status = kOk;
  const auto entries = archive.directory();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ArchiveEntry& e = entries[i];
    const std::string member = e.name.data();
    // "." and ".." are refused besides the general check, since joined to the folder they would
    // name the folder itself or its parent.
    if (!valid_member_name(member) || member == "." || member == "..") {
      complain("%s: member name \"%s\" is not a file name; skipped", name.c_str(), member.c_str());
      status = kBadInput;
      continue;
    }
    // The first entry of a repeated name is the one `find` returns, so only that copy is
    // extracted; later copies differ in index and are skipped.
    if (archive.find(member) != static_cast<int>(i)) {
      complain("%s: member %s repeats an earlier name and cannot be read by the engine; skipped", name.c_str(), member.c_str());
      status = kBadInput;
      continue;
    }
    const FileBuffer bytes = archive.read_member(static_cast<int>(i));
    // A member is skipped when it cannot be read or when its size disagrees with the directory's
    // unpacked size.
    if (!bytes || bytes.size() != e.unpacked_size) {
      complain("%s: member %s is damaged (its data ends early); skipped", name.c_str(), member.c_str());
      status = kBadInput;
      continue;
    }
    // A symbolic link already standing at the member's name is replaced, never written through.
    if (const WriteResult written = replace_file((folder / member).string(), bytes.bytes());
        !written.written()) {
      complain("%s: %s", (folder / member).c_str(), written.message().c_str());
      status = kBadInput;
    }
  }
  return status;
}

// One file to pack: where it is read from, and the member name it gets (its file name).
struct Input {
  fs::path path;
  std::string member;
};

// The archive being replaced, when a folder that holds it is packed: the old archive is no member of
// the new one.
bool is_output(const fs::path& file, const fs::path& target) {
  // Both errors and a missing target give false, so packing into a new archive excludes nothing.
  std::error_code error;
  return fs::equivalent(file, target, error) && !error;
}

// Collects inputs and checks every name, reporting all problems before stopping. It then reads the
// files, builds the archive in memory, reads it back, and only then replaces the archive file.
int pack(const std::string& name, const std::vector<std::string>& arguments) {
  const fs::path target(name);
  std::vector<Input> inputs;
  for (const std::string& argument : arguments) {
    const fs::path path(argument);
    // Only the folder's own regular files are added, without descending into subfolders, in sorted
    // order so the member order is repeatable.
    if (fs::is_directory(path)) {
      std::vector<fs::path> files;
      for (const auto& entry : fs::directory_iterator(path))
        if (entry.is_regular_file() && !is_output(entry.path(), target)) files.push_back(entry.path());
      std::sort(files.begin(), files.end());
      for (const auto& file : files) inputs.push_back({file, file.filename().string()});
    } else if (fs::is_regular_file(path)) {
      inputs.push_back({path, path.filename().string()});
    } else {
      complain("%s: no such file", argument.c_str());
      return kBadInput;
    }
  }
  int status = kOk;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string& member = inputs[i].member;
    if (!valid_member_name(member)) {
      complain("%s: member names have 1 to 12 characters (8.3 names such as WALL.PCX): \"%s\" does not fit",
               inputs[i].path.c_str(), member.c_str());
      status = kBadInput;
    }
    // Each name is compared with all earlier ones; the first clash is reported and the rest are
    // not.
    for (std::size_t j = 0; j < i; ++j)
      if (same_name(inputs[j].member, member)) {
        complain("%s: the name %s is already in the archive (names ignore letter case)", inputs[i].path.c_str(),
                 member.c_str());
        status = kBadInput;
        break;
      }
  }
  if (inputs.size() > kArchiveEntryMax) {
    complain("%s: an archive holds at most 2048 members", name.c_str());
    status = kBadInput;
  }
  // Every naming problem has been reported by this point; nothing is read until all of them pass.
  if (status != kOk) return status;

  std::vector<std::uint8_t> archive;
  std::vector<std::vector<std::uint8_t>> originals(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (!read_file(inputs[i].path, originals[i])) {
      complain("%s: cannot be read: %s", inputs[i].path.c_str(), std::strerror(errno));
      return kBadInput;
    }
    // Member sizes are 32-bit fields, so a larger file cannot be stored.
    if (originals[i].size() > UINT32_MAX) {
      complain("%s: larger than a member can be (4 GiB)", inputs[i].path.c_str());
      return kBadInput;
    }
    append_archive_member(archive, inputs[i].member, originals[i]);
  }

  // Read back what will be written through the engine's own reader before anything is replaced.
  Archive check;
  // open returns the member count, which must match exactly what was packed.
  if (check.open(memory_file(archive), name) != static_cast<int>(inputs.size())) {
    complain("%s: internal error: the packed archive does not read back", name.c_str());
    return kBadInput;
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const FileBuffer back = check.read_member(static_cast<int>(i));
    // Contents and size are both compared, so a member that reads back short or long also fails.
    if (!back || !std::equal(originals[i].begin(), originals[i].end(), back.data(), back.data() + back.size()) ||
        back.size() != originals[i].size()) {
      complain("%s: internal error: member %s does not read back", name.c_str(), inputs[i].member.c_str());
      return kBadInput;
    }
  }

  // The old archive is replaced only after every member has read back intact.
  if (const WriteResult written = replace_file(name, archive); !written.written()) {
    complain("%s: %s", name.c_str(), written.message().c_str());
    return kBadInput;
  }
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string command = argv[1];
  const std::string archive = argv[2];
  if (command == "list" && argc == 3) return list(archive);
  // extract without DIR writes into the current folder; any other argument count falls through to
  // usage.
  if (command == "extract" && argc <= 4) return extract(archive, argc == 4 ? fs::path(argv[3]) : fs::path("."));
  if (command == "pack" && argc >= 4) return pack(archive, std::vector<std::string>(argv + 3, argv + argc));
  return usage();
}
