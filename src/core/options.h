// Command-line options: the game name and the family's minus-sign options, plus the program's own
// "--" options. The same parser reads the words that the settings file, the launcher and the game
// profiles produce, so every setting of the program is reachable as an option.
#pragma once

#include <climits>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orbek::core {

inline constexpr std::size_t kGameNameMax = 12;  // script, archive, map and data-file names
inline constexpr std::size_t kPathMax = 259;     // the save folder
inline constexpr std::size_t kPlayerNameMax = 31;
inline constexpr std::size_t kPeerAddressMax = 63;

// A fixed text field of at most N characters; longer values are cut.
template <std::size_t N>
struct NameField {
  char text[N + 1] = {};
  constexpr NameField() = default;
  constexpr NameField(std::string_view value) { assign(value); }  // NOLINT: fields read like strings
  constexpr void assign(std::string_view value) {
    std::size_t n = 0;
    for (; n < value.size() && n < N; ++n) text[n] = value[n];
    for (std::size_t i = n; i <= N; ++i) text[i] = '\0';
  }
  constexpr std::string_view view() const { return std::string_view(text); }
  constexpr const char* c_str() const { return text; }
  constexpr bool empty() const { return text[0] == '\0'; }
  friend constexpr bool operator==(const NameField& a, std::string_view b) { return a.view() == b; }
};

// A preprocessor name defined with -d NAME[,VALUE]; it has command-line origin, so the script cannot
// redefine it.
struct Define {
  std::string name;
  std::string value;
};

// Transport codes that -IPX, -TCP, -MODEM and -COM record (the link itself is always UDP).
inline constexpr int kLinkIpx = 1;
inline constexpr int kLinkTcp = 2;
inline constexpr int kLinkModem = 4;
inline constexpr int kLinkSerial = 8;

// Device requests (the audio layer's bit sets).
inline constexpr int kSoundRequest = 32;
inline constexpr int kSoundRequestOff = 64;
inline constexpr int kMusicRequest = 4;
inline constexpr int kMusicRequestOff = 128;

// A key rebind as the settings file and the launcher hand it over: pressing the source also presses
// the target (codes 1 to 127, 128 to 130 the mouse buttons). Rows out of range are kept and skipped.
struct KeyRebindRow {
  int target = 0;
  int source = 0;
};

// A joystick button or axis direction acting as a key (target kind 0) or a mouse button (1). Source
// kinds: 1 button, 2 axis positive, 3 axis negative; index 0 to 31.
struct JoyBindRow {
  int source_kind = 0;
  int source_index = 0;
  int target_kind = 0;
  int target = 0;
};

// Every setting, at its default. Resetting the options is assigning Options{}.
struct Options {
  // Game and files
  bool print_errors = false;  // -WDLERR
  bool console = false;       // -CONSOLE
  NameField<kGameNameMax> script_name{".WDL"};
  int error_limit = 0;  // -E: recorded, not used
  NameField<kGameNameMax> map_name{};
  NameField<kGameNameMax> archive_name{".WRS"};
  NameField<kPathMax> save_dir{};  // -DIR; when set, a SAVEDIR statement does nothing
  std::vector<Define> defines;     // -d
  NameField<kGameNameMax> data_file{"ORBEK.WDF"};
  std::string game_folder;         // the folder of a game named with its path; start-up enters it

  // Network
  int node = -1;
  int com_port = 0;
  int link_kind = 0;
  NameField<kPlayerNameMax> player_name{};
  int net_port = 2300;
  NameField<kPeerAddressMax> net_ip{"255.255.255.255"};

  // Devices and demo
  int music_request = kMusicRequest;
  int sound_request = kSoundRequest;
  bool no_cd = false;
  int sound_percent = 100;  // -SVOL: the effects' volume in percent
  int music_percent = 100;  // -MVOL: the music's and the CD tracks' volume in percent
  bool ignore_joystick = false;  // -NJ
  bool ignore_mouse = false;     // -NM
  bool timer = true;             // -OT switches it off
  bool record_demo = false;      // -R
  bool replay_demo = false;      // -P

