// Any bytes as a TX picture.
#include "fuzz_pictures.h"

using namespace orbek::resources;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::check_picture(decode_tx({data, size}));
  return 0;
}
