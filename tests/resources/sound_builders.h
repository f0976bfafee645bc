// Small WAV and MIDI files built in memory for the sound readers' tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace orbek::testing {

using Bytes = std::vector<std::uint8_t>;

// Writes the low n bytes of v, least significant first, and drops any higher bytes; 70000
// (0x11170) with n = 2 gives 0x70, 0x11.
inline void put_le(Bytes& b, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// The same bytes most significant first, the order the MIDI header and chunk lengths use.
inline void put_be(Bytes& b, std::uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put_text(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }

// A RIFF WAVE file with the given format and sample bytes.
inline Bytes wav_file(int channels, int rate, int bits, const Bytes& samples, int format_tag = 1) {
  Bytes b;
  put_text(b, "RIFF");
  // The RIFF size counts what follows it: "WAVE" (4), the fmt chunk with its header (24) and the
  // data chunk header (8) make 36, plus the samples.
  put_le(b, static_cast<std::uint32_t>(36 + samples.size()), 4);
  put_text(b, "WAVEfmt ");
  put_le(b, 16, 4);
  put_le(b, static_cast<std::uint32_t>(format_tag), 2);
  put_le(b, static_cast<std::uint32_t>(channels), 2);
  put_le(b, static_cast<std::uint32_t>(rate), 4);
  // Byte rate is rate × block align, so 44100 Hz mono 16-bit gives 88200.
  put_le(b, static_cast<std::uint32_t>(rate * channels * bits / 8), 4);
  put_le(b, static_cast<std::uint32_t>(channels * bits / 8), 2);
  put_le(b, static_cast<std::uint32_t>(bits), 2);
  put_text(b, "data");
  put_le(b, static_cast<std::uint32_t>(samples.size()), 4);
  b.insert(b.end(), samples.begin(), samples.end());
  return b;
}

inline Bytes pcm16(std::initializer_list<int> values) {
  Bytes b;
  // The cast to uint16_t keeps the two's-complement bits, so -32768 is written as 0x00, 0x80.
  for (int v : values) put_le(b, static_cast<std::uint32_t>(static_cast<std::uint16_t>(v)), 2);
  return b;
}

// A variable-length quantity.
inline void put_vlq(Bytes& b, std::uint32_t v) {
  // Five groups of seven bits cover 35 bits, enough for any 32-bit value.
  std::uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v);
  while (n > 1) b.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
  b.push_back(groups[0]);
}

// An MTrk chunk around the event bytes (delta times included by the caller).
inline Bytes midi_track(const Bytes& events) {
  Bytes b;
  put_text(b, "MTrk");
  put_be(b, static_cast<std::uint32_t>(events.size()), 4);
  b.insert(b.end(), events.begin(), events.end());
  return b;
}

inline Bytes midi_file(int format, int division, std::initializer_list<Bytes> tracks) {
  Bytes b;
  put_text(b, "MThd");
  put_be(b, 6, 4);
  put_be(b, static_cast<std::uint32_t>(format), 2);
  // The track count comes from the list's size, so it always matches the chunks appended below.
  put_be(b, static_cast<std::uint32_t>(tracks.size()), 2);
  put_be(b, static_cast<std::uint32_t>(division), 2);
  for (const Bytes& t : tracks) {
    const Bytes chunk = midi_track(t);
    b.insert(b.end(), chunk.begin(), chunk.end());
  }
  return b;
}

}  // namespace orbek::testing
