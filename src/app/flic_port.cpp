#include "app/flic_port.h"

namespace orbek::app {

resources::FlicCanvas FlicScreenPort::canvas() {
  platform::VideoDevice* device = video_.device();
  if (!device) return {};
  render::Plane& plane = device->plane_buffer();
  return resources::FlicCanvas{plane.data(), plane.width, plane.height, plane.pitch, 0, 0};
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
  if (core_.clock) core_.clock->sleep_ms(ms);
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
