// Any bytes as a Standard MIDI File: the event list must come out in time order, within its end time,
// with data bytes of seven bits, or the file must be refused with one of the reader's codes.
#include <cstdlib>

#include "resources/midi.h"

using namespace orbek::resources;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const MidiRead r = read_midi({data, size}, 44100);
  if (!r.ok()) {
    if (!r.list.events.empty() && r.error != MidiError::no_events) std::abort();
    return 0;
  }
  if (r.list.events.empty()) std::abort();
  std::int64_t last = 0;
  for (const MidiEvent& e : r.list.events) {
    if (e.time < last || e.status < 0x80 || e.status >= 0xF0 || e.data1 > 0x7F || e.data2 > 0x7F) std::abort();
    last = e.time;
  }
  if (r.list.end_time != last + 2 * 44100) std::abort();
  return 0;
}
