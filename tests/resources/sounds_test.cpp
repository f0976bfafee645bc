/*
 * Checks the WAV decoder, the extension test that sorts sound files, and the MIDI reader, feeding
 * each with files built in memory. WAV tests compare decoded float samples, frame counts and error
 * text. MIDI tests compare event times in output samples, event bytes and the reader's error
 * codes. Times are worked out from the tick division and tempo at a 44100 Hz output rate.
 */
#include <gtest/gtest.h>

#include "resources/midi.h"
#include "resources/sounds.h"
#include "resources/sound_builders.h"

namespace orbek::resources {
namespace {

using testing::Bytes;
using testing::midi_file;
using testing::pcm16;
using testing::wav_file;

TEST(Wav, MonoAtTheMixRatePlaysTheSameOnBothSides) {
  // 16384 / 32768 reads as 0.5 and -32768 as -1.0; mono comes out as left-right pairs, so three
  // samples become six and each value appears twice.
  const SoundDecode d = decode_wav(wav_file(1, kMixRate, 16, pcm16({0, 16384, -32768})));
  ASSERT_TRUE(d.sound) << d.error;
  EXPECT_EQ(d.sound->type, SoundData::Type::sampled);
  const std::vector<float>& s = d.sound->sampled.samples;
  ASSERT_EQ(s.size(), 6u);
  EXPECT_FLOAT_EQ(s[2], 0.5f);
  EXPECT_FLOAT_EQ(s[3], 0.5f);
  EXPECT_FLOAT_EQ(s[4], -1.0f);
  EXPECT_FLOAT_EQ(s[5], -1.0f);
}

TEST(Wav, SampleSizesAndFloatsReadToTheSameLevel) {
  struct Case {
    int bits;
    int tag;
    Bytes half;  // one sample of +0.5
  };
  Bytes f;
  float half = 0.5f;
  const auto* p = reinterpret_cast<const std::uint8_t*>(&half);
  f.assign(p, p + 4);
  // Each case is +0.5 at its width: 8-bit is unsigned around 128, so 192 gives (192 − 128) / 128;
  // the signed sizes are little-endian with 0x40 in the top byte, half of full scale.
  const Case cases[] = {
      {8, 1, {192}},
      {16, 1, {0x00, 0x40}},
      {24, 1, {0x00, 0x00, 0x40}},
      {32, 1, {0x00, 0x00, 0x00, 0x40}},
      {32, 3, f},
  };
  for (const Case& c : cases) {
    const SoundDecode d = decode_wav(wav_file(1, kMixRate, c.bits, c.half, c.tag));
    ASSERT_TRUE(d.sound) << c.bits << " bits: " << d.error;
    EXPECT_FLOAT_EQ(d.sound->sampled.samples[0], 0.5f) << c.bits << " bits";
  }
}

TEST(Wav, StereoKeepsItsSidesAndOtherRatesAreConverted) {
  const SoundDecode d = decode_wav(wav_file(2, kMixRate / 2, 16, pcm16({16384, -16384, 16384, -16384})));
  ASSERT_TRUE(d.sound) << d.error;
  // Each of the two input frames holds +0.5 left and -0.5 right, so the second output frame
  // (samples 2 and 3) shows the same pair.
  ASSERT_EQ(d.sound->sampled.frames(), 4u);  // two frames at 22050 Hz are four at 44100 Hz
  EXPECT_FLOAT_EQ(d.sound->sampled.samples[2], 0.5f);
  EXPECT_FLOAT_EQ(d.sound->sampled.samples[3], -0.5f);
}

TEST(Wav, DamagedFilesAreRefusedWithAReason) {
  Bytes truncated = wav_file(1, kMixRate, 16, pcm16({1, 2, 3, 4}));
  // Removing three bytes cuts into the last sample, so the data chunk claims more bytes than the
  // file holds.
  truncated.resize(truncated.size() - 3);
  Bytes no_data = wav_file(1, kMixRate, 16, {});
  // 36 bytes keep the RIFF header and the fmt chunk but end before the data chunk's header.
  no_data.resize(36);
  const struct {
    const char* what;
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not a RIFF WAVE file"},
      {"a picture", Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}, "not a RIFF WAVE file"},
      {"truncated", truncated, "truncated"},
      {"no data chunk", no_data, "no sound data"},
      {"ADPCM", wav_file(1, kMixRate, 4, Bytes{1, 2, 3, 4}, 2), "compressed"},
      {"no samples", wav_file(1, kMixRate, 16, {}), "no samples"},
  };
  for (const auto& c : cases) {
    const SoundDecode d = decode_wav(c.bytes);
    EXPECT_FALSE(d.sound) << c.what;
    EXPECT_NE(d.error.find(c.reason), std::string::npos) << c.what << ": " << d.error;
  }
}

// What a sound becomes once converted is bounded before anything is allocated: 8-bit mono at a
// quarter of the mix rate grows 32 times, so 2 MiB of it is exactly the limit and a byte more is over.
TEST(Wav, ASoundLongerThanTheLimitOnceConvertedIsRefused) {
  // One 8-bit byte at a quarter of the mix rate becomes four frames, so kMaxSoundFrames / 4 bytes
  // convert to exactly kMaxSoundFrames frames.
  constexpr std::size_t kAtLimit = kMaxSoundFrames / 4;
  struct Case {
    std::size_t bytes;
    bool plays;
  };
  for (const Case c : {Case{kAtLimit, true}, Case{kAtLimit + 1, false}}) {
    const SoundDecode d = decode_wav(wav_file(1, kMixRate / 4, 8, Bytes(c.bytes, 200)));
    EXPECT_EQ(static_cast<bool>(d.sound), c.plays) << c.bytes << " bytes: " << d.error;
    if (c.plays) {
      ASSERT_TRUE(d.sound);
      EXPECT_EQ(d.sound->sampled.frames(), kMaxSoundFrames);
      // The byte 200 reads as (200 − 128) / 128 = 0.5625.
      EXPECT_FLOAT_EQ(d.sound->sampled.samples.back(), (200 - 128) / 128.0f);
    } else {
      EXPECT_NE(d.error.find("too long"), std::string::npos) << d.error;
    }
  }
}

TEST(SoundFileKind, ByTheExtensionAfterTheFirstPoint) {
  EXPECT_EQ(sound_file_kind("step.wav", false), SoundFileKind::sampled);
  EXPECT_EQ(sound_file_kind("DOOR.WEX", false), SoundFileKind::sampled);
  EXPECT_EQ(sound_file_kind("tune.mid", false), SoundFileKind::midi);
  EXPECT_EQ(sound_file_kind("tune.cmf", false), SoundFileKind::unknown);
  // With the flag false, a second extension after the first one makes the name unknown; with it
  // true, the same name is taken as sampled.
  EXPECT_EQ(sound_file_kind("a.wav.bak", false), SoundFileKind::unknown);
  EXPECT_EQ(sound_file_kind("a.wav.bak", true), SoundFileKind::sampled);
}

// ---------------------------------------------------------------------------------------------------
// MIDI

Bytes note(std::uint32_t delta, int status, int key, int velocity) {
  Bytes b;
  testing::put_vlq(b, delta);
  b.push_back(static_cast<std::uint8_t>(status));
  b.push_back(static_cast<std::uint8_t>(key));
  b.push_back(static_cast<std::uint8_t>(velocity));
  return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
// Delta 0, then meta type 0x2F with length 0.
const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

TEST(Midi, OneNoteAtTickNinetySixIsHalfASecondIn) {
  // 96 ticks at division 96 is one quarter note; at the default half second per quarter that is
  // 22050 samples. The test expects end_time two seconds past the last event.
  const MidiRead r = read_midi(midi_file(0, 96, {cat({note(96, 0x90, 60, 100), kEndOfTrack})}), 44100);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.list.events.size(), 1u);
  EXPECT_EQ(r.list.events[0].time, 22050);
  EXPECT_EQ(r.list.end_time, 22050 + 2 * 44100);
  EXPECT_EQ(r.list.division, 96);
}

TEST(Midi, TempoChangesTheTimeOfTheEventsAfterIt) {
  // A tempo of 250000 us per quarter (240 bpm) at tick 96; the note 96 ticks later is a quarter second on.
  const Bytes tempo = {0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90};
  const MidiRead r = read_midi(midi_file(0, 96, {cat({tempo, note(96, 0x90, 60, 100), kEndOfTrack})}), 44100);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.list.events.size(), 1u);
  EXPECT_EQ(r.list.events[0].time, 22050 + 11025);
}

