// FluidSynth as a bare synthesizer: no audio driver, rendered into the mixer's blocks. Configured as
// the family's SoundFont player was: stereo at 44.1 kHz, -6 dB, 64 voices, no reverb or chorus.
#include <fluidsynth.h>

#include <filesystem>

#include "platform/audio_backends.h"
#include "resources/sounds.h"

namespace orbek::platform {

namespace {

class FluidSynth final : public Synth {
 public:
  FluidSynth(fluid_settings_t* settings, fluid_synth_t* synth) : settings_(settings), synth_(synth) {}
  ~FluidSynth() override {
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
  }
  void note_on(int channel, int key, int velocity) override { fluid_synth_noteon(synth_, channel, key, velocity); }
  void note_off(int channel, int key) override { fluid_synth_noteoff(synth_, channel, key); }
  void control_change(int channel, int control, int value) override { fluid_synth_cc(synth_, channel, control, value); }
  void program_change(int channel, int program) override { fluid_synth_program_change(synth_, channel, program); }
  void pitch_bend(int channel, int value) override { fluid_synth_pitch_bend(synth_, channel, value); }
  void release_all() override { fluid_synth_all_notes_off(synth_, -1); }
  void reset() override { fluid_synth_system_reset(synth_); }
  void render(float* stereo, int frames) override {
    fluid_synth_write_float(synth_, frames, stereo, 0, 2, stereo, 1, 2);
  }

 private:
  fluid_settings_t* settings_;
  fluid_synth_t* synth_;
};

void silence_console() {
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
}

}  // namespace

std::unique_ptr<Synth> load_fluidsynth(const std::vector<std::string>& candidates, std::string& loaded) {
  silence_console();
  for (const std::string& path : candidates) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return nullptr;
    fluid_settings_setnum(settings, "synth.sample-rate", resources::kMixRate);
    fluid_settings_setnum(settings, "synth.gain", 0.5012);  // -6 dB
    fluid_settings_setint(settings, "synth.polyphony", 64);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    // The mixer's lock already keeps the main thread and the audio thread apart.
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (synth && fluid_synth_sfload(synth, path.c_str(), 1) != FLUID_FAILED) {
      loaded = path;
      return std::make_unique<FluidSynth>(settings, synth);
    }
    if (synth) delete_fluid_synth(synth);
    delete_fluid_settings(settings);
  }
  return nullptr;
}

}  // namespace orbek::platform
