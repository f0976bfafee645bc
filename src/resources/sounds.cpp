/*
 * Turns RIFF WAVE bytes into the mixer's interleaved stereo floats at kMixRate, and sorts file
 * names by extension. decode_wav walks the chunks until it finds the format and data chunks, then
 * checks the sample format. It works out the converted frame count with converted_frames before
 * allocating anything. It then reads each frame straight from the file bytes through sample_at,
 * interpolating linearly when the rate differs. resample_stereo applies the same interpolation to
 * samples that are already stereo floats.
 */
#include "resources/sounds.h"

#include <algorithm>
#include <cstring>

#include "core/text.h"

namespace orbek::resources {

namespace {

// Little-endian read; the caller must have checked that four bytes remain at p.
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

struct WaveFormat {
  std::uint16_t tag = 0;
  int channels = 0;
  int rate = 0;
  int bits = 0;
  // May be padded past channels times sample size; decode_wav raises it when it is smaller.
  int block = 0;  // bytes per frame
};

constexpr const char* kTooLong =
    "it is too long to be held in memory (more than 3 minutes 10 seconds once converted to 44.1 kHz stereo)";

SoundDecode refuse(const char* why) { return SoundDecode{nullptr, why}; }

// One sample of `bits` at p as a float in -1..1.
float sample_at(const std::uint8_t* p, const WaveFormat& f) {
  if (f.tag == kFormatFloat) {
    float v;
    std::memcpy(&v, p, sizeof v);
    return v != v ? 0.0f : std::clamp(v, -1.0f, 1.0f);  // NaN plays as silence
  }
  switch (f.bits) {
    case 8:
      // 8-bit PCM is unsigned with 128 as silence: byte 0 gives -1.0, 255 gives 127/128.
      return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
      return static_cast<std::int16_t>(le16(p)) / 32768.0f;
    case 24: {
      // The three bytes fill the top of a 32-bit word, so the signed cast sign-extends and
      // dividing by 2^31 scales it; bytes 00 00 80 give 0x80000000, which is -1.0.
      const std::uint32_t bits = std::uint32_t{p[0]} << 8 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 24;
      const std::int32_t v = static_cast<std::int32_t>(bits);  // the sign comes from bit 23
      return static_cast<float>(v / 2147483648.0);
    }
    default:
      // Only 32-bit PCM reaches here, because decode_wav refuses every other size.
      return static_cast<float>(static_cast<std::int32_t>(le32(p)) / 2147483648.0);
  }
}

}  // namespace

std::uint64_t converted_frames(std::uint64_t frames, int rate) {
  if (rate == kMixRate || rate <= 0) return frames;
  // Rounds up, so no input frame is lost: 1 frame at 1000 Hz gives (44100 + 999) / 1000 = 45
  // frames.
  return (frames * kMixRate + static_cast<std::uint64_t>(rate) - 1) / static_cast<std::uint64_t>(rate);
}

std::vector<float> resample_stereo(std::span<const float> stereo, int rate) {
  const std::size_t in_frames = stereo.size() / 2;
  // A trailing odd float is dropped, and the result is always a new vector.
  if (rate == kMixRate || in_frames == 0 || rate <= 0) return {stereo.begin(), stereo.begin() + static_cast<std::ptrdiff_t>(in_frames * 2)};
  const std::size_t out_frames = static_cast<std::size_t>(converted_frames(in_frames, rate));
  std::vector<float> out(out_frames * 2);
  // Input frames per output frame: 0.5 at 22050 Hz, so each input frame yields two outputs.
  const double step = static_cast<double>(rate) / kMixRate;
  for (std::size_t i = 0; i < out_frames; ++i) {
    const double at = static_cast<double>(i) * step;
    // Clamping a and b repeats the last input frame for the rounded-up tail, so reads never pass
    // the input.
    const std::size_t a = std::min(static_cast<std::size_t>(at), in_frames - 1);
    const std::size_t b = std::min(a + 1, in_frames - 1);
    const float t = static_cast<float>(at - static_cast<double>(a));
    out[2 * i] = stereo[2 * a] + (stereo[2 * b] - stereo[2 * a]) * t;
    out[2 * i + 1] = stereo[2 * a + 1] + (stereo[2 * b + 1] - stereo[2 * a + 1]) * t;
  }
  return out;
}

SoundDecode decode_wav(std::span<const std::uint8_t> bytes) {
  // Only the tags are checked; the RIFF size word is ignored and the chunk walk is bounded by the
  // real byte count.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return refuse("not a RIFF WAVE file");
  WaveFormat f;
  bool have_format = false;
  std::span<const std::uint8_t> data;
  bool have_data = false;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::uint8_t* chunk = bytes.data() + at;
    const std::size_t length = le32(chunk + 4);
    const std::size_t body = at + 8;
    // Written as a subtraction so a huge length cannot overflow body + length; the loop condition
    // keeps body within size.
    const bool inside = length <= bytes.size() - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (!inside || length < 16) return refuse("its format chunk is cut short");
      f.tag = le16(chunk + 8);
      f.channels = le16(chunk + 10);
      // The rate is capped at 1,000,000 so the int cast and the later arithmetic stay bounded.
      f.rate = static_cast<int>(std::min<std::uint32_t>(le32(chunk + 12), 1'000'000));
      f.block = le16(chunk + 20);
      f.bits = le16(chunk + 22);
      if (f.tag == kFormatExtensible && length >= 40) f.tag = le16(chunk + 32);  // the sub-format's first word
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!inside) return refuse("the file ends inside its sound data (truncated)");
      data = bytes.subspan(body, length);
      have_data = true;
      // The walk stops at the first data chunk, so a format chunk placed after it is never seen
      // and the file is refused.
      break;
    }
    // A chunk of another kind whose length runs past the end ends the walk rather than the decode.
    if (!inside) break;
    // An odd length of 3 puts the next chunk at body + 4.
    at = body + length + (length & 1);  // chunks are padded to even sizes
  }
  if (!have_format) return refuse("it has no format chunk");
  if (!have_data) return refuse("it has no sound data");
  const bool pcm_ok = f.tag == kFormatPcm && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
  const bool float_ok = f.tag == kFormatFloat && f.bits == 32;
  if (!pcm_ok && !float_ok) return refuse("its samples are compressed or of an unsupported size (PCM 8/16/24/32 bits or 32-bit float only)");
  if (f.channels < 1 || f.rate < 1000) return refuse("its channel count or sample rate is invalid");
  const int bytes_per_sample = f.bits / 8;
  // For example, 16-bit stereo with a block of 0 becomes 4, so frames never overlap.
  if (f.block < f.channels * bytes_per_sample) f.block = f.channels * bytes_per_sample;
  // A partial frame at the end of the data is dropped.
  const std::size_t frames = data.size() / static_cast<std::size_t>(f.block);
  if (frames == 0) return refuse("it holds no samples");

  // The size after conversion is known before anything is allocated: a small file at a low rate
  // would otherwise grow hundreds of times over.
  const std::uint64_t converted = converted_frames(frames, f.rate);
  if (converted > kMaxSoundFrames) return refuse(kTooLong);

  // Converted straight from the file's samples, so no copy at the file's own rate is made.
  auto frame_at = [&](std::size_t i, float& left, float& right) {
    const std::uint8_t* frame = data.data() + i * static_cast<std::size_t>(f.block);
    left = sample_at(frame, f);
    right = f.channels > 1 ? sample_at(frame + bytes_per_sample, f) : left;
  };
  std::vector<float> stereo(static_cast<std::size_t>(converted) * 2);
  if (f.rate == kMixRate) {
    // At kMixRate, converted equals frames, so this fills the vector exactly.
    for (std::size_t i = 0; i < frames; ++i) frame_at(i, stereo[2 * i], stereo[2 * i + 1]);
  } else {
    const double step = static_cast<double>(f.rate) / kMixRate;
    for (std::size_t i = 0; i < converted; ++i) {
      const double at = static_cast<double>(i) * step;
      const std::size_t a = std::min(static_cast<std::size_t>(at), frames - 1);
      const std::size_t b = std::min(a + 1, frames - 1);
      const float t = static_cast<float>(at - static_cast<double>(a));
      float al, ar, bl, br;
      frame_at(a, al, ar);
      frame_at(b, bl, br);
      stereo[2 * i] = al + (bl - al) * t;
      stereo[2 * i + 1] = ar + (br - ar) * t;
    }
  }
  auto sound = std::make_shared<SoundData>();
  sound->type = SoundData::Type::sampled;
  sound->sampled.samples = std::move(stereo);
  // The byte length of the whole file, not of its sample data.
  sound->file_length = bytes.size();
  return SoundDecode{std::move(sound), {}};
}

SoundFileKind sound_file_kind(std::string_view name, bool anywhere) {
  auto has = [&](std::string_view ext) {
    if (anywhere) {
      for (std::size_t i = 0; i + ext.size() <= name.size(); ++i)
        if (core::equal_no_case(name.substr(i, ext.size()), ext)) return true;
      return false;
    }
    // Without `anywhere`, the extension runs from the first point, so "A.B.WAV" gives ".B.WAV" and
    // matches nothing.
    const std::size_t point = name.find('.');
    return point != std::string_view::npos && core::equal_no_case(name.substr(point), ext);
  };
  // WAV is tested before MID, so in `anywhere` mode a name holding both counts as sampled.
  if (has(".WAV") || has(".WEX")) return SoundFileKind::sampled;
  if (has(".MID")) return SoundFileKind::midi;
  return SoundFileKind::unknown;
}

}  // namespace orbek::resources
