// The demo's animations through the real program: the intro full screen, a FLIC file streamed by
// PLAY_FLICFILE, and the wall whose texture is an animation. The frames the program presents are
// compared with the stored ones (SHA-256 of their RGB pixels) and with ffmpeg's decoding of the same
// files. ORBEK_GOLDEN_PRINT=1 prints the hashes.
#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/frame_png.h"
#include "app/program.h"
#include "flic/flic_writer.h"
#include "core/sha256.h"

namespace {

using orbek::testing::DemoCopy;
using orbek::testing::ProgramRun;

using orbek::testing::Frame;
using orbek::testing::read_png;

bool have_ffmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

// Frame `number` (from 1) of an animation as ffmpeg decodes it, in RGB.
std::vector<std::uint8_t> ffmpeg_frame(const std::filesystem::path& file, int number, int width, int height) {
  const std::string command = "ffmpeg -v error -i '" + file.string() + "' -vsync passthrough -f rawvideo -pix_fmt rgb24 -";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  const std::size_t size = static_cast<std::size_t>(width) * height * 3;
  std::vector<std::uint8_t> frame(size);
  bool got = false;
  for (int i = 1; std::fread(frame.data(), 1, size, pipe) == size; ++i)
    if (i == number) {
      got = true;
      break;
    }
  pclose(pipe);
  return got ? frame : std::vector<std::uint8_t>{};
}

// Runs the copy and reads the screenshot it writes.
Frame shot(const DemoCopy& game, const std::string& words, const std::string& name) {
  const std::string path = (game.folder() / (name + ".png")).string();
  const ProgramRun run = game.run("DEMO.WDL " + words + " --screenshot='" + path + "'");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return read_png(path);
}

void expect_golden(const Frame& frame, const char* name, const char* sha256) {
  const std::string hash = orbek::sha256_hex(frame.rgb);
  if (std::getenv("ORBEK_GOLDEN_PRINT")) std::printf("    %s: \"%s\"\n", name, hash.c_str());
  EXPECT_EQ(hash, sha256) << name;
}

// With "-d INTRO" the intro takes the screen from the first frame: the frame loop presents its frames
// (one per frame headless, the virtual clock waiting out each frame's 71 ms) in the 320 x 200 mode, and
// once its 24 frames are shown the level comes back in 640 x 480.
TEST(FlicProgram, TheIntroPlaysFullScreenAsFfmpegDecodesIt) {
  const DemoCopy game("flic-intro");
  const Frame intro = shot(game, "-d INTRO --headless --frames=13", "intro");
  ASSERT_EQ(intro.width, 320);
  ASSERT_EQ(intro.height, 200);
  expect_golden(intro, "intro frame 12", "e83166d7595ee2334d2237644219ce0f6096f763f22657042702368093fc4959");
  if (have_ffmpeg()) {
    EXPECT_EQ(intro.rgb, ffmpeg_frame(game.folder() / "INTRO.FLI", 12, 320, 200));
  }

  const Frame after = shot(game, "-d INTRO --headless --frames=30", "after");
  EXPECT_EQ(after.width, 640);
  EXPECT_EQ(after.height, 480);
  // Without the define the level shows at once.
  EXPECT_EQ(shot(game, "--headless --frames=3", "level").width, 640);
}

// The actions keep running while the intro plays: one that watches FLIC_FRAME stops it after its fourth
// frame, and the level is back long before the intro's 24 frames would have ended.
TEST(FlicProgram, AnActionStopsTheIntroByItsFrameNumber) {
  const DemoCopy game("flic-stop");
  game.append("DEMO.WDL", "\nACTION stop_intro { IF (FLIC_FRAME > 3) { STOP_FLIC; } }\nEACH_TICK stop_intro;\n");
  EXPECT_EQ(shot(game, "-d INTRO --headless --frames=4", "playing").width, 320);
  const Frame after = shot(game, "-d INTRO --headless --frames=10", "stopped");
  EXPECT_EQ(after.width, 640);
  EXPECT_EQ(after.height, 480);
}

// An animation whose header asks for 49 days a frame, played in a window on the system clock: each
// frame waits a second at most, and the window is serviced meanwhile, so SIGTERM (which SDL turns into
// a quit request) ends the game while a frame waits, as it would any other time.
TEST(FlicProgram, AGameWaitingOnAFlicFrameEndsOnSigterm) {
  const DemoCopy game("flic-slow");
  orbek::tools::FlicWriter writer(orbek::tools::FlicFormat::flc, 32, 32, 0xFFFFFFFFu);
  orbek::tools::FlicColours colours{};
  for (int f = 0; f < 200; ++f)
    writer.add_frame(orbek::tools::FlicPixels(32 * 32, static_cast<std::uint8_t>(f)), colours);
  const orbek::tools::FlicBytes slow = writer.finish();
  game.write("SLOW.FLC", std::string(slow.begin(), slow.end()));
  game.append("DEMO.WDL", "\nACTION play_slow { PLAY_FLICFILE \"SLOW.FLC\"; }\nIF_START play_slow;\n");
  // The signal comes once the start-up's three-second pause is over and the animation plays; the
  // run's exit code is the program's own.
  const std::string command = "cd '" + game.folder().string() +
                              "' && { SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL 60 '" ORBEK_BINARY_DIR
                              "/src/app/orbek' DEMO.WDL -WND 2>&1 >/dev/null & pid=$!; sleep 6; kill -TERM $pid; wait $pid; }";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string err;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) err.append(buffer, n);
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status)) << err;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "killed after a minute of waiting on the frame\n" << err;
  EXPECT_NE(err.find("Initializing nexus"), std::string::npos) << err;
}

