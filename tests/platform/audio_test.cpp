/*
 * Tests of the audio layer: which devices a request yields, how balance turns into left and right
 * gains, and when a MIDI player applies events and loops, using a synth that only logs calls. The
 * AudioTest fixture starts a real Audio whose mixer writes into a temporary WAV file instead of a
 * device. Through it the tests cover sound slots, sounds held by an owner, music volume read
 * through bound variables, CD tracks, samples per tick and decoding by file name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/audio.h"
#include "resources/sound_builders.h"

namespace orbek::platform {
namespace {

using resources::SoundData;

TEST(DeviceRequest, OffSwitchesAskForNothingAndMissingDevicesAreDropped) {
  const struct {
    int request;
    bool mixer, midi;
    bool sound, music;
  } cases[] = {
      {32 | 4, true, true, true, true},      // the default
      {64 | 4, true, true, false, true},     // -OS
      {32 | 128, true, true, true, false},   // -OM
      {32 | 4, true, false, true, false},    // no SoundFont: sound only
      {32 | 4, false, false, false, false},  // no mixer at all
  };
  for (const auto& c : cases) {
    // The mixer and midi flags say which devices exist; the cases show a missing device turns its
    // output off even when the request asks for it.
    const DeviceSet d = answer_request(c.request, c.mixer, c.midi);
    EXPECT_EQ(d.sound(), c.sound) << c.request;
    EXPECT_EQ(d.music(), c.music) << c.request;
  }
}

TEST(ChannelGains, BalanceTakesOnlyFromTheFarSide) {
  // Volume 1024 is full gain. In the last case volume 512 gives 0.5 on the near side, and the left
  // balance of 512 halves the far side again to 0.25.
  const ChannelGains centre = channel_gains(1024, 0);
  EXPECT_FLOAT_EQ(centre.left, 1.0f);
  EXPECT_FLOAT_EQ(centre.right, 1.0f);
  const ChannelGains right = channel_gains(1024, 1024);
  EXPECT_FLOAT_EQ(right.left, 0.0f);
  EXPECT_FLOAT_EQ(right.right, 1.0f);
  const ChannelGains half_left = channel_gains(512, -512);
  EXPECT_FLOAT_EQ(half_left.left, 0.5f);
  EXPECT_FLOAT_EQ(half_left.right, 0.25f);
}

// A synthesizer that writes the index of the frame it renders, and notes what it was told when.
class FakeSynth final : public Synth {
 public:
  // Each entry records the frame reached so far, so the tests can check on which sample an event
  // landed. Status bytes are ORed with the channel; -1 marks release_all and -2 marks reset.
  void note_on(int channel, int key, int velocity) override { log.push_back({frame, 0x90 | channel, key}); }
  void note_off(int channel, int key) override { log.push_back({frame, 0x80 | channel, key}); }
  void control_change(int, int, int) override {}
  void program_change(int channel, int program) override { log.push_back({frame, 0xC0 | channel, program}); }
  void pitch_bend(int channel, int value) override { log.push_back({frame, 0xE0 | channel, value}); }
  void release_all() override { log.push_back({frame, -1, 0}); }
  void reset() override { log.push_back({frame, -2, 0}); }
  void render(float* stereo, int frames) override {
    // Advancing frame here is what moves the timestamps that the log calls store.
    for (int i = 0; i < 2 * frames; ++i) stereo[i] = 0.25f;
    frame += frames;
  }
  struct Entry {
    std::int64_t frame;
    int what, value;
  };
  std::vector<Entry> log;
  std::int64_t frame = 0;
};

std::shared_ptr<const SoundData> midi_song(std::vector<resources::MidiEvent> events, std::int64_t end) {
  auto s = std::make_shared<SoundData>();
  s->type = SoundData::Type::midi;
  s->midi.rate = 44100;
  s->midi.division = 96;
  s->midi.events = std::move(events);
  s->midi.end_time = end;
  return s;
}

TEST(MidiPlayer, EventsApplyOnTheirSampleAndASongPlayedOnceEndsAtItsEndTime) {
  FakeSynth synth;
  // The end time is 118200 samples. Rendering in 1000-frame blocks must stop at exactly that
  // total, so the last block comes back short.
  MidiPlayer player(midi_song({{22050, 0x90, 60, 100}, {22050, 0xE0, 0, 64}, {30000, 0x80, 60, 0}}, 30000 + 88200), false);
  std::vector<float> out(2 * 1000);
  std::int64_t total = 0;
  while (!player.finished()) total += player.render(synth, out.data(), 1000);
  EXPECT_EQ(total, 30000 + 88200);
  ASSERT_EQ(synth.log.size(), 3u);  // the reset, the note on, the note off: the centred bend changes nothing
  EXPECT_EQ(synth.log[0].what, -2);
  EXPECT_EQ(synth.log[1].frame, 22050);
  EXPECT_EQ(synth.log[1].what, 0x90);
  EXPECT_EQ(synth.log[2].frame, 30000);
}

TEST(MidiPlayer, ALoopingSongReleasesItsVoicesAndStartsAgain) {
  FakeSynth synth;
  // The song ends at 600 with one note at 100, so 1500 frames give reset 0, note 100, release 600,
  // note 700, release 1200, note 1300.
  MidiPlayer player(midi_song({{100, 0x90, 60, 100}}, 100 + 500), true);
  std::vector<float> out(2 * 1500);
  EXPECT_EQ(player.render(synth, out.data(), 1500), 1500);
  ASSERT_EQ(synth.log.size(), 6u);
  EXPECT_EQ(synth.log[2].what, -1);  // released at the end time
  EXPECT_EQ(synth.log[2].frame, 600);
  EXPECT_EQ(synth.log[3].what, 0x90);  // the note again, 100 samples into the second pass
  EXPECT_EQ(synth.log[3].frame, 700);
  // Second end time: 600 plus the 600-sample song length.
  EXPECT_EQ(synth.log[4].frame, 1200);
  EXPECT_EQ(synth.log[5].frame, 1300);
  EXPECT_FALSE(player.finished());
}

// An Audio that mixes into a scratch WAV file: no device, everything on this thread.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs that happen at the same time from sharing one file.
    path_ = std::filesystem::temp_directory_path() / ("orbek_audio_test_" + std::to_string(::getpid()) + ".wav");
    vars_.bind(var::SOUND_VOL, &sound_vol_);
    vars_.bind(var::MUSIC_VOL, &music_vol_);
  }
  void TearDown() override {
    // Shutdown comes before removal so the mixer has finished with the file.
    audio_.shutdown();
    std::filesystem::remove(path_);
  }
  void start(AudioSetup setup = {}) {
    setup.wav_out = path_.string();
    audio_.start(setup);
    // The fixture's tests need a mixer; without one the test fails here.
    ASSERT_TRUE(audio_.has_mixer());
  }
  static std::shared_ptr<const SoundData> beep(std::size_t frames) {
    auto s = std::make_shared<SoundData>();
    s->sampled.samples.assign(2 * frames, 0.5f);
    return s;
  }
  int play(std::shared_ptr<const SoundData> s, Fixed volume = kFixedOne) {
    return audio_.play_sound(std::move(s), volume, nullptr, 0, 0, sound_vol_);
  }
  // Reads the left gain of a slot; with the balance centred it equals the volume after scaling.
  float gain(int slot) const { return audio_.mixer().channels()[static_cast<std::size_t>(slot)].gains.left; }

  std::filesystem::path path_;
  Audio audio_;
  Fixed sound_vol_ = kFixedOne;
  Fixed music_vol_ = kFixedOne / 2;
  core::VariableSlots vars_;
};

TEST_F(AudioTest, SoundVolumeScalesAndTheVolumeOptionCanRestoreIt) {
  start();
  sound_vol_ = kFixedOne / 2;
  // Half sound volume times full play volume gives 0.5.
  EXPECT_FLOAT_EQ(gain(play(beep(10))), 0.5f);
  audio_.shutdown();
  AudioSetup loud;
  loud.sound_percent = 200;
  start(loud);
  // The sound_percent of 200 doubles the scaled gain: 0.5 x 2 = 1.0.
  EXPECT_FLOAT_EQ(gain(play(beep(10))), 1.0f);
}

TEST_F(AudioTest, AThirtyThirdSoundWaitsForAFinishedOne) {
  start();
  for (int i = 0; i < kChannelCount - 1; ++i) ASSERT_EQ(play(beep(100000)), i);
  ASSERT_EQ(play(beep(10)), kChannelCount - 1);
  EXPECT_EQ(play(beep(10)), -1);
  audio_.tick_elapsed(512);  // the short sound has ended within this tick
  EXPECT_EQ(play(beep(10)), kChannelCount - 1);
}

TEST_F(AudioTest, AnOwnersLoopingSoundIsUpdatedInPlaceAndStoppedAtVolumeZero) {
  start();
  int owner = 0;
  // Passing the same owner pointer again lets play_sound find and reuse this slot rather than take
  // a new one.
  const int slot = audio_.play_sound(beep(10), kFixedOne, &owner, 0, 1, sound_vol_);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(audio_.play_sound(beep(10), kFixedOne / 4, &owner, 0, 1, sound_vol_), slot);
  EXPECT_FLOAT_EQ(gain(slot), 0.25f);
  // Volume zero for an owned sound frees its slot and returns -1.
  EXPECT_EQ(audio_.play_sound(beep(10), 0, &owner, 0, 1, sound_vol_), -1);
  EXPECT_FALSE(audio_.mixer().channels()[static_cast<std::size_t>(slot)].taken);
}

TEST_F(AudioTest, MusicVolumeZeroStopsTheSongAndARiseStartsItAgain) {
  start();
  if (!audio_.music_active()) GTEST_SKIP() << "no SoundFont on this machine";
  int song = 0;
  audio_.play_song(&song, midi_song({{0, 0x90, 60, 100}}, 88200), kFixedOne, 0);
  auto music_slots = [&] {
    int n = 0;
    for (const Channel& c : audio_.mixer().channels()) n += c.taken && c.music;
    return n;
  };
  // music_tick reads MUSIC_VOL through the slot bound to music_vol_ in SetUp, which starts at one
  // half.
  audio_.music_tick(vars_);
  EXPECT_EQ(music_slots(), 1);
  music_vol_ = 0;
  audio_.music_tick(vars_);
  EXPECT_EQ(music_slots(), 0);
  // The song stays current while it is silent, which is what lets a later rise start it again.
  EXPECT_EQ(audio_.current_song(), &song);
  music_vol_ = kFixedOne / 2;
  audio_.music_tick(vars_);
  EXPECT_EQ(music_slots(), 1);
  music_vol_ = 5 * kFixedOne;  // out of range: the variable itself comes back to 1.0
  audio_.music_tick(vars_);
  EXPECT_EQ(music_vol_, kFixedOne);
}

TEST_F(AudioTest, ACdTrackWithoutItsFileLeavesNothingPlaying) {
  AudioSetup setup;
  setup.ogg_cd = true;
  start(setup);
  audio_.cd_play(3);  // no track3.ogg in the test's folder
  EXPECT_EQ(audio_.cd_status(), 0);
}

TEST_F(AudioTest, EachTickAddsExactlyItsLengthOfSamples) {
  start();
  for (int i = 0; i < 32; ++i) audio_.tick_elapsed(512);  // one second at 32 ticks per second
  audio_.shutdown();
  // 44 bytes of WAV header, then 44100 frames of 4 bytes each, that is two 16-bit channels.
  EXPECT_EQ(std::filesystem::file_size(path_), 44u + 44100u * 4u);
}

TEST_F(AudioTest, FilesAreDecodedByTheirExtension) {
  start();
  const auto wav = testing::wav_file(1, 44100, 16, testing::pcm16({100, 200}));
  // The WAV bytes decode under this name, while the .VOC name fails with an error that mentions
  // .WAV, and empty data fails.
  EXPECT_TRUE(audio_.load_sound("STEP.WEX", wav).sound);
  const resources::SoundDecode voc = audio_.load_sound("OLD.VOC", wav);
  EXPECT_FALSE(voc.sound);
  EXPECT_NE(voc.error.find(".WAV"), std::string::npos);
  EXPECT_FALSE(audio_.load_sound("GONE.WAV", {}).sound);
}

}  // namespace
}  // namespace orbek::platform