TEST(Midi, TracksMergeInTimeOrderWithRunningStatusAndOneByteMessages) {
  // Track 1: program change at 0, then a note on at 48 and its note off by running status at 96.
  const Bytes t1 = cat({Bytes{0x00, 0xC1, 0x05}, note(48, 0x91, 64, 90), Bytes{0x30, 64, 0}, kEndOfTrack});
  // Track 2: a sysex to skip, a text meta event, then a note at 72.
  const Bytes t2 = cat({Bytes{0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x00, 0xFF, 0x01, 0x02, 'h', 'i'}, note(72, 0x92, 36, 80), kEndOfTrack});
  const MidiRead r = read_midi(midi_file(1, 96, {t1, t2}), 44100);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.list.events.size(), 4u);
  // Tick 48 at half a second per quarter is 11025 samples; tick 72 is 16537.5, kept as 16537; the
  // running-status note on with velocity 0 at tick 96 stays a 0x91 event at 22050. The program
  // change has one data byte, so data2 is 0; the sysex and text events produce nothing.
  const MidiEvent expected[] = {{0, 0xC1, 5, 0}, {11025, 0x91, 64, 90}, {16537, 0x92, 36, 80}, {22050, 0x91, 64, 0}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(r.list.events[i].time, expected[i].time) << i;
    EXPECT_EQ(r.list.events[i].status, expected[i].status) << i;
    EXPECT_EQ(r.list.events[i].data1, expected[i].data1) << i;
    EXPECT_EQ(r.list.events[i].data2, expected[i].data2) << i;
  }
}

