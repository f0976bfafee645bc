// The files of SOUND and MUSIC statements, loaded when they are declared so that a sound that cannot
// play is named at start-up, with its line, instead of staying silent in the game.
#include "core/console.h"
#include "script/handlers.h"

namespace orbek::script {

Result load_sound_file(ScriptReader& s, Sound& sound) {
  sound.audio.reset();
  if (!s.setup.sounds || !s.setup.sounds->active()) return Result::done;
  const std::optional<std::vector<std::uint8_t>> bytes = s.setup.read_file(sound.file);
  resources::SoundDecode decoded =
      bytes ? s.setup.sounds->load(sound.file, *bytes) : resources::SoundDecode{nullptr, "the file is missing or empty"};
  if (!decoded.sound) {
    core::console_print("\norbek: sound file %s cannot be played: %s", sound.file.c_str(), decoded.error.c_str());
    s.log.report();
    return Result::failed;
  }
  sound.length = decoded.sound->file_length;
  sound.audio = std::move(decoded.sound);
  return Result::done;
}

}  // namespace orbek::script
