/*
 * Tests the archive reader against archives built in memory with append_archive_member and opened
 * through memory_file. Each test opens an archive and checks the directory entries and data
 * offsets the scan records. It reads members back whole with read_member, or in pieces with
 * MemberReader. Separate cases cover lookups by find and find_whole, the member cap, damaged
 * input, reopening by file name, and name checks for writing.
 */
#include "resources/archive.h"

#include <gtest/gtest.h>

#include "resources/test_support.h"

namespace orbek::resources {
namespace {

using testing::Bytes;
using testing::bytes_of;
using testing::text_of;

// One record for a test archive: the name to store and the unpacked bytes.
struct Member {
  std::string name;
  Bytes data;
};

// Members are written in vector order, so directory index i of the opened archive should match
// members[i]; an empty vector gives an empty archive.
Bytes build(const std::vector<Member>& members) {
  Bytes archive;
  for (const Member& m : members) append_archive_member(archive, m.name, m.data);
  return archive;
}

// Adds hand-made headers or raw data after well-formed members, to build damaged archives.
void append(Bytes& archive, std::span<const std::uint8_t> bytes) { archive.insert(archive.end(), bytes.begin(), bytes.end()); }

// Returns what open returns, which the tests compare with the number of members the scan kept.
int open_bytes(Archive& archive, Bytes bytes) { return archive.open(memory_file(std::move(bytes)), "TEST.WRS"); }

TEST(Archive, ScansMembersInFileOrderAndReadsThemBack) {
  const std::vector<Member> members = {{"LEVEL1.WDL", testing::script_text(9000)},
                                       {"WALL.PCX", testing::picture_bytes(30000)},
                                       {"EMPTY.TXT", {}},
                                       {"NOISE.RAW", testing::random_bytes(5000)}};
  const Bytes bytes = build(members);
  Archive archive;
  ASSERT_EQ(open_bytes(archive, bytes), 4);
  // Start of the next member header: data begins kMemberHeaderSize after it, and the next header
  // follows packed_size data bytes, so after the last member it must equal the archive size.
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const ArchiveEntry& e = archive.directory()[i];
    EXPECT_EQ(e.name_view(), members[i].name);
    EXPECT_EQ(e.data_position, offset + kMemberHeaderSize);
    EXPECT_EQ(e.unpacked_size, members[i].data.size());
    offset = e.data_position + e.packed_size;
    const FileBuffer back = archive.read_member(static_cast<int>(i));
    ASSERT_TRUE(back) << members[i].name;
    EXPECT_EQ(Bytes(back.bytes().begin(), back.bytes().end()), members[i].data) << members[i].name;
    // Each buffer read back must also hold two zero bytes just past its size.
    EXPECT_EQ(back.data()[back.size()], 0);
    EXPECT_EQ(back.data()[back.size() + 1], 0);
  }
  EXPECT_EQ(offset, bytes.size());
  // Index 4 is one past the last member and -1 is below the first; both give a buffer that tests
  // false.
  EXPECT_FALSE(archive.read_member(4));
  EXPECT_FALSE(archive.read_member(-1));
}

TEST(Archive, NameOfTwelveCharactersFillsTheFieldWithItsZeroByte) {
  const Bytes bytes = build({{"ABCDEFGH.PCX", bytes_of("twelve")}, {"B.TXT", bytes_of("next")}});
  EXPECT_EQ(bytes[12], 0);  // the zero byte is the 13th byte of the field
  Archive archive;
  ASSERT_EQ(open_bytes(archive, bytes), 2);
  EXPECT_EQ(archive.directory()[0].name_view(), "ABCDEFGH.PCX");
  // The stored upper-case name is found from a lower-case query.
  EXPECT_EQ(text_of(archive.read_member(archive.find("abcdefgh.pcx")).bytes()), "twelve");
  EXPECT_EQ(text_of(archive.read_member(archive.find("b.txt")).bytes()), "next");
}

TEST(Archive, LookupsIgnoreCaseAndReturnTheFirstOfEqualNames) {
  Archive archive;
  ASSERT_EQ(open_bytes(archive, build({{"A.TXT", bytes_of("1")}, {"WALL.PCX", bytes_of("2")},
                                       {"wall.pcx", bytes_of("3")}})),
            3);
  // Index 1, not 2: of names that differ only in case, the first in the directory is returned.
  EXPECT_EQ(archive.find("Wall.Pcx"), 1);
  // find matches only the part after the last backslash or slash, so "GFX\\" leaves an empty name
  // and misses.
  EXPECT_EQ(archive.find("GFX\\WALL.PCX"), 1);
  EXPECT_EQ(archive.find("c:/games/gfx/wall.pcx"), 1);
  EXPECT_EQ(archive.find("GFX\\"), -1);
  EXPECT_EQ(archive.find("NONE.PCX"), -1);
  // find_whole compares the whole string, so a folder part stops the match; its miss value here is
  // -2, where find gives -1.
  EXPECT_EQ(archive.find_whole("wall.PCX"), 1);
  EXPECT_EQ(archive.find_whole("GFX\\WALL.PCX"), -2);
}

TEST(Archive, KeepsTheFirst2048Members) {
  std::vector<Member> members;
  for (int i = 0; i < 2050; ++i) members.push_back({"M" + std::to_string(i) + ".DAT", bytes_of(std::to_string(i))});
  Archive archive;
  // 2050 members are written, and the scan stops after 2048, indices 0 to 2047.
  ASSERT_EQ(open_bytes(archive, build(members)), 2048);
  EXPECT_EQ(archive.find("M2047.DAT"), 2047);
  EXPECT_EQ(archive.find("M2048.DAT"), -1);
}

TEST(Archive, EmptyFileHasNoMembers) {
  Archive archive;
  // A zero-length file still opens, with no members.
  EXPECT_EQ(open_bytes(archive, {}), 0);
  EXPECT_TRUE(archive.is_open());
}

// Damaged archives: each case gives the members the scan keeps and what reading the last one gives.
TEST(Archive, DamagedArchivesReadWhatIsThere) {
  const Bytes text = testing::script_text(3000);
  // The packed stream and the two sizes let each case write headers whose size fields agree or
  // disagree with the data.
  const Bytes packed = lzss_encode(text);
  const auto packed_size = static_cast<std::uint32_t>(packed.size());
  const auto text_size = static_cast<std::uint32_t>(text.size());
  const Bytes good = build({{"GOOD.TXT", bytes_of("good")}});

  struct Case {
    const char* what;
    Bytes bytes;
    int members;
    Bytes last;  // what reading the last member kept gives
  };
  std::vector<Case> cases;
  {  // data cut off half-way
    Bytes b = good;
    append(b, member_header("CUT.TXT", packed_size, text_size));
    append(b, std::span(packed).first(packed.size() / 2));
    Bytes prefix(text.size());
    // Decoding the half stream into a full-size buffer and shrinking to the count decoded gives
    // the prefix the truncated member should read back as.
    prefix.resize(lzss_decode(std::span(packed).first(packed.size() / 2), prefix));
    ASSERT_LT(prefix.size(), text.size());
    cases.push_back({"truncated member", b, 2, Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(prefix.size()))});
  }
  {  // packed size beyond the end of the file, and beyond 4 GiB of file offsets
    Bytes b = good;
    // The data is all present and the unpacked size is right, so the whole text is expected
    // despite the packed size.
    append(b, member_header("HUGE.TXT", 0xFFFFFFFF, text_size));
    append(b, packed);
    cases.push_back({"packed size past the end", b, 2, text});
  }
  {  // the header claims more than the stream holds
    Bytes b = good;
    append(b, member_header("SHORT.TXT", packed_size, text_size + 1000));
    append(b, packed);
    cases.push_back({"decodes short", b, 2, text});
  }
  {  // a claim of 4 GiB from 4 packed bytes must not allocate 4 GiB
    Bytes b = good;
    append(b, member_header("LIAR.TXT", 4, 0xFFFFFFFF));
    // Per the expected result these four bytes decode to "abc", far short of the claimed size.
    append(b, Bytes{0xFF, 'a', 'b', 'c'});
    cases.push_back({"unpacked size lies", b, 2, bytes_of("abc")});
  }
  {  // the file ends inside a name
    Bytes b = good;
    append(b, bytes_of("NONAME"));
    // A name with no zero byte before the end of the file is dropped, leaving only GOOD.TXT.
    cases.push_back({"name without its zero byte", b, 1, bytes_of("good")});
  }
  {  // the file ends inside the sizes
    Bytes b = good;
    const auto header = member_header("SIZES.TXT", 10, 10);
    // Only the first 16 header bytes are present, so this member is dropped.
    append(b, std::span(header).first(16));
    cases.push_back({"header cut short", b, 1, bytes_of("good")});
  }
  {  // a name longer than the field runs on to its zero byte; the sizes follow it
    Bytes b = good;
    append(b, bytes_of("FIFTEENCHARS.TX"));
    b.push_back(0);
    const auto sizes = member_header("", 4, 3);
    // Skipping the name field of a header built with an empty name leaves just the size fields,
    // which follow the overlong name's zero byte.
    append(b, std::span(sizes).subspan(kMemberNameField));
    append(b, Bytes{0xFF, 'x', 'y', 'z'});
    cases.push_back({"overlong name", b, 2, bytes_of("xyz")});
  }
  for (const Case& c : cases) {
    Archive archive;
    ASSERT_EQ(open_bytes(archive, c.bytes), c.members) << c.what;
    // Member 0 is GOOD.TXT in every case, four bytes long.
    EXPECT_EQ(archive.read_member(0).size(), 4u) << c.what;
    const FileBuffer last = archive.read_member(c.members - 1);
    ASSERT_TRUE(last) << c.what;
    EXPECT_EQ(Bytes(last.bytes().begin(), last.bytes().end()), c.last) << c.what;
  }
  Archive overlong;
  open_bytes(overlong, cases.back().bytes);
  // The stored name keeps only the first 13 characters of the 15-character name.
  EXPECT_EQ(overlong.directory()[1].name_view(), "FIFTEENCHARS.");
}

