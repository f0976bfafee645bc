// orbek-testcard: draws a test pattern through the software renderer's span drawers (a brick wall
// shaded by distance with brighter rows up close, tiled floor, rippled ceiling, bars, a ghost panel and
// a glass pane) and shows it through the video device. Checks a display set-up, or, with --headless
// and --screenshot, writes one frame as PNG without any display.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "assets.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

using namespace orbek;

constexpr double kEye = 32.0;      // eye height above the floor, in texels
constexpr double kCeiling = 32.0;  // ceiling height above the eye

// Everything the card draws is built once. palette is filled in by activate_palette in main before
// the first frame.
struct Scene {
  render::PaletteState palette;
  render::PaletteDef palette_def = assets::make_test_palette();
  assets::Bitmap bricks = assets::make_brick_texture();
  assets::Bitmap floor = assets::make_tile_flat(64);
  assets::Bitmap ceiling = assets::make_ripple_flat(128);
  assets::Bitmap bars = assets::make_bars_texture();
  assets::Bitmap glass = assets::make_glass_texture();
};

int light_row_for(double distance, double bias) {
  // There is one light row per 18 units of distance, shifted by bias. Only the low end is clamped,
  // at -16, and callers treat anything above 15 as past the last row. Example: distance 100 with
  // bias 0 gives row 5.
  const int row = static_cast<int>(std::floor(distance / 18.0 + bias));
  return row < -16 ? -16 : row;
}

void draw_flats(Scene& scene, render::Plane& plane, int frame) {
  const int w = plane.width;
  const int h = plane.height;
  const double proj = w / 2.0;
  const double vproj = h * 0.6;
  const int horizon = h / 2;
  const render::FlatDrawers& floor = *render::select_flat_drawers(scene.floor.width, scene.floor.height);
  const render::FlatDrawers& ceiling = *render::select_flat_drawers(scene.ceiling.width, scene.ceiling.height);
  // The floor and ceiling scroll by 0.75 texels per frame along v.
  const double camera_y = frame * 0.75;
  for (int y = 0; y < h; ++y) {
    const bool is_floor = y >= horizon;
    const double rows_from_horizon = is_floor ? y - horizon + 0.5 : horizon - y - 0.5;
    // Example at a height of 200: vproj is 120 and the horizon is at row 100. Screen row 150 is
    // 50.5 rows below the horizon, so distance is 32 * 120 / 50.5, about 76, which gives light row
    // 4.
    const double distance = (is_floor ? kEye : kCeiling) * vproj / rows_from_horizon;
    const int light = light_row_for(distance, 0.0);
    // At a height of 200, rows within about 13 of the horizon are beyond 288 units, so they are
    // filled with entry 1.
    if (light > 15) {
      render::fill_row(plane.row(y), w, 1);
      continue;
    }
    const render::FlatDrawers& d = is_floor ? floor : ceiling;
    // The drawer sets the fixed-point precision, so u, v and du are all scaled by its
    // fraction_bits.
    const double scale = static_cast<double>(1u << d.fraction_bits);
    render::RowSpan span;
    span.dest = plane.row(y);
    span.count = w;
    span.texels = is_floor ? scene.floor.pixels.data() : scene.ceiling.pixels.data();
    span.pixel_count = static_cast<std::uint32_t>(is_floor ? scene.floor.pixels.size() : scene.ceiling.pixels.size());
    // proj cancels, so u starts at -distance and steps distance / proj per pixel, reaching
    // +distance at the right edge.
    const double left = -proj * distance / proj;
    // Going through int64 lets a negative start wrap into the unsigned field as its two's
    // complement.
    span.u = static_cast<std::uint32_t>(static_cast<std::int64_t>(left * scale));
    span.v = static_cast<std::uint32_t>(static_cast<std::int64_t>((distance + camera_y) * scale));
    span.du = static_cast<std::uint32_t>(static_cast<std::int64_t>(distance / proj * scale));
    span.dv = 0;
    // Row 0 is drawn with the unlit drawer and any other row with the lit one.
    span.table = scene.palette.light.row(light);
    (light == 0 ? d.unlit : d.lit)(span);
  }
}