  // Window and renderer
  bool fullscreen = true;  // -WND clears it
  int stereo = 0;          // -3D_SIMEYE sets both stereo bits (3)
  bool opengl = false;
  bool fullscreen_exclusive = false;
  bool fullscreen_window = false;
  bool vsync = true;
  int max_fps = 500;  // 0: no cap
  int res_w = 1024;
  int res_h = 768;
  bool fov_override = false;
  int fov = 90;
  bool widescreen = false;
  bool stretch_hud = false;
  bool ssao = false;
  int ssao_radius = 2;
  int ssao_strength = 90;
  bool mipmaps = false;
  bool smooth_fog = false;
  bool show_fps = false;

  // Timing and physics
  int sim_hz = 0;  // 0: the default rate of 32 ticks per second
  bool deterministic = false;
  bool interp = true;
  bool fcd = false;  // a texture DELAY of 0 counts as 1
  bool fvz = false;
  int fvz_strength = 400;
  bool fwall = false;

  // Input
  bool modern_input = false;  // -MI
  bool modern_events = true;  // -MIEV
  int key_panel = 87;         // F11
  int key_fwd = 17;           // W
  int key_back = 31;          // S
  int key_left = 30;          // A
  int key_right = 32;         // D
  bool cursor_lock = false;
  bool mouse_look = false;
  int mlx = 100;
  int mly = 100;
  bool joy_look = false;
  bool joy_look_invert = false;
  int jlax = 3;
  int jlay = 4;
  int jldz = 8;
  int jlx = 100;
  int jly = 100;
  bool joy_strafe = false;
  int jsax = 0;
  int jsay = 1;
  bool joy_binds = true;
  bool rebinds = false;
  std::vector<KeyRebindRow> rebind_rows;  // at most 16 are taken
  std::vector<JoyBindRow> joy_bind_rows;  // at most 16 are taken

  // Compatibility and content
  bool v356 = false;
  bool v308 = false;
  bool v368 = false;
  bool v368z = false;
  bool patch = true;
  bool profile = true;
  bool internal_wdl = true;
  bool ogg_cd = false;

  // Diagnostics
  int herecheck = 0;           // steps; 0: off
  std::uint32_t fuzzwalk = 0;  // seed; 0: off
  bool mtrace = false;         // every player step into "mtrace.txt"
  int frames = 0;              // -FRAMES: accepted, not used

  // The program's own "--" options
  bool headless = false;          // --headless: dummy video and audio drivers, virtual clock
  std::int64_t frame_limit = -1;  // --frames=N: stop after N frames; -1: no limit
  std::string screenshot;         // --screenshot=FILE: the last presented frame as PNG at exit
  std::string audio_out;          // --audio-out=FILE: the mix into a WAV file instead of a device
  bool help = false;              // --help
  bool check = false;             // --check: read the game and build its world, list its errors, play nothing

  // The tick rate that deterministic mode runs at: -SIMHZ, or 32 when unset or not positive.
  int tick_rate() const { return sim_hz > 0 ? sim_hz : 32; }
};

enum class Match : std::uint8_t { exact, prefix };

enum class ValueForm : std::uint8_t {
  none,              // nothing follows
  attached_or_next,  // -WDLGAME.WDL, or -WDL GAME.WDL (the next word is consumed)
  attached,          // -SIMHZ60: without a value the option does not match
  attached_eq,       // -RESW800, -RESW=800 or -RESW:800
  next_word,         // -d NAME[,VALUE]
  key_name,          // -KPANEL=F12: an optional "=" or ":", then a key name or NONE
  optional_number,   // -HERECHECK or -HERECHECK=64
};

// Options whose effect is more than setting one member.
enum class Special : std::uint8_t {
  none,
  script,
  map,
  archive,
  save_dir,
  define,
  data_file,
  com,
  player,
  net_port,
  net_ip,
  no_timer,
  fov_value,
  sim_hz,
  herecheck,
  fuzzwalk,
  ignored,
};

struct OptionRow {
  std::string_view name;
  Match match = Match::exact;
  ValueForm form = ValueForm::none;
  bool Options::*flag = nullptr;  // a switch: set to flag_value
  bool flag_value = true;
  int Options::*number = nullptr;  // with a value: clamped to min..max; without: set to set_to
  int min = INT_MIN;
  int max = INT_MAX;
  int set_to = 0;
  Special special = Special::none;
};

