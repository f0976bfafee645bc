// PCX files written by netpbm and ImageMagick decode to exactly the pixels and palette that those
// programs read back from them. The files are made by the programs during the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "resources/images.h"
#include "resources/picture_builders.h"
#include "resources/resources.h"

namespace orbek::resources {
namespace {

using testing::Bytes;

// Runs `command -v` through the shell with all output discarded, so the result is only whether the
// shell exited with status 0.
bool have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Only stderr is thrown away; stdout still goes wherever the command sends it. The result is true
// only when the shell's exit status is 0.
bool run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

// Reads the whole file as raw bytes; a file that cannot be opened leaves the stream failed and
// gives an empty Bytes.
Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Rgb {
  int width = 0;
  int height = 0;
  Bytes rgb;  // 3 bytes a pixel, rows from the top
};

// A binary PPM (P6, maxval 255).
bool parse_ppm(const Bytes& file, Rgb& out) {
  std::size_t pos = 0;
  // Skips whitespace and `#` comments up to the end of their line, then gathers bytes up to the
  // next whitespace; at the end of the data it returns an empty string, which makes std::stoi
  // throw.
  auto token = [&]() -> std::string {
    for (;;) {
      while (pos < file.size() && std::isspace(file[pos])) ++pos;
      if (pos < file.size() && file[pos] == '#') {
        while (pos < file.size() && file[pos] != '\n') ++pos;
        continue;
      }
      break;
    }
    std::string t;
    while (pos < file.size() && !std::isspace(file[pos])) t += static_cast<char>(file[pos++]);
    return t;
  };
  if (token() != "P6") return false;
  out.width = std::stoi(token());
  out.height = std::stoi(token());
  // Only maxval 255 is taken, so the data is read as one byte a channel.
  if (token() != "255") return false;
  // A single byte is skipped rather than calling token(), because the first pixel byte may itself
  // be a whitespace value and token() would swallow it.
  ++pos;  // the single blank after maxval
  // Three bytes a pixel, so 320 x 200 needs 192000 bytes; any bytes past that are ignored.
  const std::size_t n = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 3;
  if (file.size() - pos < n) return false;
  out.rgb.assign(file.begin() + static_cast<std::ptrdiff_t>(pos), file.begin() + static_cast<std::ptrdiff_t>(pos + n));
  return true;
}

// The header is text ("P6", size, "255"), followed by the pixel bytes as they are stored in
// `image`.
void write_ppm(const std::string& path, const Rgb& image) {
  std::ostringstream header;
  header << "P6\n" << image.width << " " << image.height << "\n255\n";
  Bytes file = testing::bytes_of(header.str());
  file.insert(file.end(), image.rgb.begin(), image.rgb.end());
  testing::write_file(path, file);
}

// A picture of `colours` random colours with runs, so both run-length codes and single bytes occur.
Rgb make_picture(int width, int height, int colours, unsigned seed) {
  // A fixed seed makes each picture the same on every run, so a failure can be reproduced.
  std::mt19937 random(seed);
  std::vector<std::array<std::uint8_t, 3>> palette(static_cast<std::size_t>(colours));
  for (auto& c : palette)
    for (auto& v : c) v = static_cast<std::uint8_t>(random());
  Rgb image{width, height, {}};
  std::size_t colour = 0;
  for (int i = 0; i < width * height; ++i) {
    // About one pixel in three picks a new palette index, which may equal the old one; the other
    // pixels repeat the current colour and so form runs. Pixels before the first pick use entry 0.
    if (random() % 3 == 0) colour = random() % palette.size();
    image.rgb.insert(image.rgb.end(), palette[colour].begin(), palette[colour].end());
  }
  return image;
}

// The colour map as ImageMagick lists it: "    12: (r,g,b) ..." lines.
std::vector<std::array<int, 3>> colormap_of(const std::string& path) {
  const std::string listing = path + ".colormap";
  std::vector<std::array<int, 3>> entries;
  // If identify fails, the empty result makes the caller's check for 256 entries fail.
  if (!run("identify -verbose " + path + " > " + listing)) return entries;
  std::ifstream in(listing);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.find("Colormap:") != std::string::npos) {
      inside = true;
      continue;
    }
    if (!inside) continue;
    int index = 0;
    std::array<int, 3> c{};
    // Reading stops at the first line after "Colormap:" that is not of the form "index: (r,g,b)".
    if (std::sscanf(line.c_str(), " %d: (%d,%d,%d)", &index, &c[0], &c[1], &c[2]) != 4) break;
    // Reading also stops when the indices stop counting up from 0, so only an unbroken prefix of
    // the map is returned.
    if (index != static_cast<int>(entries.size())) break;
    entries.push_back(c);
  }
  return entries;
}

