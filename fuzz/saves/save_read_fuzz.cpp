// Any bytes as a saved game: unpacked as a save file and, whether or not that works, read as a bare
// image, as a game save, an info save and a map-change snapshot, into a small running game. A read that is accepted
// is written again and must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz_game.h"

using namespace orbek;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzGame game;
  const std::span<const std::uint8_t> bytes(data, size);
  std::vector<std::uint8_t> image;
  if (saves::unpack_save_file(bytes, image) == saves::SaveCode::saved) {
    (void)saves::read_game_image(game.ctx, image);
    (void)saves::read_info_image(game.ctx, image);
  }
  if (saves::read_game_image(game.ctx, bytes).code == saves::SaveCode::loaded) {
    const auto again = saves::write_game_image(game.ctx);
    if (saves::read_game_image(game.ctx, again).code != saves::SaveCode::loaded) std::abort();
  }
  (void)saves::read_info_image(game.ctx, bytes);
  // The layout check that a save of another level passes before that level is read, and the
  // map-change snapshot's reader.
  (void)saves::check_game_layout(bytes);
  (void)saves::read_map_snapshot(game.ctx, bytes);
  return 0;
}
