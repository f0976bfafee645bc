// Standard MIDI Files turned into the timed event list that the synthesizer plays: every channel
// message of all tracks in time order, with its time in output samples.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orbek::resources {

struct MidiEvent {
  std::int64_t time = 0;  // in output samples from the start
  std::uint8_t status = 0;
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;  // 0 for the one-byte messages (program change, channel pressure)
};

struct MidiEventList {
  int division = 0;  // ticks per quarter note
  int rate = 0;      // output samples per second
  std::int64_t end_time = 0;  // the last event's time plus two seconds, for the final notes' release
  std::vector<MidiEvent> events;
};

// The reader's own codes, as the family numbers them; `no_events` is a file without a single channel
// message, which plays nothing and so is refused too.
enum class MidiError : int {
  none = 0,
  unsupported_format = 99,
  no_tracks = 100,
  bad_chunk = 101,
  truncated = 104,
  no_events = 105,
};

struct MidiRead {
  MidiEventList list;
  MidiError error = MidiError::none;
  bool ok() const { return error == MidiError::none; }
};

// Reads a format 0 or 1 file at `rate` output samples per second. Tracks are walked together; a tempo
// event changes the samples per tick from its event on (120 beats per minute until the first).
MidiRead read_midi(std::span<const std::uint8_t> bytes, int rate);

// A sentence for the user naming what is wrong with the file.
const char* describe(MidiError error);

}  // namespace orbek::resources
