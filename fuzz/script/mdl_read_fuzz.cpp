// The MDL reader on any bytes.
#include <cstddef>
#include <cstdint>

#include "script/mdl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orbek::script::MdlModel model;
  (void)orbek::script::read_mdl(std::span<const std::uint8_t>(data, size), model);
  return 0;
}
