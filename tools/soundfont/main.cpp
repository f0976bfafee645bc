// orbek-sf2 FILE [PROGRAMS [SECONDS]]: writes a SoundFont of generated tones, PROGRAMS presets (128)
// and a drum kit, each with a looped sample of SECONDS (1.0). 128 presets of 13 seconds make a
// SoundFont as large as the big General MIDI ones desktops install.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "resources/file_io.h"
#include "soundfont/sf2_writer.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "use: orbek-sf2 FILE [PROGRAMS [SECONDS]]\n");
    return 2;
  }
  orbek::tools::SoundFontPlan plan;
  if (argc > 2) plan.programs = std::atoi(argv[2]);
  if (argc > 3) plan.sample_seconds = std::atof(argv[3]);
  if (plan.programs < 1 || plan.programs > 128 || !(plan.sample_seconds > 0 && plan.sample_seconds <= 60)) {
    std::fprintf(stderr, "orbek-sf2: PROGRAMS is 1 to 128, SECONDS above 0 and at most 60\n");
    return 2;
  }
  const std::vector<std::uint8_t> bytes = orbek::tools::write_soundfont(plan);
  if (const orbek::resources::WriteResult written = orbek::resources::replace_file(argv[1], bytes);
      !written.written()) {
    std::fprintf(stderr, "orbek-sf2: %s %s\n", argv[1], written.message().c_str());
    return 1;
  }
  return 0;
}
