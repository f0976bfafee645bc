/*
 * Turns file names from script text into plain names placed under the game's folder, the chosen
 * folder or the save folder, and keeps the single print file. Each opened print file reports its
 * first open or write failure on the console, and later failures stay silent.
 */
#include "actions/script_files.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "core/console.h"

namespace orbek::actions {

std::string numbered_file_name(std::string_view base, Fixed number, std::string_view extension) {
  // The integer part, truncated toward zero. For example, 5.5 (5632) gives 5 and 1000.0 (1024000)
  // gives 999; so base "savegame", 3.0 and "SAV" give "saveg3.SAV".
  int n = number / kFixedOne;
  if (number > 1023999) n = 999;
  if (number < 0) n = 0;
  const std::string plain = plain_file_name(base);
  char buffer[64];
  // The number part is 0 to 999, so the result is at most 17 characters and always fits.
  std::snprintf(buffer, sizeof buffer, "%.5s%d.%.8s", plain.c_str(), n, std::string(extension).c_str());
  return buffer;
}

std::string plain_file_name(std::string_view name) {
  // A drive ("C:") and every folder before the last separator go, whichever separator the game used.
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  const std::size_t cut = name.find_last_of("/\\");
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  // "." and ".." become empty, which callers treat as no name.
  if (name == "." || name == "..") return {};
  return std::string(name);
}

std::filesystem::path FileRules::folder() const {
  if (!chosen_dir.empty()) {
    // Games' launchers wrote folders with either separator.
    std::string path = chosen_dir;
    // operator/ drops game_folder when the chosen path is absolute.
    std::replace(path.begin(), path.end(), '\\', '/');
    return game_folder / path;
  }
  const std::string plain = plain_file_name(save_dir);
  return plain.empty() ? game_folder : game_folder / plain;
}

bool FileRules::prepare_folder(bool create) const {
  const std::filesystem::path f = folder();
  std::error_code ec;
  if (std::filesystem::is_directory(f, ec)) return true;
  if (!create) return false;
  // create_directories returns false when the folder already exists, so the folder is checked
  // again.
  return std::filesystem::create_directories(f, ec) || std::filesystem::is_directory(f, ec);
}

bool PrintFile::open(const std::filesystem::path& path, bool append) {
  close();
  path_ = path.string();
  // Reset on every open, so each new file may report one failure.
  reported_ = false;
  file_ = resources::OutputStream(path_, append ? resources::OutputStream::Start::after_old_content
                                                : resources::OutputStream::Start::empty);
  if (!file_.is_open()) report("cannot be opened");
  return file_.is_open();
}

void PrintFile::write(std::string_view text) {
  if (!file_.good()) return;
  file_.write(text);
  if (!file_.flush()) report("cannot be written");
}

void PrintFile::close() {
  // A true result from close is reported as a write failure, and the stream is replaced either
  // way.
  if (file_.is_open() && file_.close()) report("cannot be written");
  file_ = resources::OutputStream();
}

void PrintFile::report(const char* what) {
  if (reported_) return;
  reported_ = true;
  core::console_print("\norbek: the print file %s %s: %s\n", path_.c_str(), what, file_.error().message().c_str());
}

}  // namespace orbek::actions
