/*
 * Turns command-line words into an Options value. parse_options reads each word after the first. A
 * word that names the game goes to game_name. A "--" word goes to modern_option. Any other word is
 * tried against kOptionTable rows in order, and the first match hands its value to apply, which
 * writes the member through the row's member pointer or handles it as a special case. A value is
 * either attached to the word or taken from the next word, which is then skipped. After all words
 * are read, a named archive with no script gets a derived script name.
 */
#include "core/options.h"

#include <algorithm>
#include <cstdint>

#include "core/console.h"
#include "core/keys.h"

namespace orbek::core {
namespace {

// These equal the initial script_name and archive_name in Options, so comparing against them after
// the loop tells whether either name was ever set.
constexpr std::string_view kDefaultScript = ".WDL";
constexpr std::string_view kDefaultArchive = ".WRS";

bool starts_with_no_case(std::string_view word, std::string_view prefix) {
  return word.size() >= prefix.size() && equal_no_case(word.substr(0, prefix.size()), prefix);
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

// Strips a single '=' or ':' so "-RESW=800", "-RESW:800" and "-RESW800" all read the same; "==800"
// leaves "=800", which reads as 0.
std::string_view skip_separator(std::string_view value) {
  if (!value.empty() && (value.front() == '=' || value.front() == ':')) value.remove_prefix(1);
  return value;
}

// Skips blanks and tabs, takes an optional sign, then digits up to the first non-digit; no digits
// gives 0. For example, "-12x" gives -12.
std::int64_t read_wide(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping the value at each digit keeps value * 10 + 9 well inside the 64-bit range, so long
    // digit runs cannot overflow.
    if (value > (std::int64_t{1} << 40)) value = std::int64_t{1} << 40;  // far beyond any setting
  }
  return negative ? -value : value;
}

// Unlike read_wide, this skips no blanks: "+5" passes but " 5" fails.
bool starts_with_number(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  return !text.empty() && text.front() >= '0' && text.front() <= '9';
}

void unknown(std::string_view word) {
  console_print("\n option  %.*s  unknown ", static_cast<int>(word.size()), word.data());
}

// Splits at the first comma; without one, the whole word is both name and value, so "FOO" gives
// FOO=FOO and "FOO,1" gives FOO=1. A name seen before, compared without case, is replaced in its
// old position instead of added twice.
void define(Options& options, std::string_view value) {
  const std::size_t comma = value.find(',');
  Define d{std::string(value.substr(0, comma)),
           std::string(comma == std::string_view::npos ? value.substr(0, comma) : value.substr(comma + 1))};
  for (Define& old : options.defines)
    if (equal_no_case(old.name, d.name)) {
      old = std::move(d);
      return;
    }
  options.defines.push_back(std::move(d));
}

// A word that does not begin with "-", "?" or "/" names the game.
// A game named with its folder (GAME.WDL is at most 12 characters, a path is not): the folder is kept
// for start-up to enter, and the rest names the game as the family's rules say.
std::string_view split_game_folder(Options& options, std::string_view word) {
  // The folder keeps its trailing separator: "games/x/GAME.WDL" stores "games/x/" and returns
  // "GAME.WDL". A later path overwrites the stored folder.
  const std::size_t cut = word.find_last_of("/\\");
  if (cut == std::string_view::npos) return word;
  options.game_folder.assign(word.substr(0, cut + 1));
  return word.substr(cut + 1);
}

void game_name(Options& options, std::string_view word) {
  word = split_game_folder(options, word);
  // With an extension, the name is uppercased and sets only one field: "game.wrs" sets archive
  // "GAME.WRS" and leaves the script default for the step after the loop.
  if (word.find('.') != std::string_view::npos) {
    const std::string name = upper(word);
    if (name.find(".WRS") != std::string::npos)
      options.archive_name.assign(name);
    else
      options.script_name.assign(name);
    return;
  }
  // Without an extension, the name is cut to 8 characters and sets both names: "mygamelong" gives
  // "mygamelo.WDL" and "mygamelo.WRS".
  const std::string stem(word.substr(0, 8));
  options.script_name.assign(stem + ".WDL");
  options.archive_name.assign(stem + ".WRS");
}

// The program's own options, in a namespace of their own: no family option begins with "--".
bool modern_option(Options& options, std::string_view word) {
  // Switches match only without '=', and valued options only with it, so "--headless=1" and a bare
  // "--frames" both come back unknown.
  const std::size_t eq = word.find('=');
  const std::string_view name = word.substr(0, eq);
  const std::string_view value = eq == std::string_view::npos ? std::string_view{} : word.substr(eq + 1);
  const bool has_value = eq != std::string_view::npos;
  if (!has_value && equal_no_case(name, "--headless")) {
    options.headless = true;
  } else if (!has_value && equal_no_case(name, "--help")) {
    options.help = true;
  } else if (!has_value && equal_no_case(name, "--check")) {
    options.check = true;
  } else if (has_value && equal_no_case(name, "--frames") && starts_with_number(value) && read_wide(value) >= 0) {
    options.frame_limit = read_wide(value);
  } else if (has_value && equal_no_case(name, "--screenshot") && !value.empty()) {
    options.screenshot = std::string(value);
  } else if (has_value && equal_no_case(name, "--audio-out") && !value.empty()) {
    options.audio_out = std::string(value);
  } else {
    return false;
  }
  return true;
}

// Applies a matched row; returns false when the value is not acceptable and the word is unknown.
bool apply(Options& options, const OptionRow& row, std::string_view value) {
  if (row.flag) {
    options.*row.flag = row.flag_value;
    return true;
  }
  // This test must come before the number branch, because key rows also carry a number member. An
  // empty value or an unknown key name rejects the word; "NONE" gives code 0.
  if (row.form == ValueForm::key_name) {
    const int code = equal_no_case(value, "NONE") ? 0 : key_code(value);
    if (value.empty() || code < 0) return false;
    options.*row.number = code;
    return true;
  }
  // A row without a value stores set_to (as -OM and -MODEM do). Otherwise the read value is
  // clamped to the row's range: "-RESW=50" gives 160, and text with no digits reads as 0 before
  // clamping.
  if (row.number) {
    if (row.form == ValueForm::none)
      options.*row.number = row.set_to;
    else
      options.*row.number = static_cast<int>(std::clamp<std::int64_t>(read_wide(value), row.min, row.max));
    return true;
  }
  switch (row.special) {
    case Special::none:
    case Special::ignored:
      break;
    case Special::script:
      options.script_name.assign(split_game_folder(options, value));
      break;
    case Special::map:
      options.map_name.assign(value);
      break;
    case Special::archive:
      options.archive_name.assign(split_game_folder(options, value));
      break;
    case Special::save_dir:
      options.save_dir.assign(value);
      break;
    case Special::define:
      define(options, value);
      break;
    case Special::data_file:
      // A name without an extension is cut to 8 characters and gets ".WDF": "-WDFsave" gives
      // "save.WDF".
      if (value.find('.') == std::string_view::npos)
        options.data_file.assign(std::string(value.substr(0, 8)) + ".WDF");
      else
        options.data_file.assign(value);
      break;
    case Special::com:
      // The port number is stored with no range check, and the link is marked serial.
      options.com_port = read_number(value);
      options.link_kind = kLinkSerial;
      break;
    case Special::player:
      options.player_name.assign(value);
      break;
    case Special::net_port: {
      // A port outside 1..65534 is dropped silently and the previous port is kept.
      const std::int64_t port = read_wide(value);
      if (port >= 1 && port <= 65534) options.net_port = static_cast<int>(port);
      break;
    }
    case Special::net_ip:
      if (!value.empty()) options.net_ip.assign(value);
      break;
    case Special::no_timer:
      options.music_request = kMusicRequestOff;
      options.sound_request = kSoundRequestOff;
      options.no_cd = true;
      options.timer = false;
      break;
    case Special::fov_value:
      // Any -FOV value, once clamped to 23..143, also turns the override on.
      options.fov = static_cast<int>(std::clamp<std::int64_t>(read_wide(value), 23, 143));
      options.fov_override = true;
      break;
    case Special::sim_hz:
      // Setting a rate, clamped to 1..240, also switches deterministic mode on.
      options.sim_hz = static_cast<int>(std::clamp<std::int64_t>(read_wide(value), 1, 240));
      options.deterministic = true;
      break;
    case Special::herecheck:
      // A bare "-HERECHECK" gives 32 steps; a number is raised to at least 1, so "-HERECHECK=0"
      // gives 1.
      options.herecheck =
          starts_with_number(value) ? static_cast<int>(std::clamp<std::int64_t>(read_wide(value), 1, INT_MAX)) : 32;
      break;
    case Special::fuzzwalk:
      options.fuzzwalk = static_cast<std::uint32_t>(read_wide(value));
      break;
  }
  return true;
}

}  // namespace

// Saturates the 64-bit reading to the int range instead of wrapping.
int read_number(std::string_view text) {
  return static_cast<int>(std::clamp<std::int64_t>(read_wide(text), INT_MIN, INT_MAX));
}

bool is_help_word(std::string_view word) { return word == "?" || word == "-?" || word == "/?"; }

void parse_options(Options& options, std::span<const std::string_view> words, KnownGames* known) {
  // Index 0 is the program or source name and is never parsed.
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (word.empty()) continue;
    // An absolute path names the game too ("/?" and the family's "/" words have no second "/").
    const bool absolute_path = word.front() == '/' && word.find('/', 1) != std::string_view::npos;
    if (absolute_path || (word.front() != '-' && word.front() != '?' && word.front() != '/')) {
      game_name(options, word);
      continue;
    }
    // Because this test comes first, the table rows never see a "--" word.
    if (word.starts_with("--")) {
      if (!modern_option(options, word)) unknown(word);
      continue;
    }
    bool matched = false;
    // Row order decides ties. "-WDLERR" hits its exact row before the "-WDL" prefix row, and
    // "-ENGLISH" reaches the "-E" prefix row with the value "NGLISH", which reads as 0.
    for (const OptionRow& row : kOptionTable) {
      std::string_view value;
      bool consumes_next = false;
      if (row.match == Match::exact) {
        if (!equal_no_case(word, row.name)) continue;
        if (row.form == ValueForm::next_word) {
          // An exact row that needs a next word does not match at the end of the list, so later
          // rows are still tried.
          if (i + 1 >= words.size()) continue;
          value = words[i + 1];
          consumes_next = true;
        }
      } else {
        if (!starts_with_no_case(word, row.name)) continue;
        const std::string_view rest = word.substr(row.name.size());
        switch (row.form) {
          case ValueForm::none:
            break;
          case ValueForm::attached_or_next:
            // The next word is taken even if it begins with '-'.
            if (!rest.empty()) {
              value = rest;
            } else if (i + 1 < words.size()) {
              value = words[i + 1];
              consumes_next = true;
            } else {
              continue;  // nothing to take: the word stays unrecognised
            }
            break;
          case ValueForm::attached:
            // "-SIMHZ" with no digits skips this row, so later rows are still tried.
            if (rest.empty()) continue;
            value = rest;
            break;
          case ValueForm::attached_eq:
            if (rest.empty()) continue;
            value = skip_separator(rest);
            break;
          case ValueForm::key_name:
          case ValueForm::optional_number:
            // The value may be empty: "-HERECHECK" then gives 32, while "-KPANEL" is rejected by
            // apply.
            value = skip_separator(rest);
            break;
          case ValueForm::next_word:
            if (i + 1 >= words.size()) continue;
            value = words[i + 1];
            consumes_next = true;
            break;
        }
      }
      // A matched row ends the search even when apply rejects the value; that prints unknown once,
      // and a consumed next word is still skipped.
      matched = true;
      if (!apply(options, row, value)) unknown(word);
      if (consumes_next) ++i;
      break;
    }
    if (!matched) unknown(word);
  }