TEST(Archive, OpenClosesTheOldArchiveAndRemembersItsName) {
  testing::GameFolder folder;
  testing::write_file("A.WRS", build({{"A.TXT", bytes_of("a")}}));
  testing::write_file("B.WRS", build({{"B.TXT", bytes_of("b")}, {"C.TXT", bytes_of("c")}}));
  Archive archive;
  EXPECT_EQ(archive.open(nullptr), -1);
  EXPECT_EQ(archive.open("A.WRS"), 1);
  EXPECT_EQ(archive.open("A.WRS"), 0);  // already open: the directory stays
  EXPECT_EQ(archive.find("A.TXT"), 0);
  // A failed open with no name leaves the archive that was already open.
  EXPECT_EQ(archive.open(nullptr), -1);
  EXPECT_TRUE(archive.is_open());
  EXPECT_EQ(archive.open("b.wrs"), 2);  // found whatever the case
  EXPECT_EQ(archive.find("A.TXT"), -1);
  EXPECT_EQ(archive.open("MISSING.WRS"), -1);
  EXPECT_FALSE(archive.is_open());
  // Once an open by name fails, the archive is closed and its name is cleared.
  EXPECT_EQ(archive.name(), "");
  EXPECT_EQ(archive.open("b.wrs"), 2);  // opened afresh after the failure
  // An empty name returns 0, and no archive is open afterwards.
  EXPECT_EQ(archive.open(""), 0);
  EXPECT_FALSE(archive.is_open());
}

