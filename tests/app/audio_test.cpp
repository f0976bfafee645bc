// What a player hears, through the real program: the demo game with a sound script of the test's own,
// run headless with --audio-out, and the WAV file it wrote read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "app/program.h"
#include "resources/sound_builders.h"
#include "soundfont/sf2_writer.h"

namespace orbek::testing {
namespace {

// The 16-bit stereo samples of a WAV file that --audio-out wrote (a 44-byte header, then the data).
struct Heard {
  bool ok = false;
  std::vector<std::int16_t> samples;  // left, right, ...
  std::size_t frames() const { return samples.size() / 2; }
  int left(std::size_t frame) const { return samples[2 * frame]; }
  int right(std::size_t frame) const { return samples[2 * frame + 1]; }
  // The first frame from `from` on that is not silent, or frames() when there is none.
  std::size_t onset(std::size_t from = 0) const {
    for (std::size_t f = from; f < frames(); ++f)
      if (left(f) != 0 || right(f) != 0) return f;
    return frames();
  }
  int peak(std::size_t from, std::size_t to) const {
    int p = 0;
    for (std::size_t f = from; f < to && f < frames(); ++f) p = std::max({p, std::abs(left(f)), std::abs(right(f))});
    return p;
  }
  double rms(double from_s, double to_s) const {
    const auto a = static_cast<std::size_t>(from_s * 44100), b = std::min(frames(), static_cast<std::size_t>(to_s * 44100));
    double sum = 0;
    for (std::size_t f = a; f < b; ++f) sum += double(left(f)) * left(f) + double(right(f)) * right(f);
    return b > a ? std::sqrt(sum / double(2 * (b - a))) : 0;
  }
};

Heard hear(const DemoCopy& game, const std::string& file) {
  const std::string bytes = game.read(file);
  Heard h;
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return h;
  h.samples.resize((bytes.size() - 44) / 2);
  std::memcpy(h.samples.data(), bytes.data() + 44, h.samples.size() * 2);
  h.ok = true;
  return h;
}

// A tenth of a second at half of full scale, mono at 44.1 kHz.
std::string beep_wav() {
  std::vector<int> values(4410, 16384);
  Bytes samples;
  for (int v : values) put_le(samples, static_cast<std::uint32_t>(v), 2);
  const Bytes wav = wav_file(1, 44100, 16, samples);
  return std::string(wav.begin(), wav.end());
}

// At 32 ticks per second, the first sample of tick k (from 0).
std::size_t tick_start(int k) { return static_cast<std::size_t>(k) * 44100 / 32; }

class AudioProgram : public ::testing::Test {
 protected:
  DemoCopy game{"audio"};
  void sound_script(const std::string& text) {
    game.write("BEEP.WAV", beep_wav());
    game.write("sound.wdl", text);
  }
  ProgramRun run(const std::string& extra, int frames) {
    return game.run("DEMO.WDL --headless -SIMHZ32 --frames=" + std::to_string(frames) + " --audio-out=heard.wav " + extra);
  }
};

// Tick 10 plays the beep at full volume, tick 20 at half.
constexpr const char* kTwoBeeps =
    "SOUND beep, <BEEP.WAV>;\n"
    "SKILL beat { }\n"
    "ACTION count {\n"
    "  ADD beat, 1;\n"
    "  IF (beat == 10) { PLAY_SOUND beep, 1.0; }\n"
    "  IF (beat == 20) { PLAY_SOUND beep, 0.5; }\n"
    "}\n"
    "EACH_TICK count;\n";

TEST_F(AudioProgram, AnEffectStartsOnItsTickAndHalfTheVolumeIsHalfTheAmplitude) {
  sound_script(kTwoBeeps);
  const ProgramRun r = run("", 40);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const Heard h = hear(game, "heard.wav");
  ASSERT_TRUE(h.ok) << r.err;
  // Each tick adds exactly its length: the file holds a whole number of ticks (one per frame, and the
  // first frame's own).
  const std::size_t ticks = (h.frames() * 32 + 44099) / 44100;
  EXPECT_EQ(h.frames(), tick_start(static_cast<int>(ticks)));
  EXPECT_GE(ticks, 40u);
  const std::size_t first = h.onset();
  EXPECT_EQ(first, tick_start(9)) << "the tenth tick, where beat reaches 10";
  const std::size_t second = h.onset(first + 4410);
  EXPECT_EQ(second, tick_start(19));
  const int loud = h.peak(first, first + 4410);
  const int soft = h.peak(second, second + 4410);
  EXPECT_NEAR(loud, 16384, 2);
  EXPECT_NEAR(soft * 2, loud, 4);
  EXPECT_NE(r.err.find("WAV file (heard.wav) activated for polyphonic sound"), std::string::npos) << r.err;
}

TEST_F(AudioProgram, NoSoundSwitchIsSilent) {
  sound_script(kTwoBeeps);
  const ProgramRun r = run("-OS", 40);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const Heard h = hear(game, "heard.wav");
  ASSERT_TRUE(h.ok) << r.err;
  EXPECT_GE(h.frames(), tick_start(40));
  EXPECT_EQ(h.onset(), h.frames());
  EXPECT_EQ(r.err.find("polyphonic sound"), std::string::npos) << r.err;
}

TEST_F(AudioProgram, MusicLoops) {
  if (!std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2")) GTEST_SKIP() << "no SoundFont";
  // One quarter second of an organ chord; the song is over two seconds later and starts again.
  Bytes track = {0x00, 0xC0, 19, 0x00, 0x90, 60, 110, 0x00, 64, 110};
  put_vlq(track, 48);  // 96 ticks per quarter at 120 bpm: 48 ticks are a quarter second
  track.insert(track.end(), {0x80, 60, 0, 0x00, 0x80, 64, 0, 0x00, 0xFF, 0x2F, 0x00});
  const Bytes midi = midi_file(0, 96, {track});
  game.write("LOOP.MID", std::string(midi.begin(), midi.end()));
  sound_script(
      "MUSIC loop, <LOOP.MID>;\n"
      "ACTION music { SET MUSIC_VOL, 1.0; PLAY_SONG loop, 1.0; }\n"
      "IF_START music;\n");
  const ProgramRun r = run("", 100);  // 3.125 s
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("FluidSynth activated for music"), std::string::npos) << r.err;
  const Heard h = hear(game, "heard.wav");
  ASSERT_TRUE(h.ok);
  const double first_pass = h.rms(0.05, 0.25);
  const double before_loop = h.rms(2.0, 2.2);
  const double second_pass = h.rms(2.35, 2.5);
  EXPECT_GT(first_pass, 300);
  EXPECT_LT(before_loop, first_pass / 10) << "the chord released before the song's end";
  EXPECT_GT(second_pass, first_pass / 2) << "the song started again";
}

TEST_F(AudioProgram, ACdTrackPlaysFromItsOggFile) {
  // The demo game's own track2.ogg; at tick 60 the game ends, saying whether CD_TRACK names it.
  sound_script(
      "ACTION cd { PLAY_CD 2, 1; }\n"
      "IF_START cd;\n"
      "SKILL beat { }\n"
      "ACTION look { ADD beat, 1; IF (beat == 60) { IF (CD_TRACK == 2) { EXIT \"cd: track 2\"; } EXIT \"cd: none\"; } }\n"
      "EACH_TICK look;\n");
  const ProgramRun r = run("-OGGCD", 100);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("cd: track 2"), std::string::npos) << r.err;
  const Heard h = hear(game, "heard.wav");
  ASSERT_TRUE(h.ok);
  EXPECT_GT(h.rms(0.2, 1.5), 500) << "the track's chords";

