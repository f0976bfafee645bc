/*
 * Plays one FLIC animation at a time through a phase machine. `play` or `play_file` loads the
 * source and sets the requested phase. After that, `step` calls `start` once, then `play_frame` on
 * each later call, then `end` when the frames run out, a frame cannot be read, or `stop` asked for
 * it. `start` saves the game palette and, when the plane is not 320 x 200, the plane's size; `end`
 * puts both back. Frames come either from the player's own copy of the file through a memory
 * cursor, or from the open resource stream into one frame buffer. Each frame is decoded straight
 * onto the screen's plane.
 */
#include "resources/flic_player.h"

#include <algorithm>
#include <cstring>

namespace orbek::resources {
namespace {

// A little-endian 32-bit read, used for the size that opens each streamed frame header.
std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads exactly `n` bytes of the open stream into `out`; false when the file ends first.
bool read_stream(ResourceState& resources, std::span<std::uint8_t> out) {
  // The empty name continues the stream already open. A read of zero bytes means the file ended,
  // so a short file never loops here forever.
  std::size_t got = 0;
  while (got < out.size()) {
    const std::size_t n = stream_file(resources, "", out.subspan(got));
    if (n == 0) return false;
    got += n;
  }
  return true;
}

}  // namespace

void FlicPlayer::request() {
  // A new request replaces the animation that plays; the mode and palette it saved stay saved.
  phase_ = FlicPhase::requested;
  // FLIC_FRAME reads one from the request on, before any frame is decoded; `end` and a `stop`
  // before `start` set it back to 0.
  screen_.set_flic_frame(kFixedOne);
}

void FlicPlayer::play(const FlicAnimation& animation) {
  // A stream left open by an earlier `play_file` is closed, since a memory animation never reads
  // from it.
  if (streamed_) stream_close(resources_);
  streamed_ = false;
  header_ = animation.header;
  memory_.assign(animation.file.begin(), animation.file.end());
  cursor_.restart();
  request();
}

bool FlicPlayer::play_file(std::string_view name) {
  std::array<std::uint8_t, kFlicHeaderSize> head{};
  if (name.empty()) return false;  // an empty name would continue whatever stream is open
  // The first read opens the file and may return fewer than 128 bytes; `read_stream` fetches the
  // rest. Zero means the file could not be read at all.
  const std::size_t first = stream_file(resources_, name, head);
  if (first == 0 || !read_stream(resources_, std::span(head).subspan(first))) {
    stream_close(resources_);
    return false;
  }
  FlicHeader header;
  if (read_flic_header(head, header) != FlicFault::none) {
    stream_close(resources_);
    return false;
  }
  // An FLC's first frame may follow a prefix: skip to it.
  std::vector<std::uint8_t> skip(std::min<std::size_t>(header.first_frame - kFlicHeaderSize, kFlicStreamFrameMax));
  for (std::size_t left = header.first_frame - kFlicHeaderSize; left > 0;) {
    const std::size_t n = std::min(left, skip.size());
    if (!read_stream(resources_, std::span(skip).first(n))) {
      stream_close(resources_);
      return false;
    }
    left -= n;
  }
  header_ = header;
  memory_.clear();
  streamed_ = true;
  // Sized once, so every streamed frame up to the limit fits without another allocation.
  frame_buffer_.resize(kFlicStreamFrameMax);
  request();
  return true;
}

void FlicPlayer::stop() {
  // A playing animation is only marked: `end` runs at the next `step`. A request not yet started
  // has changed neither mode nor palette, so it is undone here at once.
  if (phase_ == FlicPhase::playing) phase_ = FlicPhase::ending;
  if (phase_ == FlicPhase::requested) {
    phase_ = FlicPhase::idle;
    if (streamed_) stream_close(resources_);
    streamed_ = false;
    screen_.set_flic_frame(0);
  }
}

bool FlicPlayer::step(std::uint32_t simulated_ms) {
  // While an animation owns the screen, `step` returns true. The step spent in `start` shows no
  // frame.
  switch (phase_) {
    case FlicPhase::idle:
      return false;
    case FlicPhase::requested:
      start();
      return true;
    case FlicPhase::playing:
      if (!play_frame(simulated_ms)) end();
      return true;
    case FlicPhase::ending:
      end();
      return true;
  }
  return false;
}

void FlicPlayer::start() {
  FlicCanvas plane = screen_.canvas();
  // While an earlier start's mode change still waits to be undone, the palette saved then is kept.
  // A replacing animation therefore does not save the previous one's colours as the game's.
  if (!restore_mode_) game_palette_ = screen_.palette();
  if (!restore_mode_ && (plane.width != kFlicModeWidth || plane.height != kFlicModeHeight)) {
    restore_mode_ = true;
    restore_width_ = plane.width;
    restore_height_ = plane.height;
    (void)screen_.set_plane_size(kFlicModeWidth, kFlicModeHeight);
  }
  // Centred when it fits, else from the top-left corner.
  origin_x_ = header_.width <= kFlicModeWidth ? (kFlicModeWidth - header_.width) / 2 : 0;
  origin_y_ = header_.height <= kFlicModeHeight ? (kFlicModeHeight - header_.height) / 2 : 0;
  // A frame without a colour chunk draws with the colours already on screen.
  palette_.colours = screen_.palette();
  palette_.changed = false;
  shown_ = 0;
  accumulated_ms_ = 0;
  // The baseline for free-running timing. Resetting it here keeps time spent before the start from
  // making the first frame late.
  last_ms_ = screen_.now_ms();
  phase_ = FlicPhase::playing;
}

bool FlicPlayer::frame_due(std::uint32_t simulated_ms) {
  const std::uint32_t delay = frame_delay_ms(header_);
  // Fixed rate: simulated time adds up until a delay is reached. With a 70 ms delay and 16 ms
  // frames, the fifth step (80 ms) shows a frame and keeps 10 ms.
  if (screen_.fixed_rate()) {
    accumulated_ms_ += simulated_ms;
    if (accumulated_ms_ < delay) return false;
    accumulated_ms_ -= delay;
    return true;
  }
  // Free-running: wait out the rest of the frame's time; what was late carries over to the next.
  std::uint64_t now = screen_.now_ms();
  // For example, a 70 ms delay, 40 ms since the last frame and 5 ms carried gives a sleep of 25
  // ms. Clamping `spent` to at least the delay keeps a short sleep from making the subtraction
  // below negative.
  std::uint64_t spent = now - last_ms_ + accumulated_ms_;
  if (spent < delay) {
    screen_.sleep_ms(static_cast<std::uint32_t>(delay - spent));
    now = screen_.now_ms();
    spent = std::max<std::uint64_t>(now - last_ms_ + accumulated_ms_, delay);
  }
  accumulated_ms_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(spent - delay, 0xFFFFFFFFu));
  last_ms_ = now;
  return true;
}