// PLAY_FLICFILE streams a file: the 64 x 64 animation is centred in the 320 x 200 mode, on black.
TEST(FlicProgram, PlayFlicFileStreamsTheFileCentred) {
  const DemoCopy game("flic-file");
  game.append("DEMO.WDL", "\nACTION play_screen { PLAY_FLICFILE \"SCREEN.FLC\"; }\nIF_START play_screen;\n");
  const Frame frame = shot(game, "--headless --frames=4", "file");
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 200);
  expect_golden(frame, "SCREEN.FLC frame 3", "28dd9746106efe2b38072e23c6ecb2f1440c5fcb32ce6230f7d8a2356ae9011d");
  EXPECT_EQ(frame.rgb[0], 0);
  EXPECT_EQ(frame.rgb[(199 * 320 + 319) * 3], 0);
  if (!have_ffmpeg()) return;
  const std::vector<std::uint8_t> theirs = ffmpeg_frame(game.folder() / "SCREEN.FLC", 3, 64, 64);
  ASSERT_FALSE(theirs.empty());
  for (int y = 0; y < 64; ++y)
    ASSERT_TRUE(std::equal(theirs.begin() + y * 64 * 3, theirs.begin() + (y + 1) * 64 * 3,
                           frame.rgb.begin() + ((68 + y) * 320 + 128) * 3))
        << "row " << y;
}

// The screen in the hall, seen from the middle of the hall: a wall whose texture shows the first frame
// of its FLIC.
TEST(FlicProgram, TheScreenWallShowsItsFlic) {
  const DemoCopy game("flic-wall");
  std::string map = game.read("DEMO.WMP");
  const std::string start = "PLAYER_START 16, 6, 90, 0;";
  const std::size_t at = map.find(start);
  ASSERT_NE(at, std::string::npos);
  map.replace(at, start.size(), "PLAYER_START 16, 24, 270, 0;");
  game.write("DEMO.WMP", map);
  // The first frame, before a tick has moved the texture on, shows the FLIC's first frame.
  const Frame frame = shot(game, "--headless --frames=1", "wall");
  ASSERT_EQ(frame.width, 640);
  expect_golden(frame, "the screen wall", "71fbd57df71447ebc82243fdd131d3c253a407bd969bff58f3da1e9c37b9f45a");
  // The centre of a tile of the screen is its rings' gold centre (the FLIC's colour 176, the level's
  // gold ramp, shaded by distance), where the brick around it is red and the rings about it teal.
  const std::uint8_t* centre = &frame.rgb[(175 * 640 + 268) * 3];
  EXPECT_GT(centre[0], 100);
  EXPECT_GT(centre[1], centre[2] + 40);
  EXPECT_GT(centre[0], centre[2] + 60);
  // The texture's cycles step through the FLIC's frames: a few ticks later the screen shows another.
  const Frame later = shot(game, "--headless --frames=9", "wall-later");
  ASSERT_EQ(later.rgb.size(), frame.rgb.size());
  EXPECT_NE(later.rgb, frame.rgb);
}

