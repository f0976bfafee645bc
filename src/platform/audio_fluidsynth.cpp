// FluidSynth as a bare synthesizer: no audio driver, rendered into the mixer's blocks. Configured as
// the family's SoundFont player was: stereo at 44.1 kHz, -6 dB, 64 voices, no reverb or chorus.
//
// A SoundFont's samples are read only for the presets that are selected on a channel, so a large
// SoundFont costs at start-up only its preset tables. The presets a song selects are selected, when the
// song is loaded, on channels above the sixteen that MIDI addresses, and stay selected there: their
// samples are in memory before the song's first note, and a song that starts again reads nothing.
#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <utility>

#include "platform/audio_backends.h"
#include "resources/sounds.h"

namespace orbek::platform {

namespace {

constexpr int kMidiChannels = 16;
constexpr int kDrumChannel = 9;
constexpr int kDrumBank = 128;
// Channels 16 and above hold the presets that loaded songs use; FluidSynth allows 256 in all.
constexpr int kAllChannels = 256;

// A preset as a channel selects it: drum channel or not, bank, program.
struct PresetChoice {
  bool drum = false;
  int bank = 0;
  int program = 0;
  auto operator<=>(const PresetChoice&) const = default;
};

class FluidSynth final : public Synth {
 public:
  FluidSynth(fluid_settings_t* settings, fluid_synth_t* synth) : settings_(settings), synth_(synth) {
    // What every channel selects after a reset is held from the start.
    hold({false, 0, 0});
    hold({true, kDrumBank, 0});
  }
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
  void reset() override {
    // The sixteen MIDI channels only: a system reset would also let go of the held presets.
    fluid_synth_all_sounds_off(synth_, -1);
    for (int channel = 0; channel < kMidiChannels; ++channel) {
      fluid_synth_cc(synth_, channel, 121, 0);  // reset all controllers
      fluid_synth_cc(synth_, channel, 7, 100);  // volume
      fluid_synth_cc(synth_, channel, 10, 64);  // pan
      fluid_synth_pitch_wheel_sens(synth_, channel, 2);
      fluid_synth_pitch_bend(synth_, channel, 8192);
      fluid_synth_bank_select(synth_, channel, channel == kDrumChannel ? kDrumBank : 0);
      fluid_synth_program_change(synth_, channel, 0);
    }
  }
  void render(float* stereo, int frames) override {
    fluid_synth_write_float(synth_, frames, stereo, 0, 2, stereo, 1, 2);
  }
  void prepare_song(const resources::MidiEventList& song) override {
    // Each channel's bank follows its bank selects, in the order the song plays them.
    std::array<int, kMidiChannels> bank{};
    for (const resources::MidiEvent& e : song.events) {
      const int channel = e.status & 0x0F;
      if ((e.status & 0xF0) == 0xB0 && e.data1 == 0) bank[static_cast<std::size_t>(channel)] = e.data2;
      if ((e.status & 0xF0) != 0xC0) continue;
      const bool drum = channel == kDrumChannel;
      hold({drum, drum ? kDrumBank : bank[static_cast<std::size_t>(channel)], e.data1});
    }
  }

 private:
  // Selects the preset on a channel of its own (as a MIDI channel of its kind would find it), which
  // reads its samples now and keeps them.
  void hold(const PresetChoice& choice) {
    if (held_.count(choice) || next_channel_ >= kAllChannels) return;
    const int channel = next_channel_++;
    fluid_synth_set_channel_type(synth_, channel, choice.drum ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
    fluid_synth_bank_select(synth_, channel, choice.bank);
    fluid_synth_program_change(synth_, channel, choice.program);
    held_.insert(choice);
  }

  fluid_settings_t* settings_;
  fluid_synth_t* synth_;
  std::set<PresetChoice> held_;
  int next_channel_ = kMidiChannels;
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
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(settings, "synth.midi-channels", kAllChannels);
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
