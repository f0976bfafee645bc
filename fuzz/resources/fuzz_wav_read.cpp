// Any bytes as a WAV (or WEX) sound: decoded to stereo samples within -1..1, or refused with a reason.
#include <cmath>
#include <cstdlib>

#include "resources/sounds.h"

using namespace orbek::resources;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SoundDecode d = decode_wav({data, size});
  if (!d.sound) {
    if (d.error.empty()) std::abort();
    return 0;
  }
  const std::vector<float>& s = d.sound->sampled.samples;
  if (s.empty() || s.size() % 2 != 0) std::abort();
  for (float v : s)
    if (!(v >= -1.0f && v <= 1.0f)) std::abort();
  return 0;
}
