/*
 * Checks the picture decoders and the bitmap cutter against files built byte by byte with the
 * picture_builders helpers. The decoders cover PCX, Deluxe Paint PBM and raw TX pictures, and the
 * tests also cover how a file name's extension picks the kind of picture. Most tests go from a
 * file's bytes straight to the decoder's fault code and to its pixels in rows from the top. The
 * Cutter tests instead work through a ResourceState, which keeps one decoded picture cached and
 * counts loads through its image_loaded hook; they check that rectangles come out column by column
 * from the bottom, that each failure logs exactly one error, and that palettes and archive members
 * are picked up.
 */
#include "resources/images.h"

#include <gtest/gtest.h>

#include "resources/picture_builders.h"
#include "resources/resources.h"

namespace orbek::resources {
namespace {

using testing::Bytes;
using testing::bytes_of;
using testing::PcxHeader;

// The palette is local and thrown away, for tests that only look at the fault or the pixels.
ImageDecode pcx(const Bytes& file) {
  SharedPalette palette;
  return decode_pcx(file, palette);
}

// Entry byte i is i * 7 cut to 8 bits, so byte 40 is 280 - 256 = 24; every byte differs from its
// neighbours, so a shift in the palette cannot go unnoticed.
Bytes ramp_palette() {
  Bytes palette(768);
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 7);
  return palette;
}

TEST(ImageKinds, ByExtensionFromTheFirstDot) {
  struct Case {
    const char* name;
    ImageKind kind;
  };
  // The extension is taken from the first dot of the last path part and matched without regard to
  // case. "v1.0/WALL.PCX" is a PCX because the dot in the folder name does not count, while
  // "A.B.PCX" has the extension "B.PCX" and matches nothing.
  for (const Case c : {Case{"WALL.PCX", ImageKind::pcx}, Case{"wall.Pcx", ImageKind::pcx}, Case{"MAP.WEX", ImageKind::pcx},
                       Case{"SKY.LBM", ImageKind::deluxe_paint}, Case{"sky.bbm", ImageKind::deluxe_paint},
                       Case{"FONT.TX", ImageKind::text_raw}, Case{"GFX\\WALL.PCX", ImageKind::pcx},
                       Case{"v1.0/WALL.PCX", ImageKind::pcx}, Case{"A.B.PCX", ImageKind::none},
                       Case{"WALL.GIF", ImageKind::none}, Case{"PCX", ImageKind::none}, Case{"WALL.PCX2", ImageKind::none},
                       Case{"", ImageKind::none}})
    EXPECT_EQ(image_kind(c.name), c.kind) << c.name;
}

TEST(PcxLoader, DropsTheBytesPastTheWidthOfEachLine) {
  // 3 x 2 with 4 bytes per line: the fourth value of each line is padding.
  Bytes file = testing::pcx_header({.width = 3, .height = 2, .bytes_per_line = 4});
  for (std::uint8_t b : {1, 2, 3, 99, 4, 5, 6, 99}) file.push_back(b);
  const ImageDecode d = pcx(file);
  ASSERT_EQ(d.fault, ImageFault::none);
  EXPECT_EQ(d.image.width, 3);
  EXPECT_EQ(d.image.height, 2);
  EXPECT_EQ(d.image.pixels, (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(PcxLoader, RunsCountsAndOrigin) {
  // A run of 5 crosses the line end (lines of 3, no padding); a run byte with count 0 is skipped
  // together with its value; values of 192 and more come as runs of 1.
  Bytes file = testing::pcx_header({.width = 3, .height = 3, .x_min = 10, .y_min = 20});
  for (std::uint8_t b : {0xC5, 7, 0xC0, 55, 0xC1, 200, 1, 2, 3}) file.push_back(b);
  const ImageDecode d = pcx(file);
  ASSERT_EQ(d.fault, ImageFault::none);
  EXPECT_EQ(d.image.width, 3);
  EXPECT_EQ(d.image.pixels, (Bytes{7, 7, 7, 7, 7, 200, 1, 2, 3}));
}

TEST(PcxLoader, PaletteAfterThePixelData) {
  const Bytes rows = {1, 2, 3, 4};
  const Bytes palette = ramp_palette();
  {
    SharedPalette shared;
    const ImageDecode d = decode_pcx(testing::pcx_file({.width = 2, .height = 2}, rows, &palette), shared);
    ASSERT_EQ(d.fault, ImageFault::none);
    EXPECT_TRUE(shared.present);
    // Each stored colour is the file's byte shifted right by 2, so the decoder keeps 6-bit values.
    for (std::size_t i = 0; i < 768; ++i) ASSERT_EQ(shared.colours[i], palette[i] >> 2) << i;
  }
  {  // 767 bytes after the marker
    Bytes file = testing::pcx_file({.width = 2, .height = 2}, rows, &palette);
    // With one byte gone, the marker is followed by only 767 bytes.
    file.pop_back();
    EXPECT_EQ(pcx(file).fault, ImageFault::truncated_palette);
  }
  {  // no marker: no palette, and the shared one is left alone
    SharedPalette shared;
    shared.colours[0] = 42;
    Bytes file = testing::pcx_file({.width = 2, .height = 2}, rows);
    // 0x0B is not the 0x0C byte that starts a PCX palette, so the 768 bytes after it are ignored.
    file.push_back(0x0B);
    file.resize(file.size() + 768, 0xFF);
    EXPECT_EQ(decode_pcx(file, shared).fault, ImageFault::none);
    EXPECT_FALSE(shared.present);
    EXPECT_EQ(shared.colours[0], 42);
  }
  {  // an odd width padded to an even line: the marker follows the last line's pad byte
    SharedPalette shared;
    const Bytes odd = {1, 2, 3, 4, 5, 6};
    const ImageDecode d =
        decode_pcx(testing::pcx_file({.width = 3, .height = 2, .bytes_per_line = 4}, odd, &palette, 9), shared);
    ASSERT_EQ(d.fault, ImageFault::none);
    EXPECT_EQ(d.image.pixels, odd);
    EXPECT_TRUE(shared.present);
  }
}

TEST(PcxLoader, RefusesWhatItCannotRead) {
  struct Case {
    const char* what;
    Bytes file;
    ImageFault fault;
  };
  const Bytes raw4 = {1, 2, 3, 4};
  // Encoding 0 means raw bytes with no run-length codes, and the decoder accepts it.
  Bytes uncompressed = testing::pcx_header({.width = 2, .height = 2, .encoding = 0});
  uncompressed.insert(uncompressed.end(), raw4.begin(), raw4.end());
  Bytes uncompressed_short = uncompressed;
  uncompressed_short.pop_back();
  // width 0 with x_min 5 gives an Xmax of 4, below Xmin; 65535 x 65535 is refused as too large,
  // the same as 65536.
  const Case cases[] = {
      {"version 3", testing::pcx_file({.width = 2, .height = 2, .version = 3}, raw4), ImageFault::bad_header},
      {"three planes", testing::pcx_file({.width = 2, .height = 2, .planes = 3}, raw4), ImageFault::bad_header},
      {"short header", Bytes(127, 0), ImageFault::bad_header},
      {"empty", {}, ImageFault::bad_header},
      {"Xmax before Xmin", testing::pcx_header({.width = 0, .height = 2, .x_min = 5}), ImageFault::bad_header},
      {"65536 x 65536", testing::pcx_header({.width = 65536, .height = 65536}), ImageFault::too_large},
      {"65535 x 65535", testing::pcx_header({.width = 65535, .height = 65535}), ImageFault::too_large},
      {"uncompressed, short", uncompressed_short, ImageFault::short_data},
      {"uncompressed", uncompressed, ImageFault::none},
  };
  for (const Case& c : cases) EXPECT_EQ(pcx(c.file).fault, c.fault) << c.what;
  // Raw data is copied as it stands, with no run decoding.
  EXPECT_EQ(pcx(uncompressed).image.pixels, raw4);
}

TEST(PcxLoader, ShortRunLengthDataLeavesZeros) {
  Bytes file = testing::pcx_header({.width = 4, .height = 2});
  for (std::uint8_t b : {0xC3, 5, 6, 0xC2}) file.push_back(b);  // the last run lacks its value
  const ImageDecode d = pcx(file);
  ASSERT_EQ(d.fault, ImageFault::none);
  EXPECT_EQ(d.image.pixels, (Bytes{5, 5, 5, 6, 0, 0, 0, 0}));
}

TEST(PbmLoader, UncompressedRowsOfOddWidthCarryAPadByte) {
  Bytes chunks;
  // The third argument of bmhd is the compression, as the tests here use it: 0 for raw rows and 1
  // for byte runs. Width 5 rows take 6 bytes, and the 0 at the end of each row is dropped.
  testing::append_chunk(chunks, "BMHD", testing::bmhd(5, 2, 0));
  testing::append_chunk(chunks, "BODY", Bytes{1, 2, 3, 4, 5, 0, 6, 7, 8, 9, 10, 0});
  SharedPalette palette;
  const ImageDecode d = decode_pbm(testing::pbm_file(chunks), palette);
  ASSERT_EQ(d.fault, ImageFault::none);
  EXPECT_EQ(d.image.width, 5);
  EXPECT_EQ(d.image.pixels, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_FALSE(palette.present);
}

TEST(PbmLoader, ShortColourMapKeepsTheOtherEntries) {
  Bytes chunks;
  testing::append_chunk(chunks, "BMHD", testing::bmhd(2, 1, 0));
  // 48 bytes are 16 colours: entry byte 47 becomes 0xFF >> 2 = 63, and bytes 48 to 767 keep the 9
  // filled in before.
  testing::append_chunk(chunks, "CMAP", Bytes(48, 0xFF));
  testing::append_chunk(chunks, "BODY", Bytes{1, 2});
  SharedPalette palette;
  palette.colours.fill(9);
  ASSERT_EQ(decode_pbm(testing::pbm_file(chunks), palette).fault, ImageFault::none);
  EXPECT_TRUE(palette.present);
  EXPECT_EQ(palette.colours[47], 63);
  EXPECT_EQ(palette.colours[48], 9);
  EXPECT_EQ(palette.colours[767], 9);
}

TEST(PbmLoader, ByteRunRowsAndSkippedChunks) {
  Bytes chunks;
  testing::append_chunk(chunks, "BMHD", testing::bmhd(4, 2, 1));
  testing::append_chunk(chunks, "DPPS", Bytes(7, 0xAA));  // odd length: a pad byte follows
  // Row 1: 2 literals, a no-op 128, a run of 3 (one too many: dropped). Row 2: a run of 4.
  testing::append_chunk(chunks, "BODY", Bytes{1, 10, 11, 128, 0xFE, 12, 0xFD, 13});
  SharedPalette palette;
  const ImageDecode d = decode_pbm(testing::pbm_file(chunks), palette);
  ASSERT_EQ(d.fault, ImageFault::none);
  EXPECT_EQ(d.image.pixels, (Bytes{10, 11, 12, 12, 13, 13, 13, 13}));
}

TEST(PbmLoader, RefusesWhatItCannotRead) {
  // Builds the chunks in the order given and wraps them in a form of `type`, "PBM " unless told
  // otherwise.
  auto file = [](std::initializer_list<std::pair<const char*, Bytes>> list, std::string_view type = "PBM ") {
    Bytes chunks;
    for (const auto& [id, data] : list) testing::append_chunk(chunks, id, data);
    return testing::pbm_file(chunks, type);
  };
  Bytes past_end = file({{"BMHD", testing::bmhd(2, 2, 0)}, {"BODY", Bytes{1, 2, 3, 4}}});
  past_end.resize(past_end.size() - 1);  // the BODY's length now runs past the end
  struct Case {
    const char* what;
    Bytes file;
    ImageFault fault;
  };
  // In "short runs", row 1 is 0xFF 1 (two 1s) and row 2 starts with literal count 1 but has no
  // bytes left; in "literal past the data", 3 asks for 4 literals with only 2 bytes there.
  const Case cases[] = {
      {"planar ILBM", file({{"BMHD", testing::bmhd(2, 2, 0)}, {"BODY", Bytes(4, 1)}}, "ILBM"), ImageFault::not_pbm},
      {"not IFF", bytes_of("GIF89a......"), ImageFault::not_pbm},
      {"empty", {}, ImageFault::not_pbm},
      {"BODY before BMHD", file({{"BODY", Bytes(4, 1)}, {"BMHD", testing::bmhd(2, 2, 0)}}), ImageFault::body_before_header},
      {"chunk past the end", past_end, ImageFault::truncated},
      {"no BODY", file({{"BMHD", testing::bmhd(2, 2, 0)}}), ImageFault::truncated},
      {"short rows", file({{"BMHD", testing::bmhd(2, 2, 0)}, {"BODY", Bytes{1, 2, 3}}}), ImageFault::truncated},
      {"short runs", file({{"BMHD", testing::bmhd(2, 2, 1)}, {"BODY", Bytes{0xFF, 1, 1}}}), ImageFault::truncated},
      {"literal past the data", file({{"BMHD", testing::bmhd(4, 1, 1)}, {"BODY", Bytes{3, 1, 2}}}), ImageFault::truncated},
      {"short BMHD", file({{"BMHD", Bytes(6, 0)}, {"BODY", Bytes{}}}), ImageFault::truncated},
      {"zero width", file({{"BMHD", testing::bmhd(0, 2, 0)}, {"BODY", Bytes{}}}), ImageFault::bad_header},
      {"huge", file({{"BMHD", testing::bmhd(65535, 65535, 1)}, {"BODY", Bytes{}}}), ImageFault::too_large},
  };
  for (const Case& c : cases) {
    SharedPalette palette;
    EXPECT_EQ(decode_pbm(c.file, palette).fault, c.fault) << c.what;
  }
}

TEST(TxLoader, SizeLineThenRowsFromTheTop) {
  // The first line is ignored and the second holds width and height; then come raw pixel bytes.
  // Pixels past the end of the data stay 0.
  Bytes file = bytes_of("any comment line\n3 2\n");
  for (std::uint8_t b : {1, 2, 3, 4, 5}) file.push_back(b);  // one pixel short
  const ImageDecode d = decode_tx(file);
  ASSERT_EQ(d.fault, ImageFault::none);
  EXPECT_EQ(d.image.width, 3);
  EXPECT_EQ(d.image.height, 2);
  EXPECT_EQ(d.image.pixels, (Bytes{1, 2, 3, 4, 5, 0}));
  // A CRLF line end is accepted: 16 x 8 gives 128 pixels.
  EXPECT_EQ(decode_tx(bytes_of("x\r\n16 8\r\n")).image.pixels.size(), 128u);
  // The width is what comes before the first space: none here.
  EXPECT_EQ(decode_tx(bytes_of("x\n 16 8\n")).fault, ImageFault::bad_header);
  EXPECT_EQ(decode_tx(bytes_of("no size\n")).fault, ImageFault::bad_header);
  EXPECT_EQ(decode_tx(bytes_of("x\n-3 2\n")).fault, ImageFault::bad_header);
  // Numbers too big to hold give too_large, not bad_header.
  EXPECT_EQ(decode_tx(bytes_of("x\n99999999999999999999 99999999999999\n")).fault, ImageFault::too_large);
}

// The cutter and PALFILE, through files in a game folder.
class Cutter : public ::testing::Test {
 protected:
  // SMALL.PCX carries the ramp palette and SHEET.PCX none; the PalfileTakesThePaletteOfAPicture
  // test relies on this difference.
  Cutter() {
    // 2 x 2 with rows (1, 2) and (3, 4); and a 4 x 3 sheet.
    const Bytes palette = ramp_palette();
    testing::write_file("SMALL.PCX", testing::pcx_file({.width = 2, .height = 2}, Bytes{1, 2, 3, 4}, &palette));
    testing::write_file("SHEET.PCX", testing::pcx_file({.width = 4, .height = 3},
                                                       Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    state.image_loaded = [this] { ++loads; };
  }
  testing::GameFolder folder;
  core::ErrorLog log;
  ResourceState state{log};
  int loads = 0;
};

TEST_F(Cutter, WholeImageGoesColumnByColumnFromTheBottom) {
  int width = 0;
  int height = 0;
  const auto bitmap = cut_bitmap(state, "SMALL.PCX", 0, 0, width, height);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 2);
  // Column 0 from the bottom is 3, 1 and column 1 is 4, 2; at(1, 1) is pixels[1 * 2 + 1], which is
  // 2, from the top row.
  EXPECT_EQ(bitmap->pixels, (Bytes{3, 1, 4, 2}));
  EXPECT_EQ(bitmap->at(1, 1), 2);
  EXPECT_EQ(log.count(), 0);
}

TEST_F(Cutter, RectanglesOfOneSheetReadTheFileOnce) {
  int width = 2;
  int height = 2;
  // Rows 1 and 2 of the sheet are (5..8) and (9..12); columns 2 and 3 from the bottom give 11, 7
  // and then 12, 8.
  auto piece = cut_bitmap(state, "SHEET.PCX", 2, 1, width, height);  // rows 1-2, columns 2-3
  ASSERT_TRUE(piece);
  EXPECT_EQ(piece->pixels, (Bytes{11, 7, 12, 8}));
  width = 1;
  height = 3;
  // The name in lower case still hits the cache, so the file is not decoded again and loads stays
  // 1.
  piece = cut_bitmap(state, "sheet.pcx", 3, 0, width, height);  // the rightmost column: fits exactly
  ASSERT_TRUE(piece);
  EXPECT_EQ(piece->pixels, (Bytes{12, 8, 4}));
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(cached_image_is(state, "SHEET.pcx"));
  EXPECT_EQ(log.count(), 0);

  // One pixel more is an error and drops the cache.
  width = 2;
  height = 1;
  // x = 3 with width 2 reaches column 4 of a 4-wide sheet; the error drops the cache, so the next
  // call decodes again and loads becomes 2.
  EXPECT_FALSE(cut_bitmap(state, "SHEET.PCX", 3, 0, width, height));
  EXPECT_EQ(log.count(), 1);
  EXPECT_FALSE(cached_image_is(state, "SHEET.PCX"));
  width = 1;
  height = 1;
  EXPECT_FALSE(cut_bitmap(state, "SHEET.PCX", -1, 0, width, height));
  EXPECT_EQ(log.count(), 2);
  EXPECT_EQ(loads, 2);

  // Another file replaces the cache; drop_cached_image empties it.
  width = height = 0;
  ASSERT_TRUE(cut_bitmap(state, "SMALL.PCX", 0, 0, width, height));
  EXPECT_TRUE(cached_image_is(state, "SMALL.PCX"));
  EXPECT_FALSE(cached_image_is(state, "SHEET.PCX"));
  drop_cached_image(state);
  EXPECT_FALSE(cached_image_is(state, "SMALL.PCX"));
}

TEST_F(Cutter, EveryFailureIsOneScriptError) {
  testing::write_file("OLD.PCX", testing::pcx_file({.width = 2, .height = 2, .version = 2}, Bytes{1, 2, 3, 4}));
  testing::write_file("PLANAR.LBM", testing::pbm_file({}, "ILBM"));
  struct Case {
    const char* name;
  };
  // The names are a missing file, an old PCX version, a planar ILBM, an unknown extension, a bad
  // extension and an empty name; each one must log one error and leave nothing cached.
  for (const char* name : {"MISSING.PCX", "OLD.PCX", "PLANAR.LBM", "PICTURE.GIF", "A.B.PCX", ""}) {
    const int before = log.count();
    int width = 0;
    int height = 0;
    EXPECT_FALSE(cut_bitmap(state, name, 0, 0, width, height)) << name;
    EXPECT_EQ(log.count(), before + 1) << name;
    EXPECT_FALSE(cached_image_is(state, name)) << name;
  }
}

TEST_F(Cutter, SkippingResourcesGivesOnePixelAndLoadsNothing) {
  // With resource loading skipped, even a missing file gives a 1 x 1 bitmap, with no load and no
  // error.
  state.skip_resource_loading = true;
  int width = 0;
  int height = 0;
  const auto bitmap = cut_bitmap(state, "MISSING.PCX", 0, 0, width, height);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(width, 1);
  EXPECT_EQ(height, 1);
  EXPECT_EQ(bitmap->pixels.size(), 1u);
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(log.count(), 0);
}

TEST_F(Cutter, WexFilesArePcxFiles) {
  std::filesystem::copy_file("SMALL.PCX", "SMALL.WEX");
  int width = 0;
  int height = 0;
  const auto bitmap = cut_bitmap(state, "SMALL.WEX", 0, 0, width, height);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->pixels, (Bytes{3, 1, 4, 2}));
}

TEST_F(Cutter, PalfileTakesThePaletteOfAPicture) {
  std::array<std::uint8_t, 768> colours{};
  colours.fill(1);
  EXPECT_EQ(load_palette_file(state, "SMALL.PCX", colours), Result::done);
  // Entry byte 767 of the ramp is 767 * 7 = 5369, cut to 8 bits is 249, and shifted gives 62.
  EXPECT_EQ(colours[1], 7 >> 2);
  EXPECT_EQ(colours[767], static_cast<std::uint8_t>(767 * 7) >> 2);
  // A picture without a palette, after one with: the flag was cleared by the load.
  colours.fill(1);
  // SHEET.PCX has no palette, so the call fails, logs once and leaves `colours` as it was.
  EXPECT_EQ(load_palette_file(state, "SHEET.PCX", colours), Result::failed);
  EXPECT_EQ(colours[1], 1);
  EXPECT_EQ(log.count(), 1);
  EXPECT_EQ(load_palette_file(state, "MISSING.PCX", colours), Result::failed);
  EXPECT_EQ(log.count(), 2);
  EXPECT_EQ(load_image(state, "SHEET.PCX")->width, 4);
  // Loading SHEET.PCX clears state.palette.present, so an earlier palette is not taken for this
  // picture's own.
  EXPECT_FALSE(state.palette.present);
}

TEST_F(Cutter, PicturesComeFromTheArchiveToo) {
  Bytes archive;
  append_archive_member(archive, "PACKED.PCX",
                        testing::pcx_file({.width = 2, .height = 1}, Bytes{8, 9}));
  testing::write_file("GAME.WRS", archive);
  ASSERT_EQ(archive_open(state, "GAME.WRS"), 1);
  int width = 0;
  int height = 0;
  // The member was stored as "PACKED.PCX", and it is still found when asked for with a "GFX\"
  // folder in front.
  const auto bitmap = cut_bitmap(state, "GFX\\PACKED.PCX", 0, 0, width, height);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->pixels, (Bytes{8, 9}));
}

}  // namespace
}  // namespace orbek::resources
