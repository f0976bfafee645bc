// The engine core's video port over the platform's video device: the window, the loading screen,
// events and the presentation of the 8-bit plane.
#pragma once

#include <memory>

#include "core/services.h"
#include "platform/platform.h"

namespace orbek::app {

// The window options of the command line and the settings file, as the video device takes them.
platform::VideoSettings video_settings(const core::Options& options);

class SdlVideoPort final : public core::VideoPort {
 public:
  // The input layer takes the window's keyboard and mouse events.
  explicit SdlVideoPort(platform::PlatformInput& input) : input_(input) {}

  bool start(const core::Options& options) override;
  void shutdown() override;
  Poll poll_events() override;
  void prepare_loading_screen() override;
  void show_loading(const char* text) override;
  void set_stereo(bool on) override;
  void present() override;
  void plane_size(int& width, int& height) override;
  void show_error_box(const char* title, const char* text) override;

  // The device, once started; the renderer draws into its plane and activates palettes through it.
  platform::VideoDevice* device() { return device_.get(); }

 private:
  platform::PlatformInput& input_;
  std::unique_ptr<platform::VideoDevice> device_;
  std::string screenshot_;
  bool loading_ = false;
};

}  // namespace orbek::app