class PcxFromOtherPrograms : public ::testing::Test {
 protected:
  // GTEST_SKIP in SetUp skips the test body as well, so no test runs with a program missing.
  void SetUp() override {
    for (const char* program : {"ppmtopcx", "pcxtoppm", "ppmtoilbm", "convert", "identify"})
      if (!have(program))
        GTEST_SKIP() << program << " is missing: install netpbm and imagemagick (scripts/setup.sh) for this test";
  }

  // Our decoding of `pcx` against the pictures pcxtoppm and ImageMagick read back from it, and
  // against ImageMagick's colour map.
  void expect_same_as_programs(const std::string& pcx, const std::string& what) {
    const Bytes file = read_bytes(pcx);
    SharedPalette palette;
    const ImageDecode ours = decode_pcx(file, palette);
    ASSERT_EQ(ours.fault, ImageFault::none) << what;
    // The comparison below reads palette.colours, so the file must have brought its own palette.
    ASSERT_TRUE(palette.present) << what;

    for (const char* reader : {"pcxtoppm", "convert"}) {
      const std::string back = pcx + "." + reader + ".ppm";
      // `-depth 8` asks convert for one byte a channel, the only PPM that parse_ppm accepts.
      const std::string command = std::string(reader) == "pcxtoppm" ? "pcxtoppm " + pcx + " > " + back
                                                                    : "convert " + pcx + " -depth 8 ppm:" + back;
      ASSERT_TRUE(run(command)) << command;
      Rgb theirs;
      ASSERT_TRUE(parse_ppm(read_bytes(back), theirs)) << back;
      ASSERT_EQ(theirs.width, ours.image.width) << what << " " << reader;
      ASSERT_EQ(theirs.height, ours.image.height) << what << " " << reader;
      // Our palette holds the file's colours shifted right by 2, so the programs' 8-bit channels
      // are shifted the same way before comparing: 255 becomes 63.
      for (std::size_t p = 0; p < ours.image.pixels.size(); ++p) {
        const std::size_t index = ours.image.pixels[p];
        for (std::size_t k = 0; k < 3; ++k)
          ASSERT_EQ(palette.colours[index * 3 + k], theirs.rgb[p * 3 + k] >> 2)
              << what << " " << reader << ": pixel " << p << " (index " << index << ")";
      }
    }
    const auto colormap = colormap_of(pcx);
    // An 8-bit PCX palette has 256 entries of three bytes, which is 768 bytes.
    ASSERT_EQ(colormap.size(), 256u) << what;
    for (std::size_t i = 0; i < 256; ++i)
      for (std::size_t k = 0; k < 3; ++k)
        ASSERT_EQ(palette.colours[i * 3 + k], colormap[i][k] >> 2) << what << ": colour " << i;
  }

  testing::GameFolder folder;
};