  // Without -OGGCD there is no CD audio.
  const ProgramRun off = run("", 100);
  ASSERT_EQ(off.exit_code, 0) << off.err;
  EXPECT_NE(off.err.find("cd: none"), std::string::npos) << off.err;
  const Heard q = hear(game, "heard.wav");
  ASSERT_TRUE(q.ok);
  EXPECT_EQ(q.onset(), q.frames());
}

TEST_F(AudioProgram, ADeclaredSoundThatCannotLoadStopsTheStartNamingTheFile) {
  game.write("BROKEN.WAV", std::string("RIFF....WAVEfmt \x10\0\0\0\x01\0", 22));
  game.write("sound.wdl", "\nSOUND broken, <BROKEN.WAV>;\n");
  const ProgramRun r = run("", 5);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_NE(r.err.find("orbek: sound file BROKEN.WAV cannot be played: its format chunk is cut short"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Rodiroz failed"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("sound.wdl line 2"), std::string::npos) << r.err;
}

TEST_F(AudioProgram, StartUpNamesTheLibrariesItPlaysWith) {
  const ProgramRun r = game.run("DEMO.WDL --headless --frames=3");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("\nSDL2_mixer (dummy) activated for polyphonic sound"), std::string::npos) << r.err;
  if (std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2")) {
    EXPECT_NE(r.err.find("\nFluidSynth activated for music"), std::string::npos) << r.err;
  }
  // Switched off by option, neither device is named nor missed.
  const ProgramRun off = game.run("DEMO.WDL --headless --frames=3 -OS -OM");
  ASSERT_EQ(off.exit_code, 0) << off.err;
  EXPECT_EQ(off.err.find("activated for"), std::string::npos) << off.err;
  EXPECT_EQ(off.err.find("No sound device"), std::string::npos) << off.err;
  EXPECT_EQ(off.err.find("No music device"), std::string::npos) << off.err;
}

TEST_F(AudioProgram, ASoundFilePlayedByNameThatCannotLoadIsSkippedAndNamedOnce) {
  sound_script(
      "SKILL beat { }\n"
      "ACTION try { ADD beat, 1; PLAY_SOUNDFILE <NOPE.WAV>, 1.0; IF (beat == 5) { PLAY_SOUNDFILE <BEEP.WAV>, 1.0; } }\n"
      "EACH_TICK try;\n");
  const ProgramRun r = run("", 10);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string line = "orbek: sound file NOPE.WAV cannot be played: the file is missing or empty";
  const std::size_t at = r.err.find(line);
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(line, at + 1), std::string::npos) << "named once, though tried every tick";
  const Heard h = hear(game, "heard.wav");
  EXPECT_EQ(h.onset(), tick_start(4)) << "the game went on and played the sound that loads";
}

// The effects' volume option scales every effect: the half-volume beep of kTwoBeeps is at a quarter of
// full scale at 50 percent, at full scale at 200, and nothing is heard at 0.
TEST_F(AudioProgram, TheSoundVolumeOptionScalesTheEffects) {
  sound_script(kTwoBeeps);
  struct Case {
    const char* option;
    int peak;
  };
  for (const Case& c : {Case{"-SVOL50", 4096}, Case{"-SVOL=200", 16384}, Case{"-SVOL0", 0}}) {
    const ProgramRun r = run(c.option, 40);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Heard h = hear(game, "heard.wav");
    ASSERT_TRUE(h.ok) << c.option;
    EXPECT_NEAR(h.peak(tick_start(19), tick_start(19) + 4410), c.peak, 2) << c.option;
  }
}

// The music's volume option scales the CD track's gain, and at 0 the song is not heard at all.
TEST_F(AudioProgram, TheMusicVolumeOptionScalesCdTracksAndSilencesTheSong) {
  sound_script("ACTION cd { PLAY_CD 2, 1; }\nIF_START cd;\n");
  const ProgramRun full = run("-OGGCD", 60);
  ASSERT_EQ(full.exit_code, 0) << full.err;
  const double loud = hear(game, "heard.wav").rms(0.2, 1.5);
  const ProgramRun half = run("-OGGCD -MVOL50", 60);
  ASSERT_EQ(half.exit_code, 0) << half.err;
  const double soft = hear(game, "heard.wav").rms(0.2, 1.5);
  ASSERT_GT(loud, 500);
  EXPECT_NEAR(soft / loud, 0.5, 0.01);

  if (!std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2")) GTEST_SKIP() << "no SoundFont";
  // The demo's own tune, which plays from its first frame.
  game.write("sound.wdl",
             "MUSIC tune, <TUNE.MID>;\n"
             "ACTION music { SET MUSIC_VOL, 1.0; PLAY_SONG tune, 1.0; }\n"
             "IF_START music;\n");
  const ProgramRun song = run("", 60);
  ASSERT_EQ(song.exit_code, 0) << song.err;
  const Heard heard = hear(game, "heard.wav");
  EXPECT_LT(heard.onset(), heard.frames()) << "the tune is heard without the option";
  const ProgramRun silent = run("-MVOL0", 60);
  ASSERT_EQ(silent.exit_code, 0) << silent.err;
  const Heard none = hear(game, "heard.wav");
  ASSERT_TRUE(none.ok);
  EXPECT_EQ(none.onset(), none.frames());
}

// The mean of one channel's samples over ticks [from, to).
double level(const Heard& h, int from, int to, bool left) {
  double sum = 0;
  for (std::size_t f = tick_start(from); f < tick_start(to); ++f) sum += left ? h.left(f) : h.right(f);
  return sum / static_cast<double>(tick_start(to) - tick_start(from));
}

// A humming thing twelve units west of the player, who faces north: it is heard on the left only, at
// its volume faded by the distance over its SDIST and, unseen, by a quarter. At tick 40 the player
// steps eight units east, away from it, and the hum fades with the distance.
TEST_F(AudioProgram, AThingToThePlayersLeftIsHeardOnTheLeftAndFadesWithDistance) {
  game.write("HUM.WAV", beep_wav());
  game.write("sound.wdl",
             "BMAP hum_map, <LAMP.PCX>;\n"
             "SOUND hum, <HUM.WAV>;\n"
             "TEXTURE hum_tex { BMAPS hum_map; SOUND hum; SVOL 1.0; SDIST 40; FLAGS SLOOP; }\n"
             "THING hummer { TEXTURE hum_tex; FLAGS FAR; }\n"
             "SKILL beat { }\n"
             "ACTION step_away { ADD beat, 1; IF (beat == 40) { SET PLAYER_X, 24; } }\n"
             "EACH_TICK step_away;\n");
  game.append("DEMO.WMP", "THING hummer, 4, 6, 0, hall;\n");
  const ProgramRun r = run("", 80);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const Heard h = hear(game, "heard.wav");
  ASSERT_TRUE(h.ok) << r.err;
  ASSERT_GE(h.frames(), tick_start(80));
  // The beep is half of full scale; a volume of 1024 plays it as it is.
  auto heard_at = [](int volume) { return 16384.0 * volume / 1024; };
  const int near_volume = 1024 * (40 - 12) / 40 * 3 / 4;
  const int far_volume = 1024 * (40 - 20) / 40 * 3 / 4;
  EXPECT_NEAR(level(h, 5, 38, true), heard_at(near_volume), 2);
  EXPECT_NEAR(level(h, 5, 38, false), 0, 0.01) << "a source on the left is not heard on the right";
  EXPECT_NEAR(level(h, 42, 78, true), heard_at(far_volume), 2);
  EXPECT_NEAR(level(h, 42, 78, false), 0, 0.01);
}

// A sound file that would take more memory than any sound may once converted is refused at its line,
// before anything is allocated: two hundred thousand bytes of 8-bit mono at 1 kHz would become 70 MB.
TEST_F(AudioProgram, AWavThatGrowsPastTheLimitWhenConvertedIsRefusedAtItsLine) {
  const Bytes wav = wav_file(1, 1000, 8, Bytes(200'000, 128));
  game.write("LONG.WAV", std::string(wav.begin(), wav.end()));
  game.write("sound.wdl", "\nSOUND long, <LONG.WAV>;\n");
  const ProgramRun r = run("", 5);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_NE(r.err.find("orbek: sound file LONG.WAV cannot be played: it is too long to be held in memory"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Rodiroz failed"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("sound.wdl line 2"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace orbek::testing

namespace orbek::testing {
namespace {

// The program run in a mount namespace of its own where the system's SoundFont folders are empty, so
// that only the SoundFonts the test names can be found. Null when the namespace cannot be had.
std::optional<ProgramRun> run_without_system_soundfonts(const DemoCopy& game, const std::string& soundfont,
                                                        const std::string& words) {
  if (std::system("unshare -rm true >/dev/null 2>&1") != 0) return std::nullopt;
  const std::filesystem::path empty = game.folder() / "empty";
  std::filesystem::create_directories(empty);
  std::string hide;
  for (const char* folder : {"/usr/share/sounds/sf2", "/usr/share/soundfonts"})
    if (std::filesystem::is_directory(folder)) hide += "mount --bind '" + empty.string() + "' " + folder + " && ";
  const std::string command = "cd '" + game.folder().string() + "' && ORBEK_SOUNDFONT='" + soundfont +
                              "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy unshare -rm sh -c \"" + hide +
                              "exec timeout -s KILL 60 '" ORBEK_BINARY_DIR "/src/app/orbek' " + words + "\" 2>&1 >/dev/null";
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.err.append(buffer, n);
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// No SoundFont anywhere, and ORBEK_SOUNDFONT naming one that is not there: the game with its MUSIC
// starts all the same, with music on and with it switched off, and says once why the music is silent.
TEST_F(AudioProgram, WithoutAnySoundFontAGameWithMusicStartsAndSaysWhyItIsSilent) {
  game.write("sound.wdl",
             "MUSIC tune, <TUNE.MID>;\n"
             "ACTION music { SET MUSIC_VOL, 1.0; PLAY_SONG tune, 1.0; }\n"
             "IF_START music;\n");
  const std::string missing = (game.folder() / "GONE.SF2").string();
  for (const char* extra : {"", "-OM"}) {
    const std::optional<ProgramRun> r =
        run_without_system_soundfonts(game, missing, std::string("DEMO.WDL --headless --frames=10 ") + extra);
    if (!r) GTEST_SKIP() << "no mount namespace to hide the system's SoundFonts in";
    ASSERT_EQ(r->exit_code, 0) << r->err;
    EXPECT_EQ(r->err.find("Rodiroz failed"), std::string::npos) << extra << r->err;
    EXPECT_NE(r->err.find("Initializing nexus"), std::string::npos) << extra << r->err;
    const bool music_on = *extra == 0;
    EXPECT_EQ(count(r->err, "ORBEK_SOUNDFONT names " + missing + ", which cannot be loaded"), music_on ? 1u : 0u)
        << extra << r->err;
    EXPECT_EQ(count(r->err, "Music plays silently"), music_on ? 1u : 0u) << extra << r->err;
  }
}

// ORBEK_SOUNDFONT naming a missing file is said, and the music comes from the SoundFont found next.
TEST_F(AudioProgram, AMissingSoundFontNamedByTheEnvironmentIsSaidAndAnotherUsed) {
  if (!std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2")) GTEST_SKIP() << "no SoundFont";
  const std::string missing = (game.folder() / "GONE.SF2").string();
  const ProgramRun r = run_orbek(game.folder(), "DEMO.WDL --headless --frames=3", "ORBEK_SOUNDFONT='" + missing + "'");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("orbek: ORBEK_SOUNDFONT names " + missing + ", which cannot be loaded as a SoundFont; using "),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("FluidSynth activated for music"), std::string::npos) << r.err;
}

// The peak memory of a run in kilobytes, as /usr/bin/time measures it; -1 without the tool.
long peak_kb(const DemoCopy& game, const std::string& environment, const std::string& words) {
  if (!std::filesystem::exists("/usr/bin/time")) return -1;
  const std::string command = "cd '" + game.folder().string() + "' && " + environment +
                              " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy /usr/bin/time -f 'peak %M' '" ORBEK_BINARY_DIR
                              "/src/app/orbek' " + words + " 2>&1 >/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string err;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) err.append(buffer, n);
  pclose(pipe);
  const std::size_t at = err.rfind("peak ");
  return at == std::string::npos ? -1 : std::atol(err.c_str() + at + 5);
}

// A large SoundFont costs at start-up only what the game's songs play: its other presets' samples stay
// on disk. The demo's tune selects programs 32 and 73 besides the first program and the drum kit, so a
// run with the 28 MB SoundFont of 80 programs takes hardly more memory than one with two programs.
TEST_F(AudioProgram, ALargeSoundFontIsReadOnlyForThePresetsTheSongsUse) {
  tools::SoundFontPlan big;
  big.programs = 80;
  big.sample_seconds = 4;
  const std::vector<std::uint8_t> large = tools::write_soundfont(big);
  tools::SoundFontPlan little;
  little.programs = 2;
  little.sample_seconds = 4;
  const std::vector<std::uint8_t> small = tools::write_soundfont(little);
  game.write("BIG.SF2", std::string(large.begin(), large.end()));
  game.write("SMALL.SF2", std::string(small.begin(), small.end()));
  const std::string words = "DEMO.WDL --headless --frames=20";
  const long with_large = peak_kb(game, "ORBEK_SOUNDFONT=BIG.SF2", words);
  const long with_small = peak_kb(game, "ORBEK_SOUNDFONT=SMALL.SF2", words);
  if (with_large < 0 || with_small < 0) GTEST_SKIP() << "no /usr/bin/time";
  const long file_kb = static_cast<long>(large.size() / 1024);
  EXPECT_LT(with_large - with_small, file_kb / 8) << with_large << " KB against " << with_small << " KB";
}

// The programs a song selects are read when the song loads: its first note, at half a second, sounds
// on its sample, with a program that no song had selected before.
TEST_F(AudioProgram, ASongsFirstNoteSoundsOnItsTickWithALazySoundFont) {
  tools::SoundFontPlan plan;
  plan.programs = 48;
  plan.sample_seconds = 2;
  const std::vector<std::uint8_t> sf2 = tools::write_soundfont(plan);
  game.write("TONES.SF2", std::string(sf2.begin(), sf2.end()));
  Bytes track = {0x00, 0xC0, 41};
  put_vlq(track, 96);  // half a second at 120 bpm with 96 ticks a quarter
  track.insert(track.end(), {0x90, 60, 110});
  put_vlq(track, 96);
  track.insert(track.end(), {0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00});
  const Bytes midi = midi_file(0, 96, {track});
  game.write("LATE.MID", std::string(midi.begin(), midi.end()));
  sound_script(
      "MUSIC late, <LATE.MID>;\n"
      "ACTION music { SET MUSIC_VOL, 1.0; PLAY_SONG late, 1.0; }\n"
      "IF_START music;\n");
  const ProgramRun r = run_orbek(game.folder(), "DEMO.WDL --headless -SIMHZ32 --frames=40 --audio-out=heard.wav",
                                 "ORBEK_SOUNDFONT=TONES.SF2");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const Heard h = hear(game, "heard.wav");
  ASSERT_TRUE(h.ok) << r.err;
  const std::size_t onset = h.onset();
  ASSERT_GE(onset, 22050u) << r.err;
  // The tone rises from nothing over its attack of a millisecond, so its first samples round to 0.
  bool on_a_tick = false;
  for (int k = 0; k < 3; ++k) on_a_tick = on_a_tick || (onset >= 22050 + tick_start(k) && onset < 22050 + tick_start(k) + 44);
  EXPECT_TRUE(on_a_tick) << "the note began at sample " << onset;
}

// Footsteps: a floor texture's sound plays when the player starts walking and at every walk period
// after; standing still is silent. The hall's floor is given a texture with the beep as its sound by
// SET of FLOOR_TEX at the start, and the player stands for 20 ticks, then walks north.
TEST_F(AudioProgram, AFloorTexturesSoundIsHeardAsFootsteps) {
  game.write("BEEP.WAV", beep_wav());
  game.write("sound.wdl",
             "SOUND beep, <BEEP.WAV>;\n"
             "TEXTURE stepping_tiles { BMAPS tiles_map; SOUND beep; SVOL 1.0; }\n"
             "ACTION lay_tiles { SET hall.FLOOR_TEX, stepping_tiles; }\n"
             "IF_START lay_tiles;\n"
             "SKILL beat { }\n"
             "ACTION stand_then_walk {\n"
             "  ADD beat, 1;\n"
             "  SET aside, 0; SET turning, 0; SET want_jump, 0; SET want_crouch, 0;\n"
             "  IF (beat <= 20) { SET ahead, 0; } ELSE { SET ahead, 1; }\n"
             "}\n"
             "EACH_TICK stand_then_walk, walking;\n");
  const ProgramRun r = run("", 80);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const Heard h = hear(game, "heard.wav");
  ASSERT_TRUE(h.ok) << r.err;
  ASSERT_GE(h.frames(), tick_start(80));
  const std::size_t first = h.onset();
  EXPECT_GE(first, tick_start(20)) << "a step was heard while the player stood";
  EXPECT_LE(first, tick_start(23)) << "no step when the player started walking";
  // More steps follow, one walk period apart.
  const std::size_t second = h.onset(first + 4410);
  EXPECT_LT(second, tick_start(80)) << "only one step in sixty ticks of walking";
}

}  // namespace
}  // namespace orbek::testing