// One textured column between depth z's wall top and bottom, drawn with the drawer chosen by light.
void wall_column(Scene& scene, render::Plane& plane, const render::ColumnDrawers& cols, int x, double z,
                 const assets::Bitmap& tex, int tex_x, double bias, int kind) {
  const int h = plane.height;
  const double vproj = h * 0.6;
  const int horizon = h / 2;
  // The wall reaches kEye above and below the horizon. Example at a height of 200 with z = 24:
  // half is 160, so rows -60..259 are clipped to 0..199.
  const double half = kEye * vproj / z;
  int top = static_cast<int>(std::ceil(horizon - half));
  // The 0.001 stops an edge that lands exactly on a whole row from adding one more row.
  int bottom = static_cast<int>(std::floor(horizon + half - 0.001));
  const double step = tex.height / (2.0 * half);  // texels per screen row
  double v = 0.0;
  if (bottom > h - 1) {
    // v skips the texels that fall below the screen. Continuing the example: step is 64 / 320 =
    // 0.2, and 60 rows are cut, so v = 12.
    v = (bottom - (h - 1)) * step;
    bottom = h - 1;
  }
  if (top < 0) top = 0;
  if (bottom < top) return;
  const int light = light_row_for(z, bias);
  render::ColumnSpan span;
  span.dest = plane.row(bottom) + x;
  span.count = bottom - top + 1;
  span.texels = tex.column(tex_x % tex.width);
  // v and step are 16.16 fixed point.
  span.v = static_cast<std::uint32_t>(v * 65536.0);
  span.step = static_cast<std::uint32_t>(step * 65536.0);
  span.mask = render::column_mask(tex.height, false);
  // The table row is capped at 15 even when fill is used. Negative rows are passed through as they
  // are.
  span.table = scene.palette.light.row(light > 15 ? 15 : light);
  span.blend = scene.palette.blend ? scene.palette.blend->data() : nullptr;
  span.row = bottom;
  span.column = x;
  // Entry 1 is the colour fill uses for columns beyond the last light row.
  span.colour = 1;
  // kind selects the drawer: 0 opaque, 1 transparent, 2 ghost, and 3 diaphanous. Kind 3 draws only
  // when a blend table exists.
  if (kind == 0) {
    if (light > 15)
      cols.fill(span);
    else
      (light == 0 ? cols.opaque : cols.opaque_lit)(span);
  } else if (kind == 1) {
    cols.transparent_lit(span);
  } else if (kind == 2) {
    cols.ghost_lit(span);
  } else if (span.blend) {
    cols.diaphanous_lit(span);
  }
}

void draw_scene(Scene& scene, render::Plane& plane, int frame) {
  // The flats are drawn first so the walls overwrite them.
  draw_flats(scene, plane, frame);
  const render::ColumnDrawers* cols = render::select_drawers(plane.width);
  if (!cols) return;  // no wall drawers for this frame width
  const int w = plane.width;
  // A long wall receding from the left edge (depth 24) to 62 % of the width (depth 280), lit brighter
  // than distance alone would give near the camera.
  const int x1 = w * 62 / 100;
  const double z0 = 24.0, z1 = 280.0, u1 = 512.0;
  const int scroll = frame / 2;
  for (int x = 0; x <= x1; ++x) {
    const double t = static_cast<double>(x) / x1;
    // 1/z and u/z are interpolated linearly across the screen and then divided out. Example at t =
    // 0.5: iz is about 0.0226, so z is about 44, well short of the midpoint depth of 152, and u is
    // about 40.
    const double iz = (1 - t) / z0 + t / z1;
    const double z = 1.0 / iz;
    const double u = (t * u1 / z1) / iz;
    // A bias of -3 shifts the near wall three light rows brighter than distance alone would give.
    wall_column(scene, plane, *cols, x, z, scene.bricks, static_cast<int>(u) + scroll, -3.0, 0);
  }
  // The far wall beyond the opening.
  for (int x = x1 + 1; x < w; ++x) wall_column(scene, plane, *cols, x, 230.0, scene.bricks, x * 64 / (w / 5), 0.0, 0);
  // Bars, a ghost panel and a glass pane in front of it.
  const int bars0 = w * 70 / 100, bars1 = w * 82 / 100;
  // The three overlays sit over the far wall in separate column ranges: ghost 63..69 %, bars
  // 70..82 % and glass 85..97 %.
  for (int x = bars0; x < bars1; ++x)
    wall_column(scene, plane, *cols, x, 120.0, scene.bars, (x - bars0) * 32 / (bars1 - bars0 + 1) * 2, 0.0, 1);
  const int ghost0 = w * 63 / 100, ghost1 = w * 69 / 100;
  for (int x = ghost0; x < ghost1; ++x) wall_column(scene, plane, *cols, x, 100.0, scene.glass, x, 0.0, 2);
  const int glass0 = w * 85 / 100, glass1 = w * 97 / 100;
  for (int x = glass0; x < glass1; ++x) wall_column(scene, plane, *cols, x, 70.0, scene.glass, x, 0.0, 3);
}

