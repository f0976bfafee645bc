/*
 * Turns the options into video settings and runs the platform video device for the engine core.
 * `start` creates and initialises the device and hands it the input state; every other call does
 * nothing while no device exists. The loading window opened by `prepare_loading_screen` lasts
 * until the next `present`. `shutdown` writes the last frame to the screenshot path when one was
 * given, then frees the device.
 */
#include "app/video_port.h"

namespace orbek::app {

platform::VideoSettings video_settings(const core::Options& o) {
  platform::VideoSettings v;
  // A headless run never goes full screen and takes a max_fps of 0.
  v.fullscreen = o.fullscreen && !o.headless;
  v.exclusive_wish = o.fullscreen_exclusive;
  v.window_wish = o.fullscreen_window;
  v.vsync = o.vsync && !o.headless;  // a headless run presents as fast as it can
  v.max_fps = o.headless ? 0 : o.max_fps;
  v.window_width = platform::clamp_window_side(o.res_w);
  v.window_height = platform::clamp_window_side(o.res_h);
  v.show_fps = o.show_fps;
  v.hardware = o.opengl;
  v.widescreen = o.widescreen;
  v.stretch_hud = o.stretch_hud;
  v.panel_key = o.key_panel;
  // Kept only when a screenshot path was given, so that shutdown can write it.
  v.keep_last_frame = !o.screenshot.empty();
  return v;
}

bool SdlVideoPort::start(const core::Options& options) {
  if (options.headless) platform::use_dummy_video_driver();
  device_ = platform::make_sdl_video(video_settings(options));
  device_->set_input(&input_.state());
  screenshot_ = options.screenshot;
  const bool started = device_->video_init();
  // The input layer learns whether the window came up, the same result start returns.
  input_.set_video_up(started);
  return started;
}

void SdlVideoPort::shutdown() {
  if (!device_) return;
  // A failed write has printed its reason; shut-down goes on.
  if (!screenshot_.empty()) static_cast<void>(device_->write_last_frame(screenshot_.c_str()));
  device_->video_shutdown();
  device_.reset();
}

core::VideoPort::Poll SdlVideoPort::poll_events() {
  Poll poll;
  if (!device_) return poll;
  poll.handled_event = device_->pump_events() != 0;
  poll.quit = device_->quit_requested();
  return poll;
}

void SdlVideoPort::prepare_loading_screen() {
  // A repeated call while loading is shown does nothing, so loading_begin runs once per loading
  // window.
  if (!device_ || loading_) return;
  device_->loading_begin();
  loading_ = true;
}

void SdlVideoPort::show_loading(const char* text) {
  if (device_) device_->loading_text(text);
}

void SdlVideoPort::set_stereo(bool on) {
  if (device_) device_->select_stereo_buffer(on);
}

void SdlVideoPort::present() {
  if (!device_) return;
  if (loading_) {  // the first presented frame replaces the loading window
    device_->loading_end();
    loading_ = false;
  }
  device_->present();
}

void SdlVideoPort::plane_size(int& width, int& height) {
  // Both sides are 0 before start and after shutdown.
  width = device_ ? device_->plane_buffer().width : 0;
  height = device_ ? device_->plane_buffer().height : 0;
}

void SdlVideoPort::show_error_box(const char* title, const char* text) {
  if (device_) device_->message_box(title, text);
}

}  // namespace orbek::app
