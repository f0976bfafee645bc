/*
 * Checks the resource layer's file access against real files written into a fresh game folder for
 * each test. The fixture's ResourceState is built on an ErrorLog, so the tests can count reported
 * errors. Lookups are covered first: the bounded search-folder list, find_file and its fallbacks
 * for absolute folders, the refusal of names that lead out of the game, and lookups that ignore
 * case and separators. Loading comes next: load_file takes a patch before an archive member and an
 * archive member before a disk file, patch notices are written to stderr, and each load or stream
 * call pumps the loading screen. The last tests check that stream_file hands out pieces through
 * one shared stream, which a new stream or an archive open or close ends.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>

#include "resources/resources.h"
#include "resources/test_support.h"

namespace orbek::resources {
namespace {

using testing::Bytes;
using testing::bytes_of;
using testing::GameFolder;
using testing::text_of;
using testing::write_file;

// Turns an empty FileBuffer into "<null>", so a missing result fails with readable text instead of
// comparing as an empty string.
std::string text_of(const FileBuffer& buffer) { return buffer ? text_of(buffer.bytes()) : "<null>"; }

// Appends the members in the order given, so the member indices that the archive queries return
// follow this list.
Bytes archive_of(const std::vector<std::pair<std::string, std::string>>& members) {
  Bytes archive;
  for (const auto& [name, text] : members) append_archive_member(archive, name, bytes_of(text));
  return archive;
}

// A patch source that offers only the names in its map, with the exact spelling used as the key.
class FakePatches : public PatchSource {
 public:
  std::map<std::string, std::string> replacements;  // name -> content
  bool patch_lookup(std::string_view name, std::string& path) override {
    if (!replacements.count(std::string(name))) return false;
    // This path is what load_file prints in its "breskopatch:" notice, as the stderr test shows.
    path = "breskopatch/" + std::string(name);
    return true;
  }
  FileBuffer patch_content(std::string_view name) override {
    // std::map::at throws for a name with no replacement, so this relies on patch_lookup having
    // answered yes first.
    return FileBuffer::copy_of(bytes_of(replacements.at(std::string(name))));
  }
};

class Files : public ::testing::Test {
 protected:
  GameFolder folder;
  core::ErrorLog log;
  ResourceState state{log};
};

// Folder names match without regard to case, so SOUNDS and sounds make one entry, and a null
// folder is accepted without adding one. SOUNDS plus the 14 from the loop fill all 15 slots. The
// 16th distinct folder fails and logs exactly one error, while repeating a listed folder still
// succeeds without logging.
TEST_F(Files, SearchListKeepsOneOfEachFolderAndAtMostFifteen) {
  EXPECT_EQ(add_search_path(state, "SOUNDS"), Result::done);
  EXPECT_EQ(add_search_path(state, "sounds"), Result::done);
  EXPECT_EQ(add_search_path(state, nullptr), Result::done);
  EXPECT_EQ(state.search_paths.size(), 1u);
  for (int i = 1; i < 15; ++i) EXPECT_EQ(add_search_path(state, ("DIR" + std::to_string(i)).c_str()), Result::done);
  EXPECT_EQ(log.count(), 0);
  EXPECT_EQ(add_search_path(state, "ONEMORE"), Result::failed);
  EXPECT_EQ(log.count(), 1);
  EXPECT_EQ(state.search_paths.size(), 15u);
  EXPECT_EQ(add_search_path(state, "dir3"), Result::done);  // already listed: still fine
  EXPECT_EQ(log.count(), 1);
  clear_search_paths(state);
  EXPECT_TRUE(state.search_paths.empty());
}

// The name is tried as given first, then under each search folder in the order added. When nothing
// is found, the result is Result::nothing and path still holds the bare name.
TEST_F(Files, FindFileTriesTheNameThenEachSearchFolder) {
  write_file("TOP.TXT", "top");
  write_file("ART/X.PCX", "art");
  write_file("SND/X.PCX", "snd");
  std::string path;
  EXPECT_EQ(find_file(state, "TOP.TXT", path), Result::done);
  EXPECT_EQ(path, "TOP.TXT");
  EXPECT_EQ(find_file(state, "X.PCX", path), Result::nothing);
  EXPECT_EQ(path, "X.PCX");
  ASSERT_EQ(add_search_path(state, "ART"), Result::done);
  ASSERT_EQ(add_search_path(state, "SND"), Result::done);
  // ART was added before SND, and both hold an X.PCX, so the ART copy wins.
  EXPECT_EQ(find_file(state, "X.PCX", path), Result::done);
  EXPECT_EQ(text_of(read_whole_file(path)), "art");
  // An empty name finds nothing, even with search folders listed.
  EXPECT_EQ(find_file(state, "", path), Result::nothing);
}

// Absolute folders that do not exist here fall back to a tail of their path inside the game
// folder. For D:\GAMES\DEMO\SND that tail is DEMO/SND, because no top-level SND folder was
// written. Drive letters, trailing backslashes, lower case, a root without a drive and a POSIX
// absolute path all take the same fallback.
TEST_F(Files, AbsoluteFoldersOfAnOldInstallationFallBackToTheGameFolder) {
  write_file("ART/X.PCX", "art");
  write_file("DEMO/SND/BOOM.WAV", "boom");
  struct Case {
    const char* folder;
    const char* name;
    const char* content;
  };
  for (const Case c : {Case{"C:\\OLDGAME\\ART", "X.PCX", "art"}, Case{"c:\\oldgame\\art\\", "x.pcx", "art"},
                       Case{"D:\\GAMES\\DEMO\\SND", "BOOM.WAV", "boom"}, Case{"\\OLDGAME\\ART", "X.PCX", "art"},
                       Case{"/no/such/place/ART", "X.PCX", "art"}}) {
    clear_search_paths(state);
    ASSERT_EQ(add_search_path(state, c.folder), Result::done);
    std::string path;
    ASSERT_EQ(find_file(state, c.name, path), Result::done) << c.folder;
    EXPECT_EQ(text_of(read_whole_file(path)), c.content) << c.folder;
  }
  // A relative folder does not fall back: ART\X.PCX is not OLDGAME\ART\X.PCX.
  clear_search_paths(state);
  ASSERT_EQ(add_search_path(state, "OLDGAME\\ART"), Result::done);
  std::string path;
  EXPECT_EQ(find_file(state, "X.PCX", path), Result::nothing);
  // A drive letter needs something after the colon to count as a folder.
  clear_search_paths(state);
  ASSERT_EQ(add_search_path(state, "C:"), Result::done);
  EXPECT_EQ(find_file(state, "X.PCX", path), Result::nothing);
}

// Names from script text or a saved game: inside the game folder or a search folder, or refused.
TEST_F(Files, NamesThatLeadOutOfTheGameAreRefused) {
  ASSERT_EQ(add_search_path(state, "ART"), Result::done);
  ASSERT_EQ(add_search_path(state, "/srv/shared/art"), Result::done);
  ASSERT_EQ(add_search_path(state, "C:\\OLDGAME\\SND"), Result::done);
  const std::string game = folder.path().string();
  struct Case {
    std::string name;
    NameReach reach;
  };
  // Relative names are resolved by their text: "./MAPS/../TWO.WMP" stays inside, and any climb
  // above the game root is climbs_out. An absolute name counts as inside only under the game
  // folder or under an absolute search folder that exists as written, matched by whole components.
  // So ".../artwork" and "game + x" are refused, and so is a ".." that leaves the search folder.
  // Names under the drive-letter folder are refused even though that folder is listed.
  const Case cases[] = {
      {"LEVEL2.WDL", NameReach::inside},
      {"", NameReach::inside},
      {"MAPS\\TWO.WMP", NameReach::inside},
      {"./MAPS/../TWO.WMP", NameReach::inside},
      {game + "/TWO.WMP", NameReach::inside},
      {game + "/MAPS/../TWO.WMP", NameReach::inside},
      {"/srv/shared/art/X.PCX", NameReach::inside},
      {"\\srv\\shared\\art\\X.PCX", NameReach::inside},
      {"../TWO.WMP", NameReach::climbs_out},
      {"MAPS/../../TWO.WMP", NameReach::climbs_out},
      {"MAPS\\..\\..\\TWO.WMP", NameReach::climbs_out},
      {"..", NameReach::climbs_out},
      {"/etc/passwd", NameReach::absolute},
      {game + "/../TWO.WMP", NameReach::absolute},
      {game + "x/TWO.WMP", NameReach::absolute},
      {"/srv/shared/artwork/X.PCX", NameReach::absolute},
      {"/srv/shared/art/../X.PCX", NameReach::absolute},
      {"C:\\OLDGAME\\SND\\X.WAV", NameReach::absolute},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(name_reach(state, c.name), c.reach) << c.name;
    // why_refused gives empty text exactly when the reach is inside, and a non-empty reason for
    // each refusal.
    EXPECT_EQ(*why_refused(name_reach(state, c.name)) == '\0', c.reach == NameReach::inside) << c.name;
  }
}

// Each spelling below reaches the one file on disk, mixing case and both separators, with a
// leading ".\" as well. The search folder SOUNDS also finds the folder written as "sounds".
TEST_F(Files, NamesFindFilesWhateverTheirCaseAndSeparators) {
  write_file("Gfx/Walls/Brick.Pcx", "brick");
  write_file("sounds/boom.wav", "boom");
  ASSERT_EQ(add_search_path(state, "SOUNDS"), Result::done);
  for (const char* name : {"Gfx/Walls/Brick.Pcx", "GFX\\WALLS\\BRICK.PCX", "gfx/walls/brick.pcx", "gfx\\Walls/BRICK.pcx",
                           ".\\GFX\\WALLS\\BRICK.PCX"})
    EXPECT_EQ(text_of(load_file(state, name)), "brick") << name;
  EXPECT_EQ(text_of(load_file(state, "BOOM.WAV")), "boom");
  std::string path;
  ASSERT_EQ(find_file(state, "Boom.Wav", path), Result::done);
  // find_file reports the spelling that exists on disk, not the one that was asked for.
  EXPECT_EQ(path, "sounds/boom.wav");  // the spelling that opens here
  // file_exists gives 0 for a file that is found and -2 for one that is not.
  EXPECT_EQ(file_exists(state, "GFX\\WALLS\\BRICK.PCX"), 0);
  EXPECT_EQ(file_exists(state, "GFX\\WALLS\\STONE.PCX"), -2);
  // An absolute path too.
  EXPECT_EQ(text_of(read_whole_file((folder.path() / "GFX/WALLS/BRICK.PCX").string())), "brick");
}

TEST_F(Files, ExactSpellingWinsOverOtherCases) {
  write_file("a.txt", "lower");
  write_file("A.TXT", "upper");
  // An exact spelling on disk wins. When no exact spelling exists, the smallest byte-wise spelling
  // is taken: 'A' (65) sorts before 'a' (97), so "A.txt" opens A.TXT.
  EXPECT_EQ(text_of(load_file(state, "A.TXT")), "upper");
  EXPECT_EQ(text_of(load_file(state, "a.txt")), "lower");
  EXPECT_EQ(text_of(load_file(state, "A.txt")), "upper");  // the smallest spelling on disk
}

// read_whole_file gives a null buffer for an empty name, a zero-length file, a missing file and a
// directory.
TEST_F(Files, ReadWholeFileGivesNullForNothingToRead) {
  write_file("EMPTY.TXT", "");
  write_file("TEXT.TXT", "abc");
  std::filesystem::create_directory("FOLDER.PCX");
  EXPECT_FALSE(read_whole_file(""));
  EXPECT_FALSE(read_whole_file("EMPTY.TXT"));
  EXPECT_FALSE(read_whole_file("MISSING.TXT"));
  EXPECT_FALSE(read_whole_file("FOLDER.PCX"));
  const FileBuffer text = read_whole_file("TEXT.TXT");
  ASSERT_TRUE(text);
  EXPECT_EQ(text.size(), 3u);
  // The two bytes past the 3 bytes of content read as zero, so text parsers can run past the end
  // into terminators.
  EXPECT_EQ(text.data()[3], 0);
  EXPECT_EQ(text.data()[4], 0);
}

// A named pipe would block the open until a writer came; a device reads without end. Neither is a
// game file, in any spelling or search folder.
TEST_F(Files, PipesAndDevicesAreNoFiles) {
  // Each special file is checked through every opener and every spelling, including the search
  // folder reached with a backslash name and the bare name.
  ASSERT_EQ(::mkfifo("PIPE.WMP", 0644), 0);
  std::filesystem::create_directory("sub");
  ASSERT_EQ(::mkfifo("sub/PIPE.PCX", 0644), 0);
  ASSERT_EQ(add_search_path(state, "sub"), Result::done);
  for (const char* name : {"PIPE.WMP", "pipe.wmp", "sub\\Pipe.pcx", "PIPE.PCX", "/dev/zero"}) {
    EXPECT_FALSE(open_game_file(name)) << name;
    EXPECT_FALSE(read_whole_file(name)) << name;
    EXPECT_FALSE(open_random_access(name)) << name;
  }
  // The search folder does not make a pipe loadable.
  EXPECT_FALSE(load_file(state, "PIPE.PCX"));
}

TEST_F(Files, LoadFilePrefersPatchThenArchiveThenDisk) {
  write_file("BOTH.TXT", "disk");
  write_file("DISK.TXT", "disk only");
  write_file("GAME.WRS", archive_of({{"BOTH.TXT", "archive"}, {"WALL.PCX", "wall"}, {"PATCHED.TXT", "archive"}}));
  // archive_open returns the member count, 3 here.
  ASSERT_EQ(archive_open(state, "GAME.WRS"), 3);
  FakePatches patches;
  patches.replacements["PATCHED.TXT"] = "patched";
  state.patches = &patches;

  // The archive copy beats the disk copy, and a file only on disk is still found.
  EXPECT_EQ(text_of(load_file(state, "BOTH.TXT")), "archive");
  EXPECT_EQ(text_of(load_file(state, "DISK.TXT")), "disk only");
  // load_file matches an archive member by the last part of the name, so the folder part is
  // ignored.
  EXPECT_EQ(text_of(load_file(state, "GFX\\WALL.PCX")), "wall");
  EXPECT_EQ(text_of(load_file(state, "gfx/wall.pcx")), "wall");
  EXPECT_EQ(text_of(load_file(state, "NONE.TXT")), "<null>");
  EXPECT_EQ(text_of(load_file(state, "PATCHED.TXT")), "patched");
  // load_file_unpatched skips the patch source and reaches the archive copy.
  EXPECT_EQ(text_of(load_file_unpatched(state, "PATCHED.TXT")), "archive");

  // A null name gives -1, unlike the -2 for a name that is not found.
  EXPECT_EQ(file_exists(state, nullptr), -1);
  EXPECT_EQ(file_exists(state, "WALL.PCX"), 0);
  EXPECT_EQ(file_exists(state, "GFX\\WALL.PCX"), -2);  // the archive is asked for the whole name
  EXPECT_EQ(file_exists(state, "DISK.TXT"), 0);
  EXPECT_EQ(file_exists(state, "PATCHED.TXT"), 0);
  EXPECT_EQ(file_exists(state, "NONE.TXT"), -2);

  archive_close(state);
  // With the archive closed, the disk copy is the one loaded.
  EXPECT_EQ(text_of(load_file(state, "BOTH.TXT")), "disk");
}

// P0 is printed on its first load only. Together with P1 to P31 that makes 32 remembered names.
// P31 stays silent, but P32 is printed on every load because it is not remembered.
TEST_F(Files, ReplacementsAreNamedOnceForTheFirst32Names) {
  FakePatches patches;
  for (int i = 0; i < 34; ++i) patches.replacements["P" + std::to_string(i) + ".TXT"] = "x";
  state.patches = &patches;
  ::testing::internal::CaptureStderr();
  load_file(state, "P0.TXT");
  load_file(state, "P0.TXT");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "breskopatch: P0.TXT -> breskopatch/P0.TXT\n");
  ::testing::internal::CaptureStderr();
  for (int i = 1; i < 32; ++i) load_file(state, "P" + std::to_string(i) + ".TXT");
  ::testing::internal::GetCapturedStderr();
  ::testing::internal::CaptureStderr();
  load_file(state, "P31.TXT");
  load_file(state, "P32.TXT");
  load_file(state, "P32.TXT");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "breskopatch: P32.TXT -> breskopatch/P32.TXT\nbreskopatch: P32.TXT -> breskopatch/P32.TXT\n");
}

TEST_F(Files, LoadsAndStreamsPumpTheLoadingScreen) {
  int pumps = 0;
  state.pump_loading_screen = [&] { ++pumps; };
  write_file("A.TXT", "a");
  load_file(state, "A.TXT");
  load_file(state, "MISSING.TXT");
  Bytes buffer(16);
  stream_file(state, "A.TXT", buffer);
  stream_file(state, "", buffer);
  // Every call pumps once, whether the file is found or not and whether it opens a stream or
  // continues one: two loads plus two stream calls make 4.
  EXPECT_EQ(pumps, 4);
}

// Streams a named file in 4096-byte pieces and returns the sizes delivered and the bytes.
std::pair<std::vector<std::size_t>, Bytes> stream_all(ResourceState& state, const char* name) {
  std::vector<std::size_t> sizes;
  Bytes bytes;
  Bytes buffer(4096);
  // The first call opens the stream by name, and each call with an empty name continues it. A
  // return of 0 ends the loop.
  for (std::size_t n = stream_file(state, name, buffer); n != 0; n = stream_file(state, "", buffer)) {
    sizes.push_back(n);
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return {sizes, bytes};
}

// 10000 bytes in 4096-byte pieces come out as 4096 + 4096 + 1808, whether the file is on disk, in
// the archive or in a patch.
TEST_F(Files, StreamsDeliverPiecesFromEverySource) {
  const Bytes data = testing::picture_bytes(10000);
  write_file("ANIM/DISK.FLC", data);
  Bytes archive;
  append_archive_member(archive, "PACKED.FLC", data);
  write_file("GAME.WRS", archive);
  ASSERT_EQ(archive_open(state, "GAME.WRS"), 1);
  FakePatches patches;
  patches.replacements["PATCHED.FLC"] = text_of(data);
  state.patches = &patches;
  ASSERT_EQ(add_search_path(state, "anim"), Result::done);

  const std::vector<std::size_t> expected = {4096, 4096, 1808};
  for (const char* name : {"DISK.FLC", "PACKED.FLC", "PATCHED.FLC"}) {
    ::testing::internal::CaptureStderr();
    const auto [sizes, bytes] = stream_all(state, name);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(sizes, expected) << name;
    EXPECT_EQ(bytes, data) << name;
    Bytes buffer(16);
    EXPECT_EQ(stream_file(state, "", buffer), 0u) << name;  // closed at the end
  }
  Bytes buffer(4096);
  EXPECT_EQ(stream_file(state, "MISSING.FLC", buffer), 0u);
  // An empty buffer gives 0 even for a member that exists.
  EXPECT_EQ(stream_file(state, "PACKED.FLC", std::span<std::uint8_t>()), 0u);
}

// Opening B replaces A's stream, and the continuation reads B. Opening the archive ends the disk
// stream even though 80 bytes of B remain unread.
TEST_F(Files, ANewStreamOrClosingTheArchiveEndsTheOldOne) {
  write_file("A.TXT", std::string(100, 'a'));
  write_file("B.TXT", std::string(100, 'b'));
  Bytes archive;
  append_archive_member(archive, "C.TXT", bytes_of(std::string(100, 'c')));
  write_file("GAME.WRS", archive);
  Bytes buffer(10);
  ASSERT_EQ(stream_file(state, "A.TXT", buffer), 10u);
  ASSERT_EQ(stream_file(state, "B.TXT", buffer), 10u);
  EXPECT_EQ(buffer[0], 'b');
  ASSERT_EQ(stream_file(state, "", buffer), 10u);
  EXPECT_EQ(buffer[0], 'b');
  ASSERT_EQ(archive_open(state, "GAME.WRS"), 1);
  EXPECT_EQ(stream_file(state, "", buffer), 0u);
  ASSERT_EQ(stream_file(state, "C.TXT", buffer), 10u);
  EXPECT_EQ(buffer[0], 'c');
  // A whole read in between does not disturb the stream.
  EXPECT_EQ(load_file(state, "C.TXT").size(), 100u);
  EXPECT_EQ(stream_file(state, "", buffer), 10u);
  archive_close(state);
  // Closing the archive ends a stream that reads from it.
  EXPECT_EQ(stream_file(state, "", buffer), 0u);
}

// A null name gives -1, and the first open gives the member count. Opening the same archive again
// gives 0.
TEST_F(Files, ArchiveQueriesThroughTheState) {
  write_file("GAME.WRS", archive_of({{"A.TXT", "a"}}));
  EXPECT_EQ(archive_open(state, nullptr), -1);
  EXPECT_EQ(archive_open(state, "GAME.WRS"), 1);
  EXPECT_EQ(archive_open(state, "GAME.WRS"), 0);
  // archive_find compares only the last part of the name and finds member 0, while
  // archive_find_whole compares the whole name and gives -2.
  EXPECT_EQ(archive_find(state, "DIR\\A.TXT"), 0);
  EXPECT_EQ(archive_find_whole(state, "DIR\\A.TXT"), -2);
  EXPECT_EQ(text_of(archive_read_member(state, 0)), "a");
  // After an open with an empty name, no member is found any more.
  EXPECT_EQ(archive_open(state, ""), 0);
  EXPECT_EQ(archive_find(state, "A.TXT"), -1);
}

}  // namespace
}  // namespace orbek::resources
