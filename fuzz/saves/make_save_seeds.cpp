// Writes the save reader's seed files: a game image, an info image and a packed game save of the fuzz
// target's small game.
#include <cstdio>
#include <string>

#include "fuzz_game.h"

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  orbek::fuzzing::FuzzGame game;
  const auto put = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  const auto image = orbek::saves::write_game_image(game.ctx);
  put("game_image", image);
  put("info_image", orbek::saves::write_info_image(game.ctx));
  put("game_file", orbek::saves::pack_save_file(image));
  return 0;
}