// Whether two RGB pictures are the same picture in different palettes: each colour of one stands for
// exactly one colour of the other, by the pairs in `ab` and `ba`, to which it adds.
using ColourPairs = std::map<std::uint32_t, std::uint32_t>;
bool same_picture(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, ColourPairs& ab,
                  ColourPairs& ba) {
  if (a.size() != b.size() || a.empty()) return false;
  for (std::size_t i = 0; i + 2 < a.size(); i += 3) {
    const std::uint32_t ca = a[i] << 16 | a[i + 1] << 8 | a[i + 2], cb = b[i] << 16 | b[i + 1] << 8 | b[i + 2];
    if (ab.emplace(ca, cb).first->second != cb || ba.emplace(cb, ca).first->second != ca) return false;
  }
  return true;
}

// A panel's PICTURE of the screen's FLIC texture, in the top-left corner of the frame, shows the FLIC's
// frames as ffmpeg decodes them, its cycles stepping it from one to the next. The FLIC's indices are
// the level's colours and its own palette a grey ramp, so the two decodings are compared through one
// pairing of their colours, the same for both frames taken: its rings' colours move from frame to
// frame, which a pairing made for each frame anew would not see.
TEST(FlicProgram, APanelPictureShowsTheFlicTexturesFrames) {
  const DemoCopy game("flic-picture");
  game.append("DEMO.WDL",
              "\nSKILL screen_side { VAL 1; }\n"
              "PANEL screen_panel { POS_X 0; POS_Y 0; LAYER 9; PICTURE 0, 0, screen_tex, screen_side; "
              "FLAGS REFRESH, VISIBLE; }\n");
  // The picture's 64 x 64 pixels of a frame.
  const auto corner = [](const Frame& f) {
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 64; ++y)
      rgb.insert(rgb.end(), f.rgb.begin() + (y * f.width) * 3, f.rgb.begin() + (y * f.width + 64) * 3);
    return rgb;
  };
  const Frame first = shot(game, "--headless -DETERMINISTIC --frames=2", "picture");
  const Frame later = shot(game, "--headless -DETERMINISTIC --frames=10", "picture-later");
  ASSERT_EQ(first.width, 640);
  ASSERT_EQ(later.width, 640);
  const std::vector<std::uint8_t> a = corner(first), b = corner(later);
  EXPECT_NE(a, b);
  if (!have_ffmpeg()) return;
  std::vector<std::vector<std::uint8_t>> flic;
  for (int n = 1; n <= 16; ++n) flic.push_back(ffmpeg_frame(game.folder() / "SCREEN.FLC", n, 64, 64));
  // The first draw starts the element's second cycle: the FLIC's second frame.
  ColourPairs ab, ba;
  ASSERT_TRUE(same_picture(a, flic[1], ab, ba)) << "the corner does not show the FLIC's second frame";
  int shown = 0;
  for (int n = 3; n <= 16 && !shown; ++n) {
    ColourPairs ab2 = ab, ba2 = ba;
    if (same_picture(b, flic[static_cast<std::size_t>(n - 1)], ab2, ba2)) shown = n;
  }
  EXPECT_GT(shown, 2) << "eight frames later the corner shows none of the FLIC's later frames";
}

}  // namespace
