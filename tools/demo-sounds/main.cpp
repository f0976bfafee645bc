// orbek-demo-sounds: writes the demo game's sounds, all synthesised here: three effects as WAV files
// (a footstep, a door, a pickup), a lamp's hum that loops, a short MIDI tune, and the CD track's music
// as a WAV file that the build encodes to Ogg Vorbis.
//
//   orbek-demo-sounds OUTPUT_FOLDER
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "resources/file_io.h"

namespace {

constexpr int kRate = 22050;  // the family's effects were 22 kHz; the runtime converts them
constexpr double kPi = 3.14159265358979323846;

using Bytes = std::vector<std::uint8_t>;

void put_le(Bytes& b, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_be(Bytes& b, std::uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_text(Bytes& b, const char* s) {
  while (*s) b.push_back(static_cast<std::uint8_t>(*s++));
}

bool write_file(const std::string& path, const Bytes& bytes) {
  const orbek::resources::WriteResult written = orbek::resources::replace_file(path, bytes);
  if (!written.written()) std::fprintf(stderr, "orbek-demo-sounds: %s %s\n", path.c_str(), written.message().c_str());
  return written.written();
}

// 16-bit PCM of `channels` interleaved channels.
Bytes wav(const std::vector<double>& samples, int channels, int rate) {
  Bytes b;
  const auto data = static_cast<std::uint32_t>(samples.size() * 2);
  put_text(b, "RIFF");
  put_le(b, 36 + data, 4);
  put_text(b, "WAVEfmt ");
  put_le(b, 16, 4);
  put_le(b, 1, 2);
  put_le(b, static_cast<std::uint32_t>(channels), 2);
  put_le(b, static_cast<std::uint32_t>(rate), 4);
  put_le(b, static_cast<std::uint32_t>(rate * channels * 2), 4);
  put_le(b, static_cast<std::uint32_t>(channels * 2), 2);
  put_le(b, 16, 2);
  put_text(b, "data");
  put_le(b, data, 4);
  for (double s : samples) {
    const double c = s > 1 ? 1 : s < -1 ? -1 : s;
    put_le(b, static_cast<std::uint32_t>(static_cast<std::int16_t>(std::lround(c * 32767))), 2);
  }
  return b;
}

// A small repeatable noise source, so the files are the same on every build.
struct Noise {
  std::uint32_t state = 0x12345678;
  double next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  }
};

// A footstep: a short burst of low-passed noise with a soft thump under it.
std::vector<double> footstep() {
  const int n = kRate / 6;
  std::vector<double> s(n);
  Noise noise;
  double low = 0;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    low += (noise.next() - low) * 0.15;
    const double env = std::exp(-t * 40);
    s[i] = 0.7 * env * (low * 1.5 + 0.6 * std::sin(2 * kPi * 70 * t));
  }
  return s;
}

// A door: a creak that falls in pitch, then the thud of it closing.
std::vector<double> door() {
  const int n = kRate * 6 / 5;
  std::vector<double> s(n);
  Noise noise;
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double v = 0;
    if (t < 0.8) {
      const double f = 420 - 250 * t + 30 * std::sin(2 * kPi * 7 * t);
      phase += 2 * kPi * f / kRate;
      const double rasp = std::sin(phase) > 0.6 ? 1.0 : -0.3;  // a rough, bowed tone
      v += 0.25 * rasp * std::sin(kPi * t / 0.8);
    }
    if (t >= 0.85) {
      const double u = t - 0.85;
      v += 0.9 * std::exp(-u * 18) * (std::sin(2 * kPi * 55 * u) + 0.3 * noise.next());
    }
    s[i] = v;
  }
  return s;
}

// A pickup: three quick rising notes.
std::vector<double> pickup() {
  const int n = kRate * 2 / 5;
  std::vector<double> s(n);
  const double notes[] = {880.0, 1108.7, 1318.5};
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const int k = t < 0.08 ? 0 : t < 0.16 ? 1 : 2;
    const double start = 0.08 * k;
    const double u = t - start;
    s[i] = 0.5 * std::exp(-u * (k == 2 ? 9 : 25)) * std::sin(2 * kPi * notes[k] * t);
  }
  return s;
}

// A lamp's hum, played in a loop: a mains buzz of 100 Hz with its odd harmonics and a slow beat. Every
// part repeats a whole number of times in the second, so the loop has no seam.
std::vector<double> hum() {
  const int n = kRate;
  std::vector<double> s(n);
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double buzz = std::sin(2 * kPi * 100 * t) + 0.4 * std::sin(2 * kPi * 300 * t) +
                        0.2 * std::sin(2 * kPi * 500 * t) + 0.08 * std::sin(2 * kPi * 700 * t);
    s[i] = 0.25 * buzz * (0.85 + 0.15 * std::sin(2 * kPi * 2 * t));
  }
  return s;
}

