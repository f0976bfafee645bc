// The FLIC player wired into the program: it draws on the video device's plane, times itself by the
// engine clock, and is reached from the frame loop (through the resource port) and from the script's
// PLAY_FLIC, PLAY_FLICFILE and STOP_FLIC.
#pragma once

#include "actions/interpreter.h"
#include "app/video_port.h"
#include "core/core.h"
#include "resources/flic_player.h"
#include "script/object_model.h"

namespace orbek::app {

class FlicScreenPort final : public resources::FlicScreen {
 public:
  FlicScreenPort(core::CoreState& core, SdlVideoPort& video, script::ObjectModel& model)
      : core_(core), video_(video), model_(model) {}
  resources::FlicCanvas canvas() override;
  bool set_plane_size(int width, int height) override;
  void set_palette(const std::array<std::uint8_t, 768>& colours) override;
  std::array<std::uint8_t, 768> palette() override;
  void present() override { video_.present(); }
  std::uint64_t now_ms() override;
  void sleep_ms(std::uint32_t ms) override;
  bool fixed_rate() override { return core_.options.deterministic; }
  void set_flic_frame(Fixed value) override { model_.variables.set(script::var::FLIC_FRAME, value); }
  void clear_layer_slots() override { model_.slots.layers.fill(nullptr); }

 private:
  core::CoreState& core_;
  SdlVideoPort& video_;
  script::ObjectModel& model_;
};

// PLAY_FLIC, PLAY_FLICFILE and STOP_FLIC as the action host carries them out.
void play_flic(resources::FlicPlayer& player, script::Flic* flic, core::ErrorLog& errors);
void play_flic_file(resources::FlicPlayer& player, std::string_view file, core::ErrorLog& errors);

}  // namespace orbek::app
