// The files a script names: the print file now, saved games and demo tapes later. Names come from
// script text, so every one is reduced to a plain file name inside the game's folder or its save
// folder before it is opened.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/fixed.h"
#include "resources/file_io.h"

namespace orbek::actions {

// "%.5s%d.%s": the first five characters of the (plain) base name, the number's integer part (a
// value above 1023999 counts as 999, a negative one as 0), a point and the extension.
std::string numbered_file_name(std::string_view base, Fixed number, std::string_view extension);

// The last component of a name a script gave: drive letters, folders of either separator and the
// names "." and ".." are dropped, so that the result never leads outside the folder it is put in.
// Empty when nothing is left.
std::string plain_file_name(std::string_view name);

// Where the game's own files go (saved games, print files, screenshots): the folder the player chose
// with -DIR, else the save folder in the game's folder that SAVEDIR names, else the game's folder.
struct FileRules {
  std::filesystem::path game_folder = ".";
  std::string save_dir;  // as the script wrote it; reduced to one plain folder name when used
  // As the player gave it (command line, settings file, launcher): a path of its own, taken as given,
  // relative to the game's folder unless absolute. A script's SAVEDIR does not change it.
  std::string chosen_dir;

  std::filesystem::path folder() const;
  // The folder, created first when `create` (false when it cannot be made).
  bool prepare_folder(bool create) const;
};

// The print file of PRINTFILE, PRINT_STRING and PRINT_VALUE: open until the next PRINTFILE or the end
// of the run. Every write is flushed, so a run that ends abruptly keeps what it printed. A file that
// cannot be opened or written (a full disk, a file-size limit) is named once on the console; the
// script goes on, its printing lost.
class PrintFile {
 public:
  // Closes the open file and opens `path` for appending or rewriting; false when it cannot be opened.
  bool open(const std::filesystem::path& path, bool append);
  bool is_open() const { return file_.is_open(); }
  void write(std::string_view text);
  void close();

 private:
  void report(const char* what);

  resources::OutputStream file_;
  std::string path_;
  bool reported_ = false;
};

struct ScriptFiles {
  FileRules rules;
  PrintFile print;
};

}  // namespace orbek::actions
