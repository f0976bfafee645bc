// --audio-out: the mix written to a WAV file, one simulated tick of samples at a time.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/console.h"
#include "platform/audio_backends.h"
#include "resources/file_io.h"
#include "resources/sounds.h"

namespace orbek::platform {

namespace {

constexpr std::uint32_t kFrameBytes = 4;  // 16-bit stereo
constexpr std::size_t kHeaderBytes = 44;
// The header's sizes are brought up to date after every second of sound, so that a recording cut off
// (the program killed, the disk full) reads as all but its last second instead of as empty.
constexpr std::uint32_t kHeaderEvery = resources::kMixRate * kFrameBytes;
// The RIFF sizes are 32-bit: a recording stops at 4 GB (some six and a half hours of sound).
constexpr std::uint32_t kMostDataBytes = std::numeric_limits<std::uint32_t>::max() - (kHeaderBytes - 8);

void put_le(std::array<std::uint8_t, kHeaderBytes>& out, std::size_t at, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The RIFF header of 16-bit stereo PCM at the mix rate, for `data_bytes` of samples.
std::array<std::uint8_t, kHeaderBytes> wav_header(std::uint32_t data_bytes) {
  std::array<std::uint8_t, kHeaderBytes> h{};
  const auto tag = [&h](std::size_t at, const char (&text)[5]) { std::copy(text, text + 4, h.begin() + static_cast<std::ptrdiff_t>(at)); };
  tag(0, "RIFF");
  put_le(h, 4, static_cast<std::uint32_t>(kHeaderBytes - 8) + data_bytes, 4);
  tag(8, "WAVE");
  tag(12, "fmt ");
  put_le(h, 16, 16, 4);
  put_le(h, 20, 1, 2);  // PCM
  put_le(h, 22, 2, 2);  // channels
  put_le(h, 24, resources::kMixRate, 4);
  put_le(h, 28, resources::kMixRate * kFrameBytes, 4);
  put_le(h, 32, kFrameBytes, 2);
  put_le(h, 34, 16, 2);
  tag(36, "data");
  put_le(h, 40, data_bytes, 4);
  return h;
}

class WavFile final : public Output {
 public:
  WavFile(resources::OutputStream file, std::string path)
      : file_(std::move(file)), path_(std::move(path)), seekable_(file_.seekable()) {
    file_.write(wav_header(0));
  }
  ~WavFile() override {
    update_header();
    if (const std::error_code error = file_.close(); error) report(error);
  }
  bool is_file() const override { return true; }
  void write(const float* stereo, int frames) override {
    if (!file_.good()) return;
    buffer_.resize(static_cast<std::size_t>(frames) * 2);
    for (std::size_t i = 0; i < buffer_.size(); ++i)
      buffer_[i] = static_cast<std::int16_t>(std::lround(std::clamp(stereo[i], -1.0f, 1.0f) * 32767.0f));
    const std::uint32_t bytes = static_cast<std::uint32_t>(buffer_.size() * sizeof(std::int16_t));
    if (bytes > kMostDataBytes - data_bytes_) return;
    // The file is little-endian, as is every machine this runs on.
    file_.write(std::span(reinterpret_cast<const std::uint8_t*>(buffer_.data()), bytes));
    if (!file_.good()) {
      report(file_.error());
      return;
    }
    data_bytes_ += bytes;
    if (data_bytes_ - header_bytes_ >= kHeaderEvery) update_header();
  }

 private:
  // Only what is known to be written counts: after a failed write the header names what the file holds.
  // A recording into a pipe keeps the header it began with: its reader takes the stream as it comes.
  void update_header() {
    if (!seekable_) return;
    if (!file_.flush()) {
      report(file_.error());
      return;
    }
    file_.write_at(0, wav_header(data_bytes_));
    if (!file_.good()) report(file_.error());
    header_bytes_ = data_bytes_;
  }
  void report(const std::error_code& error) {
    if (reported_) return;
    reported_ = true;
    core::console_print("\norbek: the audio file %s cannot be written: %s; the recording stops there\n",
                        path_.c_str(), error.message().c_str());
  }

  resources::OutputStream file_;
  std::string path_;
  bool seekable_;
  std::uint32_t data_bytes_ = 0;    // samples handed to the file
  std::uint32_t header_bytes_ = 0;  // what the header says
  bool reported_ = false;
  std::vector<std::int16_t> buffer_;
};

}  // namespace

std::unique_ptr<Output> open_wav_file(const std::string& path) {
  resources::OutputStream file(path, resources::OutputStream::Start::empty);
  if (!file.is_open()) return nullptr;
  return std::make_unique<WavFile>(std::move(file), path);
}

}  // namespace orbek::platform
