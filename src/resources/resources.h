// Resources: turning the names a game uses into bytes.
//
// A name is resolved in a fixed order: a patched replacement first, then the open WRS archive, then
// the disk, where the name is tried as written and then inside each folder of the search list that the
// script declared. Relative names resolve against the current directory, which start-up sets to the
// game folder. Everything here runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/result.h"
#include "resources/archive.h"
#include "resources/file_buffer.h"
#include "resources/images.h"

namespace orbek::resources {

// The script's PATH, BMAP_PATH, SOUND_PATH and MUSIC_PATH folders share one list of at most 15.
inline constexpr std::size_t kSearchPathMax = 15;
// Every composed path is cut to this many bytes, terminator included.
inline constexpr std::size_t kPathMax = 512;
// The patch layer names the first 32 replaced files once each, later ones on every load.
inline constexpr std::size_t kPatchLogNamesMax = 32;

// What the patch layer answers. Until it is installed there are no replacements.
class PatchSource {
 public:
  virtual ~PatchSource() = default;
  // True when a replacement or patched result exists for `name`; `path` receives the path of the
  // replacement file or of the patch file.
  virtual bool patch_lookup(std::string_view name, std::string& path) = 0;
  // The bytes for a name that patch_lookup accepted.
  virtual FileBuffer patch_content(std::string_view name) = 0;
};

struct StreamState;

// A cut picture as the renderers draw it: width x height palette indices stored column by column
// from the left, each column from its bottom pixel upward. Colour 0 is transparent where
// transparency applies.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  // Column `column` from the left, `row_up` pixels above the bottom row.
  std::uint8_t at(int column, int row_up) const {
    return pixels[static_cast<std::size_t>(column) * static_cast<std::size_t>(height) + static_cast<std::size_t>(row_up)];
  }
};

// The process-wide state of the resource reads: search list, open archive, the one stream.
struct ResourceState {
  explicit ResourceState(core::ErrorLog& errors);
  ~ResourceState();
  ResourceState(const ResourceState&) = delete;
  ResourceState& operator=(const ResourceState&) = delete;

  core::ErrorLog& errors;
  // Installed by the patch layer; null answers "no replacement".
  PatchSource* patches = nullptr;
  // Keeps the loading window responsive during a long run of loads; called without changing the
  // loading text. Empty until a video device provides it.
  std::function<void()> pump_loading_screen;

  std::vector<std::string> search_paths;  // in declaration order
  Archive archive;
  std::unique_ptr<StreamState> stream;
  std::vector<std::string> patch_log_names;  // replaced names printed so far

  // Pictures.
  SharedPalette palette;  // the palette of the last picture that had one
  // Set by the script reader while it skips resource loading (a level restart keeps what was loaded).
  bool skip_resource_loading = false;
  // Called after the cutter loads a new file: the palette cycling takes one step, or the script
  // reader prints a progress dot instead. Empty: nothing.
  std::function<void()> image_loaded;
  // The cutter's cache: the last picture loaded and its file name. Declarations that cut several
  // pieces of one sheet read the file once.
  std::string cut_name;
  std::optional<Image> cut_image;
};

// Search list: done (also for a null or an already listed folder), or failed when the list is full
// (counted).
Result add_search_path(ResourceState& state, const char* directory);
void clear_search_paths(ResourceState& state);

// Disk only: done and the path of the first hit, else nothing with `path` set to the name itself. The
// path is the one that opens here: `/` separators and the letter case found on disk.
Result find_file(const ResourceState& state, std::string_view name, std::string& path);

// Where a name that script text or a saved game gives may lead: the lookup joins it to the game folder
// (the current directory) and to each search folder, so a relative name that never climbs above its
// start stays inside them. An absolute name counts as inside only when it lies under the game folder or
// under an absolute search folder. A name that leads elsewhere is refused before anything is opened.
enum class [[nodiscard]] NameReach : std::uint8_t { inside, absolute, climbs_out };
NameReach name_reach(const ResourceState& state, std::string_view name);
// Why a name is refused, for messages: empty for a name inside.
const char* why_refused(NameReach reach);

// The file at `path` whole; empty for an empty path, a file that cannot be opened or is empty.
FileBuffer read_whole_file(std::string_view path);

// The standard resource read: patched replacement, then archive (by the name's last component),
// then disk. Empty when the name is found nowhere; the caller reports it.
FileBuffer load_file(ResourceState& state, std::string_view name);
// The same without the patch layer (the patch layer reads the files it patches with it).
FileBuffer load_file_unpatched(ResourceState& state, std::string_view name);

// The chunked reader for large files (videos). A non-empty name starts a new stream (ending the
// previous one) from the same sources as load_file; an empty name continues the current one. Returns
// the count of bytes delivered into `buffer`; 0 at the end or on failure, which closes the stream.
std::size_t stream_file(ResourceState& state, std::string_view name, std::span<std::uint8_t> buffer);
void stream_close(ResourceState& state);

// 0 when the name can be had, -2 when not, -1 for a null name. Checks a patched replacement, the name
// as written relative to the current directory (not the search list), and an archive member whose
// name equals the whole name.
int file_exists(ResourceState& state, const char* name);

// The archive of a run.
int archive_open(ResourceState& state, const char* name);
void archive_close(ResourceState& state);
int archive_find(const ResourceState& state, std::string_view name);
int archive_find_whole(const ResourceState& state, std::string_view name);
FileBuffer archive_read_member(const ResourceState& state, int index);

// Pictures. Failures are script errors of the declaring line, counted in state.errors.

// The picture by its extension, read with load_file (so patches and the archive apply); the shared
// palette is cleared and set when the file has one. Empty when the file is not found (not reported:
// the caller reports it) or cannot be read as a picture (reported).
std::optional<Image> load_image(ResourceState& state, std::string_view name);

// Cuts the picture `name` into a bitmap. A width or height of 0 asks for the whole picture and is set
// to its size; otherwise the width x height rectangle whose top-left pixel is column x, row y (from
// the top) is cut. Every failure is reported and gives no bitmap. While resource loading is skipped,
// gives a 1 x 1 bitmap without loading anything.
std::optional<Bitmap> cut_bitmap(ResourceState& state, std::string_view name, int x, int y, int& width, int& height);
void drop_cached_image(ResourceState& state);
bool cached_image_is(const ResourceState& state, std::string_view name);

// PALFILE: the 256 colours (6-bit components) of the picture `name` into `colours`. A picture that
// cannot be read or has no palette is reported (failed), and `colours` stays unchanged.
Result load_palette_file(ResourceState& state, std::string_view name, std::array<std::uint8_t, 768>& colours);

}  // namespace orbek::resources
