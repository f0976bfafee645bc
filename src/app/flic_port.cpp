#include "app/flic_port.h"

#include <algorithm>

namespace orbek::app {

resources::FlicCanvas FlicScreenPort::canvas() {
  platform::VideoDevice* device = video_.device();
  if (!device) return {};
  render::Plane& plane = device->plane_buffer();
  return resources::FlicCanvas{plane.data(), plane.width, plane.height, plane.pitch, 0, 0, {}};
}

bool FlicScreenPort::set_plane_size(int width, int height) {
  platform::VideoDevice* device = video_.device();
  return device && !failed(device->set_video_mode(width, height));
}

void FlicScreenPort::set_palette(const std::array<std::uint8_t, 768>& colours) {
  if (platform::VideoDevice* device = video_.device()) device->set_palette(colours);
}

std::array<std::uint8_t, 768> FlicScreenPort::palette() {
  platform::VideoDevice* device = video_.device();
  return device ? device->palette() : std::array<std::uint8_t, 768>{};
}

std::uint64_t FlicScreenPort::now_ms() { return core_.clock ? core_.clock->now_ms() : 0; }

void FlicScreenPort::sleep_ms(std::uint32_t ms) {
  if (!core_.clock) return;
  // Waited in short slices with the window's events pumped between them, so the window answers while
  // a frame waits, and a quit request (the close button, SIGTERM) ends the wait at once.
  constexpr std::uint32_t kSlice = 10;
  while (ms > 0) {
    const std::uint32_t slice = std::min(ms, kSlice);
    core_.clock->sleep_ms(slice);
    ms -= slice;
    platform::VideoDevice* device = video_.device();
    if (ms == 0 || !device) continue;
    (void)device->pump_events();
    if (device->quit_requested()) return;
  }
}

void play_flic(resources::FlicPlayer& player, script::Flic* flic, core::ErrorLog& errors) {
  if (!flic || flic->animation.file.empty()) {
    errors.report();  // a FLIC whose file was never read
    return;
  }
  player.play(flic->animation);
}

void play_flic_file(resources::FlicPlayer& player, std::string_view file, core::ErrorLog& errors) {
  if (!player.play_file(file)) errors.report();
}

}  // namespace orbek::app