TEST_F(PcxFromOtherPrograms, EightBitFilesDecodeAsTheProgramsReadThem) {
  struct Size {
    int width;
    int height;
  };
  // The seed goes up by one per size, so each size gets a different picture.
  unsigned seed = 1;
  for (const Size size : {Size{1, 1}, Size{5, 3}, Size{7, 4}, Size{33, 9}, Size{64, 17}, Size{101, 50}, Size{320, 200}}) {
    const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
    write_ppm(name + ".ppm", make_picture(size.width, size.height, 40, seed++));
    // `-8bit` makes ppmtopcx write one 8-bit plane with a palette, which is the layout the checks
    // below require.
    ASSERT_TRUE(run("ppmtopcx -8bit " + name + ".ppm > " + name + "-netpbm.pcx"));
    ASSERT_TRUE(run("convert " + name + ".ppm -type Palette " + name + "-magick.pcx"));
    for (const std::string& pcx : {name + "-netpbm.pcx", name + "-magick.pcx"}) {
      const Bytes file = read_bytes(pcx);
      // The PCX header is 128 bytes: byte 3 holds the bits per pixel and byte 65 the number of
      // planes.
      ASSERT_GE(file.size(), 128u) << pcx;
      ASSERT_EQ(file[3], 8) << pcx << ": not an 8-bit file";
      ASSERT_EQ(file[65], 1) << pcx << ": not one plane";
      expect_same_as_programs(pcx, pcx);
    }
  }
}

TEST_F(PcxFromOtherPrograms, PaddedLinesDecodeAsTheProgramsReadThem) {
  // Neither program pads lines, so the programs' files are written again with lines padded to an
  // even count (plus two for even widths), and the programs read the padded files back.
  for (const int width : {3, 5, 8, 37}) {
    const std::string name = "pad" + std::to_string(width);
    write_ppm(name + ".ppm", make_picture(width, 6, 30, static_cast<unsigned>(width)));
    ASSERT_TRUE(run("ppmtopcx -8bit " + name + ".ppm > " + name + ".pcx"));
    const Bytes original = read_bytes(name + ".pcx");
    SharedPalette palette;
    const ImageDecode decoded = decode_pcx(original, palette);
    ASSERT_EQ(decoded.fault, ImageFault::none);
    // The last 768 bytes of the netpbm file are its palette, and they are reused unchanged in the
    // padded file.
    const Bytes colours(original.end() - 768, original.end());
    // Widths 3, 5, 8 and 37 give lines of 4, 6, 10 and 38 bytes, so every width gets at least one
    // pad byte.
    const int line = width + (width % 2 ? 1 : 2);
    // The pad bytes are 0xEE, so they would show up as wrong pixels if a reader did not drop them.
    testing::write_file(name + "-padded.pcx",
                        testing::pcx_file({.width = width, .height = 6, .bytes_per_line = line}, decoded.image.pixels,
                                          &colours, 0xEE));
    expect_same_as_programs(name + "-padded.pcx", name + " padded to " + std::to_string(line));
  }
}

TEST_F(PcxFromOtherPrograms, PlanarIlbmFromNetpbmIsRefused) {
  write_ppm("in.ppm", make_picture(9, 5, 40, 77));
  ASSERT_TRUE(run("ppmtoilbm -maxplanes 8 in.ppm > PLANAR.LBM"));
  const Bytes file = read_bytes("PLANAR.LBM");
  ASSERT_GE(file.size(), 12u);
  // In an IFF file, bytes 8 to 11 hold the form type; this checks that netpbm wrote a planar ILBM.
  ASSERT_EQ(std::string(file.begin() + 8, file.begin() + 12), "ILBM");
  SharedPalette palette;
  EXPECT_EQ(decode_pbm(file, palette).fault, ImageFault::not_pbm);

  core::ErrorLog log;
  ResourceState state{log};
  int width = 0;
  int height = 0;
  // The cutter must refuse the same file and log exactly one error for it.
  EXPECT_FALSE(cut_bitmap(state, "PLANAR.LBM", 0, 0, width, height));
  EXPECT_EQ(log.count(), 1);
}

}  // namespace
}  // namespace orbek::resources
