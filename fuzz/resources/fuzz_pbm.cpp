// Any bytes as a Deluxe Paint PBM (.LBM, .BBM) picture.
#include "fuzz_pictures.h"

using namespace orbek::resources;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SharedPalette palette;
  fuzzing::check_picture(decode_pbm({data, size}, palette));
  return 0;
}
