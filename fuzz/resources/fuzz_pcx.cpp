// Any bytes as a PCX (and .WEX) picture.
#include "fuzz_pictures.h"

using namespace orbek::resources;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SharedPalette palette;
  fuzzing::check_picture(decode_pcx({data, size}, palette));
  return 0;
}