namespace option_rows {
constexpr OptionRow on(std::string_view name, bool Options::*flag) { return {.name = name, .flag = flag}; }
constexpr OptionRow off(std::string_view name, bool Options::*flag) {
  return {.name = name, .flag = flag, .flag_value = false};
}
constexpr OptionRow set(std::string_view name, int Options::*number, int value) {
  return {.name = name, .number = number, .set_to = value};
}
constexpr OptionRow number(std::string_view name, ValueForm form, int Options::*member, int min = INT_MIN,
                           int max = INT_MAX) {
  return {.name = name, .match = Match::prefix, .form = form, .number = member, .min = min, .max = max};
}
constexpr OptionRow special(std::string_view name, Match match, ValueForm form, Special what) {
  return {.name = name, .match = match, .form = form, .special = what};
}
constexpr OptionRow key(std::string_view name, int Options::*member) {
  return {.name = name, .match = Match::prefix, .form = ValueForm::key_name, .number = member};
}
}  // namespace option_rows

// The option table, in the order options are tried: the first match wins, so a word that begins with
// "-E" and was not claimed earlier is the error limit. Defaults are the member initialisers of Options.
inline constexpr OptionRow kOptionTable[] = {
    // Game and files
    option_rows::on("-WDLERR", &Options::print_errors),
    option_rows::on("-CONSOLE", &Options::console),
    option_rows::special("-WDL", Match::prefix, ValueForm::attached_or_next, Special::script),
    option_rows::number("-E", ValueForm::attached_or_next, &Options::error_limit),
    option_rows::special("-WMP", Match::prefix, ValueForm::attached_or_next, Special::map),
    option_rows::special("-WRS", Match::prefix, ValueForm::attached_or_next, Special::archive),
    option_rows::special("-DIR", Match::prefix, ValueForm::attached_or_next, Special::save_dir),
    option_rows::special("-D", Match::exact, ValueForm::next_word, Special::define),
    option_rows::special("-WDF", Match::prefix, ValueForm::attached_or_next, Special::data_file),
    // Network
    option_rows::number("-NODE", ValueForm::attached_or_next, &Options::node),
    option_rows::special("-COM", Match::prefix, ValueForm::attached_or_next, Special::com),
    option_rows::special("-PLAYER", Match::prefix, ValueForm::attached_or_next, Special::player),
    {.name = "-MODEM", .match = Match::prefix, .number = &Options::link_kind, .set_to = kLinkModem},
    {.name = "-TCP", .match = Match::prefix, .number = &Options::link_kind, .set_to = kLinkTcp},
    {.name = "-IPX", .match = Match::prefix, .number = &Options::link_kind, .set_to = kLinkIpx},
    option_rows::special("-NETPORT", Match::prefix, ValueForm::attached_or_next, Special::net_port),
    option_rows::special("-NETIP", Match::prefix, ValueForm::attached_or_next, Special::net_ip),
    // Devices and demo
    option_rows::set("-OM", &Options::music_request, kMusicRequestOff),
    option_rows::set("-OS", &Options::sound_request, kSoundRequestOff),
    option_rows::on("-OCD", &Options::no_cd),
    option_rows::number("-SVOL", ValueForm::attached_eq, &Options::sound_percent, 0, 400),
    option_rows::number("-MVOL", ValueForm::attached_eq, &Options::music_percent, 0, 400),
    option_rows::on("-NJ", &Options::ignore_joystick),
    option_rows::on("-NM", &Options::ignore_mouse),
    option_rows::special("-OT", Match::exact, ValueForm::none, Special::no_timer),
    option_rows::on("-R", &Options::record_demo),
    option_rows::on("-P", &Options::replay_demo),
    // Window and renderer
    option_rows::off("-WND", &Options::fullscreen),
    option_rows::set("-3D_SIMEYE", &Options::stereo, 3),
    option_rows::on("-GL", &Options::opengl),
    option_rows::off("-SW", &Options::opengl),
    option_rows::on("-FSEXCL", &Options::fullscreen_exclusive),
    option_rows::off("-NFSEXCL", &Options::fullscreen_exclusive),
    option_rows::on("-FSWIN", &Options::fullscreen_window),
    option_rows::off("-NFSWIN", &Options::fullscreen_window),
    option_rows::on("-VSYNC", &Options::vsync),
    option_rows::off("-NVSYNC", &Options::vsync),
    option_rows::number("-MAXFPS", ValueForm::attached, &Options::max_fps, 0),
    option_rows::number("-RESW", ValueForm::attached_eq, &Options::res_w, 160, 16384),
    option_rows::number("-RESH", ValueForm::attached_eq, &Options::res_h, 160, 16384),
    option_rows::on("-FOV", &Options::fov_override),
    option_rows::off("-NFOV", &Options::fov_override),
    option_rows::special("-FOV", Match::prefix, ValueForm::attached_eq, Special::fov_value),
    option_rows::on("-WS", &Options::widescreen),
    option_rows::off("-NWS", &Options::widescreen),
    option_rows::on("-SHUD", &Options::stretch_hud),
    option_rows::off("-NSHUD", &Options::stretch_hud),
    option_rows::on("-SSAO", &Options::ssao),
    option_rows::off("-NSSAO", &Options::ssao),
    option_rows::number("-SSAOR", ValueForm::attached, &Options::ssao_radius, 1, 1000),
    option_rows::number("-SSAOS", ValueForm::attached, &Options::ssao_strength, 0, 100),
    option_rows::on("-MIPMAPS", &Options::mipmaps),
    option_rows::off("-NMIPMAPS", &Options::mipmaps),
    option_rows::on("-SMOOTHFOG", &Options::smooth_fog),
    option_rows::off("-NSMOOTHFOG", &Options::smooth_fog),
    option_rows::on("-FPS", &Options::show_fps),
    option_rows::off("-NFPS", &Options::show_fps),
    // Timing and physics
    option_rows::special("-SIMHZ", Match::prefix, ValueForm::attached, Special::sim_hz),
    option_rows::on("-DETERMINISTIC", &Options::deterministic),
    option_rows::on("-TICK16", &Options::deterministic),
    option_rows::off("-NDETERMINISTIC", &Options::deterministic),
    option_rows::off("-NTICK16", &Options::deterministic),
    option_rows::on("-INTERP", &Options::interp),
    option_rows::off("-NINTERP", &Options::interp),
    option_rows::special("-INTERPTGT", Match::exact, ValueForm::none, Special::ignored),
    option_rows::special("-NINTERPTGT", Match::exact, ValueForm::none, Special::ignored),
    option_rows::on("-FCD", &Options::fcd),
    option_rows::off("-NFCD", &Options::fcd),
    option_rows::on("-FVZ", &Options::fvz),
    option_rows::off("-NFVZ", &Options::fvz),
    option_rows::number("-FVZS", ValueForm::attached, &Options::fvz_strength, 1, 1000),
    option_rows::on("-FWALL", &Options::fwall),
    option_rows::off("-NFWALL", &Options::fwall),
    // Input
    option_rows::on("-MI", &Options::modern_input),
    option_rows::off("-NMI", &Options::modern_input),
    option_rows::on("-MIEV", &Options::modern_events),
    option_rows::off("-NMIEV", &Options::modern_events),
    option_rows::key("-KPANEL", &Options::key_panel),
    option_rows::key("-KFWD", &Options::key_fwd),
    option_rows::key("-KBACK", &Options::key_back),
    option_rows::key("-KLEFT", &Options::key_left),
    option_rows::key("-KRIGHT", &Options::key_right),
    option_rows::on("-CURLOCK", &Options::cursor_lock),
    option_rows::off("-NCURLOCK", &Options::cursor_lock),
    option_rows::on("-ML", &Options::mouse_look),
    option_rows::off("-NML", &Options::mouse_look),
    option_rows::number("-MLX", ValueForm::attached, &Options::mlx, 1, 1000),
    option_rows::number("-MLY", ValueForm::attached, &Options::mly, 1, 1000),
    option_rows::on("-JL", &Options::joy_look),
    option_rows::off("-NJL", &Options::joy_look),
    option_rows::on("-JLINV", &Options::joy_look_invert),
    option_rows::off("-NJLINV", &Options::joy_look_invert),
    option_rows::number("-JLAX", ValueForm::attached, &Options::jlax, 0, 31),
    option_rows::number("-JLAY", ValueForm::attached, &Options::jlay, 0, 31),
    option_rows::number("-JLDZ", ValueForm::attached, &Options::jldz, 0, 90),
    option_rows::number("-JLX", ValueForm::attached, &Options::jlx, 1, 1000),
    option_rows::number("-JLY", ValueForm::attached, &Options::jly, 1, 1000),
    option_rows::on("-JSTRAFE", &Options::joy_strafe),
    option_rows::off("-NJSTRAFE", &Options::joy_strafe),
    option_rows::number("-JSAX", ValueForm::attached, &Options::jsax, 0, 31),
    option_rows::number("-JSAY", ValueForm::attached, &Options::jsay, 0, 31),
    option_rows::on("-JBIND", &Options::joy_binds),
    option_rows::off("-NJBIND", &Options::joy_binds),
    option_rows::on("-REBIND", &Options::rebinds),
    option_rows::off("-NREBIND", &Options::rebinds),
    // Compatibility and content
    option_rows::on("-V356", &Options::v356),
    option_rows::off("-NV356", &Options::v356),
    option_rows::on("-V308", &Options::v308),
    option_rows::off("-NV308", &Options::v308),
    option_rows::on("-V368", &Options::v368),
    option_rows::off("-NV368", &Options::v368),
    option_rows::on("-V368Z", &Options::v368z),
    option_rows::off("-NV368Z", &Options::v368z),
    option_rows::on("-PATCH", &Options::patch),
    option_rows::off("-NOPATCH", &Options::patch),
    option_rows::on("-PROFILE", &Options::profile),
    option_rows::off("-NOPROFILE", &Options::profile),
    option_rows::on("-IWDL", &Options::internal_wdl),
    option_rows::off("-NIWDL", &Options::internal_wdl),
    option_rows::on("-OGGCD", &Options::ogg_cd),
    option_rows::off("-NOGGCD", &Options::ogg_cd),
    // Diagnostics
    option_rows::special("-HERECHECK", Match::prefix, ValueForm::optional_number, Special::herecheck),
    option_rows::special("-FUZZWALK", Match::prefix, ValueForm::attached_eq, Special::fuzzwalk),
    option_rows::on("-MTRACE", &Options::mtrace),
    option_rows::number("-FRAMES", ValueForm::attached_eq, &Options::frames, 0),
    // Help: the start-up prints the usage text when one of these is the first argument.
    option_rows::special("-?", Match::exact, ValueForm::none, Special::ignored),
    option_rows::special("?", Match::exact, ValueForm::none, Special::ignored),
    option_rows::special("/?", Match::exact, ValueForm::none, Special::ignored),
};