// Escape ends the card (the platform's scan code for Escape, the USB usage number).
struct EscapeQuits : platform::InputSink {
  static constexpr int kEscape = 41;
  bool pressed = false;
  // Once Escape is seen, pressed stays set. Repeats change nothing.
  void input_key_down(int platform_key, bool repeat) override { pressed = pressed || platform_key == kEscape; }
};

// The value comes from atoi on the text after the prefix, so text that is not a number gives 0.
int option_value(const char* arg, const char* name) { return std::atoi(arg + std::strlen(name)); }

}  // namespace

int main(int argc, char** argv) {
  platform::VideoSettings settings;
  settings.show_fps = true;
  settings.vsync = false;
  settings.max_fps = 60;
  int mode = 25;
  // A negative value runs until quit or Escape.
  int frames = -1;
  bool headless = false;
  bool loading = false;
  std::string screenshot;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "-WND"))
      settings.fullscreen = false;
    else if (!std::strcmp(a, "-FSWIN"))
      settings.window_wish = true;
    else if (!std::strcmp(a, "-FSEXCL"))
      settings.exclusive_wish = true;
    else if (!std::strcmp(a, "-VSYNC"))
      settings.vsync = true;
    else if (!std::strcmp(a, "-NFPS"))
      settings.show_fps = false;
    else if (!std::strncmp(a, "-RESW=", 6))
      settings.window_width = platform::clamp_window_side(option_value(a, "-RESW="));
    else if (!std::strncmp(a, "-RESH=", 6))
      settings.window_height = platform::clamp_window_side(option_value(a, "-RESH="));
    else if (!std::strncmp(a, "-MAXFPS=", 8))
      settings.max_fps = option_value(a, "-MAXFPS=");
    else if (!std::strncmp(a, "--mode=", 7))
      mode = option_value(a, "--mode=");
    else if (!std::strncmp(a, "--frames=", 9))
      frames = option_value(a, "--frames=");
    else if (!std::strncmp(a, "--screenshot=", 13))
      screenshot = a + 13;
    else if (!std::strcmp(a, "--headless"))
      headless = true;
    else if (!std::strcmp(a, "--loading"))
      loading = true;
    else {
      std::fprintf(stderr,
                   "Use: orbek-testcard [-WND] [-FSWIN] [-FSEXCL] [-VSYNC] [-NFPS] [-RESW=n] [-RESH=n] [-MAXFPS=n]\n"
                   "                    [--mode=2|1|5|25|38] [--frames=n] [--screenshot=file.png] [--headless]\n"
                   "                    [--loading]\n");
      return 2;
    }
  }
  // Every option must be set before make_sdl_video receives the settings.
  if (headless) platform::use_dummy_video_driver();
  settings.keep_last_frame = !screenshot.empty();
  auto video = platform::make_sdl_video(settings);
  EscapeQuits keys;
  video->set_input(&keys);
  if (!video->video_init()) return 1;
  if (loading) {
    video->loading_begin();
    const char* texts[] = {"Opening the world", "Scanning world description", "Building the level",
                           "Loading the level"};
    const std::uint32_t start = video->ticks();
    // The loading screen runs for 2 seconds, changing its text every 500 ms. Pumping events during
    // this keeps the window responsive.
    while (video->ticks() - start < 2000) {
      video->loading_text(texts[(video->ticks() - start) / 500 % 4]);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      video->pump_events();
    }
  }
  // The mode is set only after the loading screen, and a mode without a plane ends the run with
  // status 1.
  if (failed(video->set_video_mode_number(mode, 0)) || !video->plane()) {
    std::fprintf(stderr, "orbek-testcard: no plane for mode %d\n", mode);
    return 1;
  }
  Scene scene;
  render::activate_palette(scene.palette, scene.palette_def, 3072, video.get());
  for (int frame = 0; frames < 0 || frame < frames; ++frame) {
    video->pump_events();
    // Quit is checked before drawing, so no further frame is drawn after Escape.
    if (video->quit_requested() || keys.pressed) break;
    draw_scene(scene, video->plane_buffer(), frame);
    video->present();
  }
  int status = 0;
  // The screenshot is taken from the last presented frame, and video_shutdown runs whether or not
  // that write succeeds.
  if (!screenshot.empty() && video->write_last_frame(screenshot.c_str()) != Result::done) status = 1;
  video->video_shutdown();
  return status;
}