TEST(Archive, MemberReaderDeliversPiecesAndStopsAtTheUnpackedSize) {
  const Bytes data = testing::picture_bytes(10000);
  Archive archive;
  ASSERT_EQ(open_bytes(archive, build({{"MOVIE.FLC", data}, {"NEXT.TXT", bytes_of("next")}})), 2);
  // The reader takes the archive's file and one directory entry.
  MemberReader reader(archive.file(), archive.directory()[0]);
  Bytes chunk(4096);
  Bytes got;
  std::vector<std::size_t> sizes;
  while (const std::size_t n = reader.read(chunk)) {
    sizes.push_back(n);
    got.insert(got.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    // A whole-member read in between uses its own decoder and file position.
    EXPECT_EQ(text_of(archive.read_member(1).bytes()), "next");
  }
  // 10000 bytes in 4096-byte pieces: 4096 + 4096 + 1808, then a read of 0 ends the loop.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{4096, 4096, 1808}));
  EXPECT_EQ(got, data);
}

TEST(Archive, MemberNamesForWriting) {
  // Accepted names have 1 to 12 characters and may be lower case; rejected ones are empty, 13
  // characters long, or contain a folder separator.
  for (const char* good : {"A", "WALL.PCX", "ABCDEFGH.PCX", "lower.txt"}) EXPECT_TRUE(valid_member_name(good)) << good;
  for (const char* bad : {"", "ABCDEFGHI.PCX", "GFX\\WALL.PCX", "gfx/a.pcx"}) EXPECT_FALSE(valid_member_name(bad)) << bad;
  // An embedded zero byte makes the name invalid even though it is short.
  EXPECT_FALSE(valid_member_name(std::string_view("A\0B", 3)));
}

}  // namespace
}  // namespace orbek::resources