// Finds no script for an archive unless told otherwise; the resources layer answers from
// known-games.txt.
class KnownGames {
 public:
  virtual ~KnownGames() = default;
  struct Found {
    bool found = false;
    std::string archive;  // empty when the match is a script
    std::string script;
  };
  // A known game among the files of a folder (start without arguments).
  virtual Found find_in_folder(std::string_view folder) { return {}; }
  // The script listed for an archive, or "" when there is none.
  virtual std::string script_for_archive(std::string_view archive) { return {}; }
};

// Processes the words from the second on (the first is the program or source name); later words
// override earlier ones. Unknown words print "\n option  %s  unknown " and are skipped.
void parse_options(Options& options, std::span<const std::string_view> words, KnownGames* known = nullptr);
void parse_options(Options& options, int count, const char* const* words, KnownGames* known = nullptr);
void parse_options(Options& options, const std::vector<std::string>& words, KnownGames* known = nullptr);

// The usage text printed for "?", "-?", "/?" or a start without a game.
std::string_view usage_text();

// A decimal integer from the leading characters (an optional sign and digits; anything else gives 0),
// saturated to the int range.
int read_number(std::string_view text);

// Whether a word is one of the help words "?", "-?" and "/?".
bool is_help_word(std::string_view word);

}  // namespace orbek::core