  // A named archive without a script: the known games may list its script, else the archive's stem.
  if (equal_no_case(options.script_name.view(), kDefaultScript) &&
      !equal_no_case(options.archive_name.view(), kDefaultArchive)) {
    // Applies only when the script is still the default and an archive was named. Without known
    // games, or when they have no answer, the name comes from the archive's stem.
    std::string script = known ? known->script_for_archive(options.archive_name.view()) : std::string();
    if (script.empty()) {
      const std::string_view archive = options.archive_name.view();
      const std::size_t point = archive.rfind('.');
      // The stem runs up to the last dot and is cut to 8 characters: "LONGNAME1.WRS" gives
      // "LONGNAME.WDL". A name with no dot uses its first 8 characters.
      script = std::string(archive.substr(0, std::min<std::size_t>(point, 8))) + ".WDL";
    }
    options.script_name.assign(script);
  }
}

void parse_options(Options& options, int count, const char* const* words, KnownGames* known) {
  // A negative count is treated as zero. The views live only for the call, and every value is
  // copied into Options.
  std::vector<std::string_view> views(words, words + (count > 0 ? count : 0));
  parse_options(options, views, known);
}

void parse_options(Options& options, const std::vector<std::string>& words, KnownGames* known) {
  std::vector<std::string_view> views(words.begin(), words.end());
  parse_options(options, views, known);
}

// The text is a static constant, so the returned view stays valid for the whole run.
std::string_view usage_text() {
  static constexpr std::string_view kUsage =
      "\nUse: PELOR name[.WDL] [options]"
      "\n -WDL <WDL file>  -WMP <WMP file>"
      "   -WRS <WRS file>"
      " -DIR path  Path for saving         -D name[,val]  Define name\n"
      " -NODE n    Node # (0..1)           -COM n         Com port # (1..4)\n"
      " -R    Demo Record Mode             -P    Demo Replay Mode\n"
      " -NJ   Disable joystick             -NM   Disable mouse\n"
      " -OS   Disable sound                -OM   Disable music\n"
      " -OCD  Disable CD audio             -OT   Disable sound,music,CD,timer\n"
      " -AD   Use Adlib/OPL2 (default)     -RO   Use Wavetable/MPU401 for music\n"
      " -- windows runtime module ---------------------------------------------\n"
      " -WND  Start in window mode         -3D_SIMEYE SimulEye Shutter glasses\n"
      " -IPX  IPX network mode             -MODEM     2-player via modem\n"
      " -TCP  TCP/IP network mode"
      "\n -?    Help";
  return kUsage;
}

}  // namespace orbek::core
