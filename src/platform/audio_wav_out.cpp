// --audio-out: the mix written to a WAV file, one simulated tick of samples at a time.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/audio_backends.h"
#include "resources/sounds.h"

namespace orbek::platform {

namespace {

void put_le(std::FILE* f, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

class WavFile final : public Output {
 public:
  explicit WavFile(std::FILE* file) : file_(file) { header(0); }
  ~WavFile() override {
    header(data_bytes_);
    std::fclose(file_);
  }
  bool is_file() const override { return true; }
  void write(const float* stereo, int frames) override {
    buffer_.resize(static_cast<std::size_t>(frames) * 2);
    for (std::size_t i = 0; i < buffer_.size(); ++i)
      buffer_[i] = static_cast<std::int16_t>(std::lround(std::clamp(stereo[i], -1.0f, 1.0f) * 32767.0f));
    // The file is little-endian, as is every machine this runs on.
    std::fwrite(buffer_.data(), sizeof(std::int16_t), buffer_.size(), file_);
    data_bytes_ += static_cast<std::uint32_t>(buffer_.size() * sizeof(std::int16_t));
  }

 private:
  // The RIFF header of 16-bit stereo PCM at the mix rate; the sizes are known only at the end.
  void header(std::uint32_t data_bytes) {
    std::fseek(file_, 0, SEEK_SET);
    std::fputs("RIFF", file_);
    put_le(file_, 36 + data_bytes, 4);
    std::fputs("WAVEfmt ", file_);
    put_le(file_, 16, 4);
    put_le(file_, 1, 2);
    put_le(file_, 2, 2);
    put_le(file_, resources::kMixRate, 4);
    put_le(file_, resources::kMixRate * 4, 4);
    put_le(file_, 4, 2);
    put_le(file_, 16, 2);
    std::fputs("data", file_);
    put_le(file_, data_bytes, 4);
    std::fseek(file_, 0, SEEK_END);
  }

  std::FILE* file_;
  std::uint32_t data_bytes_ = 0;
  std::vector<std::int16_t> buffer_;
};

}  // namespace

std::unique_ptr<Output> open_wav_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return nullptr;
  return std::make_unique<WavFile>(f);
}

}  // namespace orbek::platform