FlicFrameBytes FlicPlayer::next_frame() {
  if (!streamed_) return cursor_.next(memory_, header_);
  std::span<std::uint8_t> buffer(frame_buffer_);
  // The 16-byte frame header is read first to learn the frame's size. A size below the header or
  // above the buffer gives no bytes, which ends a streamed animation.
  if (!read_stream(resources_, buffer.first(kFlicFrameHeaderSize))) return {};
  const std::uint32_t size = u32(buffer.data());
  if (size < kFlicFrameHeaderSize || size > kFlicStreamFrameMax) return {};
  if (!read_stream(resources_, buffer.subspan(kFlicFrameHeaderSize, size - kFlicFrameHeaderSize))) return {};
  return buffer.first(size);
}

bool FlicPlayer::play_frame(std::uint32_t simulated_ms) {
  if (shown_ >= header_.frames) return false;
  if (!frame_due(simulated_ms)) return true;
  const FlicFrameBytes frame = next_frame();
  // In memory, an empty frame with the cursor still able to move on is skipped but counted.
  if (frame.empty() && (streamed_ || cursor_.ended)) return false;  // unreadable or impossible: the end
  if (!frame.empty()) {
    FlicCanvas canvas = screen_.canvas();
    canvas.origin_x = origin_x_;
    canvas.origin_y = origin_y_;
    // Cleared before decoding, so only this frame's colour chunk sends a palette to the screen.
    palette_.changed = false;
    // A damaged frame shows what it decoded before the damage.
    (void)decode_flic_frame(frame, header_, canvas, palette_);
    if (palette_.changed) screen_.set_palette(palette_.colours);
    screen_.present();
  }
  ++shown_;  // a chunk without the frame magic shows nothing but still counts
  // FLIC_FRAME is the number of frames shown, in fixed point.
  screen_.set_flic_frame(shown_ * kFixedOne);
  return true;
}

void FlicPlayer::end() {
  // A plane that was resized goes back to its saved size. One that was already 320 x 200 is
  // cleared to colour 0 instead, so the last frame does not stay on screen.
  if (restore_mode_) {
    (void)screen_.set_plane_size(restore_width_, restore_height_);
    restore_mode_ = false;
  } else {
    FlicCanvas plane = screen_.canvas();
    for (int y = 0; y < plane.height && plane.pixels; ++y)
      std::memset(plane.pixels + static_cast<std::ptrdiff_t>(y) * plane.pitch, 0, static_cast<std::size_t>(plane.width));
    screen_.present();
  }
  screen_.set_palette(game_palette_);
  screen_.set_flic_frame(0);
  screen_.clear_layer_slots();
  if (streamed_) stream_close(resources_);
  streamed_ = false;
  memory_.clear();
  phase_ = FlicPhase::idle;
}

}  // namespace orbek::resources
