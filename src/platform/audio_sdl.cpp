// The sound device: SDL2_mixer on the default playback device. The engine's own mixer feeds it
// through the music hook, so the device plays exactly what --audio-out writes.
#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/audio.h"
#include "platform/audio_backends.h"

namespace orbek::platform {

namespace {

void feed(void* audio, Uint8* stream, int bytes) {
  static_cast<Audio*>(audio)->render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

class SdlMixerDevice final : public Output {
 public:
  ~SdlMixerDevice() override {
    Mix_HookMusic(nullptr, nullptr);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
};

}  // namespace

std::unique_ptr<Output> open_sdl_mixer(Audio& audio, std::string& name) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  // Float stereo at the mix rate, converted by SDL when the device wants another format.
  if (Mix_OpenAudioDevice(resources::kMixRate, AUDIO_F32SYS, 2, kMixBlock, nullptr, 0) != 0) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  name = "SDL2_mixer (";
  name += driver && *driver ? driver : "?";
  name += ")";
  auto device = std::make_unique<SdlMixerDevice>();
  Mix_HookMusic(feed, &audio);
  return device;
}

}  // namespace orbek::platform