TEST(Midi, DamagedOrUnsupportedFilesGiveTheReadersCodes) {
  const Bytes good_track = cat({note(0, 0x90, 60, 100), kEndOfTrack});
  Bytes truncated = midi_file(0, 96, {good_track});
  // Two bytes short, the track's length field claims more than remains.
  truncated.resize(truncated.size() - 2);
  Bytes foreign_chunk = midi_file(0, 96, {good_track});
  // Offset 14 is the first track chunk's id, right after the 8-byte MThd header and its 6 bytes.
  std::copy_n("XTrk", 4, foreign_chunk.begin() + 14);
  const struct {
    const char* what;
    Bytes bytes;
    MidiError error;
  } cases[] = {
      {"shorter than a header", Bytes{'M', 'T', 'h', 'd'}, MidiError::truncated},
      {"not MIDI", Bytes(20, 'x'), MidiError::bad_chunk},
      {"format 2", midi_file(2, 96, {good_track}), MidiError::unsupported_format},
      {"division 0", midi_file(0, 0, {good_track}), MidiError::unsupported_format},
      {"no tracks", midi_file(0, 96, {}), MidiError::no_tracks},
      {"a chunk cut short", truncated, MidiError::truncated},
      {"a chunk that is not MTrk", foreign_chunk, MidiError::bad_chunk},
      {"only meta events", midi_file(0, 96, {kEndOfTrack}), MidiError::no_events},
  };
  for (const auto& c : cases) {
    const MidiRead r = read_midi(c.bytes, 44100);
    EXPECT_EQ(r.error, c.error) << c.what;
    EXPECT_STRNE(describe(r.error), "") << c.what;
  }
}

TEST(Midi, ATrackWhoseBytesRunOutEndsWithoutAnError) {
  // No end-of-track event, and the last message lacks its second data byte.
  const MidiRead r = read_midi(midi_file(0, 96, {cat({note(0, 0x90, 60, 100), Bytes{0x10, 0x80, 60}})}), 44100);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.list.events.size(), 1u);
}

}  // namespace
}  // namespace orbek::resources
