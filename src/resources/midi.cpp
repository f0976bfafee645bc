#include "resources/midi.h"

#include <cstring>
#include <limits>

namespace orbek::resources {

namespace {

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// One MTrk chunk as it is walked: its bytes, its place, the absolute tick of its next event.
struct Track {
  const std::uint8_t* at = nullptr;
  const std::uint8_t* end = nullptr;
  std::uint64_t next_tick = 0;
  std::uint8_t running = 0;  // running status
  bool ended = false;

  bool byte(std::uint8_t& b) {
    if (at >= end) return false;
    b = *at++;
    return true;
  }
  // A variable-length quantity of at most four bytes (28 bits).
  bool number(std::uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t b;
      if (!byte(b)) return false;
      v = v << 7 | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  bool skip(std::uint32_t n) {
    if (n > static_cast<std::size_t>(end - at)) return false;
    at += n;
    return true;
  }
  // Reads the delta time before the next event; a track whose bytes run out has ended.
  void read_delta() {
    std::uint32_t delta;
    if (!number(delta)) {
      ended = true;
      return;
    }
    next_tick += delta;
  }
};

// The walk's clock: samples per tick, following the tempo events.
struct SampleClock {
  double samples_per_tick = 0;
  double time = 0;
  std::uint64_t last_tick = 0;
  int division = 1;
  int rate = 0;

  void set_tempo(std::uint32_t microseconds_per_quarter) {
    samples_per_tick = static_cast<double>(microseconds_per_quarter) / division * rate / 1'000'000.0;
  }
  std::int64_t at(std::uint64_t tick) {
    time += static_cast<double>(tick - last_tick) * samples_per_tick;
    last_tick = tick;
    // A file of absurd delta times cannot overflow the sample count.
    constexpr double kLimit = static_cast<double>(std::numeric_limits<std::int64_t>::max() / 4);
    if (time > kLimit) time = kLimit;
    return static_cast<std::int64_t>(time);
  }
};

// Reads every event of `t` at its current tick. Returns false when the track has ended.
void read_events_at_tick(Track& t, SampleClock& clock, MidiEventList& out) {
  const std::uint64_t tick = t.next_tick;
  while (!t.ended && t.next_tick == tick) {
    std::uint8_t status;
    if (!t.byte(status)) {
      t.ended = true;
      return;
    }
    std::uint8_t first = 0;
    bool have_first = false;
    if (status < 0x80) {
      // Running status: the byte is the first data byte of a repeated channel message.
      if (t.running == 0) {
        t.ended = true;
        return;
      }
      first = status;
      have_first = true;
      status = t.running;
    }
    if (status == 0xFF) {
      std::uint8_t type;
      std::uint32_t length;
      if (!t.byte(type) || !t.number(length) || length > static_cast<std::size_t>(t.end - t.at)) {
        t.ended = true;
        return;
      }
      if (type == 0x2F) {
        t.ended = true;
        return;
      }
      if (type == 0x51 && length >= 3) {
        const std::uint32_t tempo = std::uint32_t{t.at[0]} << 16 | std::uint32_t{t.at[1]} << 8 | t.at[2];
        (void)clock.at(tick);  // the time up to the change runs at the old tempo
        if (tempo != 0) clock.set_tempo(tempo);
      }
      t.at += length;
    } else if (status == 0xF0 || status == 0xF7) {
      std::uint32_t length;
      if (!t.number(length) || !t.skip(length)) {
        t.ended = true;
        return;
      }
    } else if (status >= 0xF0) {
      t.ended = true;  // no other system message belongs in a file
      return;
    } else {
      t.running = status;
      const bool one_byte = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0;
      std::uint8_t d1 = first, d2 = 0;
      if (!have_first && !t.byte(d1)) {
        t.ended = true;
        return;
      }
      if (!one_byte && !t.byte(d2)) {
        t.ended = true;
        return;
      }
      out.events.push_back(MidiEvent{clock.at(tick), status, static_cast<std::uint8_t>(d1 & 0x7F),
                                     static_cast<std::uint8_t>(d2 & 0x7F)});
    }
    t.read_delta();
  }
}

}  // namespace

MidiRead read_midi(std::span<const std::uint8_t> bytes, int rate) {
  MidiRead r;
  if (bytes.size() < 14 || std::memcmp(bytes.data(), "MThd", 4) != 0) {
    r.error = bytes.size() < 14 ? MidiError::truncated : MidiError::bad_chunk;
    return r;
  }
  const int format = be16(bytes.data() + 8);
  const int track_count = be16(bytes.data() + 10);
  const int division = be16(bytes.data() + 12);
  if (division == 0 || format == 2 || format > 2) {
    r.error = MidiError::unsupported_format;
    return r;
  }
  if (track_count == 0) {
    r.error = MidiError::no_tracks;
    return r;
  }
  std::size_t at = 8 + static_cast<std::size_t>(be32(bytes.data() + 4));
  std::vector<Track> tracks;
  tracks.reserve(static_cast<std::size_t>(track_count));
  for (int i = 0; i < track_count; ++i) {
    if (at > bytes.size() || bytes.size() - at < 8) {
      r.error = MidiError::truncated;
      return r;
    }
    const std::uint8_t* chunk = bytes.data() + at;
    if (std::memcmp(chunk, "MTrk", 4) != 0) {
      r.error = MidiError::bad_chunk;
      return r;
    }
    const std::size_t length = be32(chunk + 4);
    if (length > bytes.size() - at - 8) {
      r.error = MidiError::truncated;
      return r;
    }
    Track t;
    t.at = chunk + 8;
    t.end = t.at + length;
    t.read_delta();
    tracks.push_back(t);
    at += 8 + length;
  }

  MidiEventList& list = r.list;
  list.division = division;
  list.rate = rate;
  list.events.reserve(256);
  SampleClock clock;
  clock.division = division;
  clock.rate = rate;
  clock.set_tempo(500000);  // 120 beats per minute until a tempo event says otherwise
  for (;;) {
    std::uint64_t soonest = std::numeric_limits<std::uint64_t>::max();
    for (const Track& t : tracks)
      if (!t.ended && t.next_tick < soonest) soonest = t.next_tick;
    if (soonest == std::numeric_limits<std::uint64_t>::max()) break;
    for (Track& t : tracks)
      if (!t.ended && t.next_tick == soonest) read_events_at_tick(t, clock, list);
  }
  if (list.events.empty()) {
    r.error = MidiError::no_events;
    return r;
  }
  list.end_time = list.events.back().time + 2 * static_cast<std::int64_t>(rate);
  return r;
}

const char* describe(MidiError error) {
  switch (error) {
    case MidiError::none: return "no error";
    case MidiError::unsupported_format: return "an unsupported MIDI format (only formats 0 and 1 with a tick division are played)";
    case MidiError::no_tracks: return "the MIDI file has no tracks";
    case MidiError::bad_chunk: return "not a Standard MIDI File (a chunk is neither MThd nor MTrk)";
    case MidiError::truncated: return "the MIDI file is truncated";
    case MidiError::no_events: return "the MIDI file holds no notes or other channel messages";
  }
  return "a damaged MIDI file";
}

}  // namespace orbek::resources