// The CD track: eight seconds of slow stereo chords at 44.1 kHz.
std::vector<double> cd_track() {
  constexpr int rate = 44100;
  const int n = rate * 8;
  std::vector<double> s(2 * static_cast<std::size_t>(n));
  const double chords[4][3] = {{220.0, 277.2, 329.6}, {196.0, 246.9, 293.7}, {174.6, 220.0, 261.6}, {196.0, 246.9, 293.7}};
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    const int c = static_cast<int>(t / 2) % 4;
    const double u = std::fmod(t, 2.0);
    const double env = std::min(1.0, u * 8) * std::exp(-u * 0.8);
    double l = 0, r = 0;
    for (int k = 0; k < 3; ++k) {
      const double v = std::sin(2 * kPi * chords[c][k] * t) * env * 0.2;
      l += v * (1.0 - 0.3 * k);
      r += v * (0.4 + 0.3 * k);
    }
    s[2 * static_cast<std::size_t>(i)] = l;
    s[2 * static_cast<std::size_t>(i) + 1] = r;
  }
  return s;
}

// The tune: a format 1 file at 96 ticks per quarter, 100 beats per minute; a melody on a flute, a bass
// on a string bass, and a drum pattern on channel 10. Four bars.
void put_vlq(Bytes& b, std::uint32_t v) {
  std::uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v);
  while (n > 1) b.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
  b.push_back(groups[0]);
}

struct Note {
  int start, length, key, velocity;
};

Bytes track(int channel, int program, const std::vector<Note>& notes, bool tempo) {
  struct Event {
    int tick;
    int order;  // note offs before note ons at the same tick
    std::uint8_t status, d1, d2;
  };
  std::vector<Event> events;
  for (const Note& n : notes) {
    events.push_back({n.start, 1, static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(n.key),
                      static_cast<std::uint8_t>(n.velocity)});
    events.push_back({n.start + n.length, 0, static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(n.key), 0});
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
  Bytes e;
  if (tempo) {
    const std::uint32_t us = 600000;  // 100 beats per minute
    e.insert(e.end(), {0x00, 0xFF, 0x51, 0x03, static_cast<std::uint8_t>(us >> 16), static_cast<std::uint8_t>(us >> 8),
                       static_cast<std::uint8_t>(us)});
  }
  if (program >= 0) e.insert(e.end(), {0x00, static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(program)});
  int last = 0;
  for (const Event& ev : events) {
    put_vlq(e, static_cast<std::uint32_t>(ev.tick - last));
    last = ev.tick;
    e.insert(e.end(), {ev.status, ev.d1, ev.d2});
  }
  e.insert(e.end(), {0x00, 0xFF, 0x2F, 0x00});
  Bytes chunk;
  put_text(chunk, "MTrk");
  put_be(chunk, static_cast<std::uint32_t>(e.size()), 4);
  chunk.insert(chunk.end(), e.begin(), e.end());
  return chunk;
}

Bytes tune() {
  constexpr int q = 96;  // a quarter note
  std::vector<Note> melody;
  const int keys[] = {69, 72, 76, 74, 72, 71, 72, 69, 67, 69, 71, 72, 74, 72, 71, 69};
  for (int i = 0; i < 16; ++i) melody.push_back({i * q, i % 4 == 3 ? q : q - 12, keys[i], 90});
  std::vector<Note> bass;
  const int roots[] = {45, 43, 41, 40};
  for (int bar = 0; bar < 4; ++bar)
    for (int beat = 0; beat < 4; beat += 2) bass.push_back({(bar * 4 + beat) * q, 2 * q - 10, roots[bar], 80});
  std::vector<Note> drums;
  for (int beat = 0; beat < 16; ++beat) {
    drums.push_back({beat * q, q / 4, beat % 2 ? 38 : 36, 90});  // kick and snare
    drums.push_back({beat * q + q / 2, q / 4, 42, 60});           // closed hi-hat
  }
  Bytes b;
  put_text(b, "MThd");
  put_be(b, 6, 4);
  put_be(b, 1, 2);
  put_be(b, 3, 2);
  put_be(b, q, 2);
  for (const Bytes& t : {track(0, 73, melody, true), track(1, 32, bass, false), track(9, -1, drums, false)})
    b.insert(b.end(), t.begin(), t.end());
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orbek-demo-sounds OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string out = std::string(argv[1]) + "/";
  bool ok = write_file(out + "STEP.WAV", wav(footstep(), 1, kRate));
  ok = write_file(out + "DOOR.WAV", wav(door(), 1, kRate)) && ok;
  ok = write_file(out + "PICKUP.WAV", wav(pickup(), 1, kRate)) && ok;
  ok = write_file(out + "HUM.WAV", wav(hum(), 1, kRate)) && ok;
  ok = write_file(out + "TUNE.MID", tune()) && ok;
  ok = write_file(out + "track2.wav", wav(cd_track(), 2, 44100)) && ok;
  return ok ? 0 : 1;
}
