// Test doubles for the core's ports: each records its calls in one shared log, in order, and answers
// what the test sets.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "core/core.h"

namespace orbek::core::testing_support {

using Log = std::vector<std::string>;

// Time stands still unless a test moves ns or sets frame_step_ns; sleep_ms only adds to slept_ms
// and never advances ns.
class FakeClock final : public Clock {
 public:
  std::uint64_t ns = 5'000'000'000;  // nonzero: a clock that reads 0 is missing
  std::uint64_t frame_step_ns = 0;   // time that passes inside each frame
  std::uint64_t now_ns() override { return ns; }
  std::uint64_t now_ms() override { return ns / 1'000'000; }
  void sleep_ms(std::uint32_t ms) override { slept_ms += ms; }
  // Each frame_begin advances ns by frame_step_ns, which is how the frame-locked tests make time
  // pass inside a frame.
  void frame_begin(int) override { ns += frame_step_ns; }
  std::uint64_t slept_ms = 0;
};

// Storage for the engine variables the core uses.
struct SlotValues {
  // TIME_CORR starts at 1024 and the three TIME_ counters at 7, so a test can see a frame
  // overwrite them; the frame test expects them zeroed.
  Fixed eye_dist = 0, mickey_x = 0, mickey_y = 0, time_corr = 1024, time_fac = 0, time_total = 0, ticks = 0,
        total_time = 0, total_frames = 0, time_actions = 7, time_targets = 7, time_objects = 7, result = 0,
        player_x = 0, player_y = 0, player_z = 0, player_angle = 0, player_tilt = 0, player_vx = 0, player_vy = 0,
        player_vrot = 0, mouse_x = 0, mouse_y = 0, screen_x = 0, screen_y = 0, screen_width = 0, screen_hgt = 0,
        render_mode = 0, node = 0;
  VariableSlots slots;  // bound to the values above; every other variable's slot is empty
  // Binds the slots and points the core's variables at them.
  void bind(const VariableSlots*& variables) {
    // Each pair ties a variable identifier to its field. bind installs them and then points the
    // core at slots, so this SlotValues must outlive any use of that core state that reads
    // variables.
    const std::pair<var::Id, Fixed*> cells[] = {
        {var::EYE_DIST, &eye_dist},         {var::MICKEY_X, &mickey_x},         {var::MICKEY_Y, &mickey_y},
        {var::TIME_CORR, &time_corr},       {var::TIME_FAC, &time_fac},         {var::TIME_TOTAL, &time_total},
        {var::TICKS, &ticks},               {var::TOTAL_TIME, &total_time},     {var::TOTAL_FRAMES, &total_frames},
        {var::TIME_ACTIONS, &time_actions}, {var::TIME_TARGETS, &time_targets}, {var::TIME_OBJECTS, &time_objects},
        {var::RESULT, &result},             {var::PLAYER_X, &player_x},         {var::PLAYER_Y, &player_y},
        {var::PLAYER_Z, &player_z},         {var::PLAYER_ANGLE, &player_angle}, {var::PLAYER_TILT, &player_tilt},
        {var::PLAYER_VX, &player_vx},       {var::PLAYER_VY, &player_vy},       {var::PLAYER_VROT, &player_vrot},
        {var::MOUSE_X, &mouse_x},           {var::MOUSE_Y, &mouse_y},           {var::SCREEN_X, &screen_x},
        {var::SCREEN_Y, &screen_y},         {var::SCREEN_WIDTH, &screen_width}, {var::SCREEN_HGT, &screen_hgt},
        {var::RENDER_MODE, &render_mode},   {var::NODE, &node}};
    for (const auto& [id, cell] : cells) slots.bind(id, cell);
    variables = &slots;
  }
};

// Appends to the log that all the fakes share; log must be set, as Fakes' constructor does, before
// any note is made.
struct Recorder {
  Log* log;
  void note(const std::string& what) const { log->push_back(what); }
};

struct FakeVideo : VideoPort, Recorder {
  bool start_ok = true;
  std::vector<Poll> polls;  // answered in order, then "nothing happened"
  std::size_t next_poll = 0;
  // pointer_lock uses this width when SCREEN_WIDTH is not positive.
  int plane_w = 320, plane_h = 200;
  std::string box_title, box_text;
  bool start(const Options&) override {
    note("video.start");
    return start_ok;
  }
  void shutdown() override { note("video.shutdown"); }
  // Once polls is used up, every call returns a default Poll.
  Poll poll_events() override { return next_poll < polls.size() ? polls[next_poll++] : Poll{}; }
  void prepare_loading_screen() override { note("video.prepare_loading_screen"); }
  void show_loading(const char* text) override { note(std::string("video.show_loading ") + text); }
  void set_stereo(bool on) override { note(on ? "video.stereo on" : "video.stereo off"); }
  void present() override { note("video.present"); }
  void plane_size(int& w, int& h) override { w = plane_w, h = plane_h; }
  // Logs the box and keeps the last title and text for checks.
  void show_error_box(const char* title, const char* text) override {
    note(std::string("video.box ") + title);
    box_title = title;
    box_text = text;
  }
};

struct FakeRender : RenderPort, Recorder {
  bool screen_ok = true, palette_ok = true;
  // Runs inside compose_views, so tests can read the player variables as they stand while the
  // views are composed.
  std::function<void()> on_compose;
  bool open_game_screen() override {
    note("render.open_game_screen");
    return screen_ok;
  }
  bool activate_first_palette() override {
    note("render.activate_first_palette");
    return palette_ok;
  }
  void palette_animation_step(Fixed) override { note("render.palette_animation_step"); }
  ViewReport compose_views() override {
    note("render.compose_views");
    if (on_compose) on_compose();
    return {};
  }
  void gl_world_pass() override { note("render.gl_world_pass"); }
  void end_of_view() override { note("render.end_of_view"); }
  MouseReport draw_panels() override {
    note("render.draw_panels");
    return {};
  }
  MouseReport draw_layers() override {
    note("render.draw_layers");
    return {};
  }
};

struct FakeInput : InputPort, Recorder {
  InputDevices devices;
  int tick_report = 0;
  // live_input returns &live only when has_live is set and null otherwise, so the latching tests
  // must set has_live.
  LatchedInput live;
  bool has_live = false;
  std::vector<std::int16_t> axes;
  void clear_all() override { note("input.clear_all"); }
  InputDevices detect_devices(const Options&) override {
    note("input.detect_devices");
    return devices;
  }
  int input_tick() override {
    note("input.tick");
    return tick_report;
  }
  LatchedInput* live_input() override { return has_live ? &live : nullptr; }
  // Copies at most count values and at most axes.size() values, returning how many were copied;
  // the caller handles any axis beyond that number.
  int read_gamepad_axes(std::int16_t* out, int count) override {
    int n = 0;
    for (; n < count && n < static_cast<int>(axes.size()); ++n) out[n] = axes[static_cast<std::size_t>(n)];
    return n;
  }
  void set_game_keyboard() override { note("input.set_game_keyboard"); }
};

struct FakeAudio : AudioPort, Recorder {
  AudioStart answer;
  // Stays -1 until start is called, then holds the request passed.
  int requested = -1;
  AudioStart start(int request) override {
    note("audio.start");
    requested = request;
    return answer;
  }
  void adopt_device_result() override { note("audio.adopt_device_result"); }
  void stop_all() override { note("audio.stop_all"); }
  void follow_volume() override { note("audio.follow_volume"); }
  void stop_cd_and_music() override { note("audio.stop_cd_and_music"); }
  void restart_music() override { note("audio.restart_music"); }
};

struct FakeScript : ScriptPort, Recorder {
  // Must point at the core state's error log before a failing pass runs; Fakes sets it.
  ErrorLog* errors = nullptr;
  bool fail_first_pass = false, fail_script = false, fail_compile = false, script_missing = false;
  bool text_input = false;
  const char* exit_text = nullptr;
  // Runs inside run_scheduler, which the core calls once per simulation tick, so Rig counts ticks
  // with it.
  std::function<void()> on_scheduler;
  void reset() override { note("script.reset"); }
  void seed_random(std::uint32_t seed) override { note("script.seed_random " + std::to_string(seed)); }
  Result read_first_pass(const char* name) override {
    note(std::string("script.read_first_pass ") + name);
    // A failing pass reports one error to the log and also returns failed.
    if (fail_first_pass) errors->report();
    return fail_first_pass ? Result::failed : Result::done;
  }
  void create_predefined_objects() override { note("script.create_predefined_objects"); }
  Result create_engine_variables(const VariableSlots*&) override {
    note("script.create_engine_variables");
    return Result::done;
  }
  Result read_internal_script() override {
    note("script.read_internal_script");
    return Result::done;
  }
  Result read_script(const char* name) override {
    note(std::string("script.read_script ") + name);
    if (fail_script) errors->report();
    return fail_script ? Result::failed : Result::done;
  }
  Result compile_actions() override {
    note("script.compile_actions");
    if (fail_compile) errors->report();
    return fail_compile ? Result::failed : Result::done;
  }
  bool script_exists(const char* name) override {
    note(std::string("script.script_exists ") + name);
    return !script_missing;
  }
  void drop_script_defines() override { note("script.drop_script_defines"); }
  void drop_object_names() override { note("script.drop_object_names"); }
  void release_all_objects(unsigned mask) override { note("script.release_all_objects " + std::to_string(mask)); }
  const char* exit_message() override { return exit_text; }
  void run_if_start() override { note("script.run_if_start"); }
  void run_scheduler() override {
    note("script.run_scheduler");
    if (on_scheduler) on_scheduler();
  }
  void run_if_load() override { note("script.run_if_load"); }
  bool text_input_active() override { return text_input; }
  void end_text_input() override { note("script.end_text_input"); }
};

struct FakeWorld : WorldPort, Recorder {
  Result map_result = Result::done, build_result = Result::done;
  std::function<void()> on_move_player;
  std::function<RegionRef(Fixed, Fixed)> geometry;
  RegionRef here;
  std::vector<WallInfo> walls;
  std::function<bool(std::uint32_t, Fixed&, Fixed&)> openings;
  void reset() override { note("world.reset"); }
  Result read_map(const char* name) override {
    // A null name is logged as "(script's)".
    note(std::string("world.read_map ") + (name ? name : "(script's)"));
    return map_result;
  }
  void link_world() override { note("world.link_world"); }
  Result build_level() override {
    note("world.build_level");
    return build_result;
  }
  void record_player_start() override { note("world.record_player_start"); }
  void move_objects() override { note("world.move_objects"); }
  void move_player() override {
    note("world.move_player");
    if (on_move_player) on_move_player();
  }
  // Without geometry, every position maps to a default RegionRef.
  RegionRef region_at(Fixed x, Fixed y) override { return geometry ? geometry(x, y) : RegionRef{}; }
  RegionRef here_region() override { return here; }
  int wall_count() override { return static_cast<int>(walls.size()); }
  bool wall(int i, WallInfo& out) override {
    // at() throws std::out_of_range for an index outside walls; any other index is answered with
    // success.
    out = walls.at(static_cast<std::size_t>(i));
    return true;
  }
  // Without an openings function it returns false and leaves x and y as they were.
  bool opening(std::uint32_t pick, Fixed& x, Fixed& y) override { return openings && openings(pick, x, y); }
};

struct FakeResources : ResourcePort, Recorder {
  int resources = 0;
  Found known;
  bool flic_playing = false, flic_starting = false;
  int open_archive(const char* name) override {
    note(std::string("resources.open_archive ") + name);
    return resources;
  }
  Found find_in_folder(std::string_view folder) override {
    note("resources.find_in_folder " + std::string(folder));
    return known;
  }
  void apply_profiles(CoreState&) override { note("resources.apply_profiles"); }
  // Ignores its argument and answers flic_playing.
  bool flic_step(std::uint32_t) override { return flic_playing; }
  bool flic_about_to_start() override { return flic_starting; }
};

struct FakeSaves : SavesPort, Recorder {
  // Every request is recorded in carried and answered with this outcome, 1 by default.
  int outcome = 1;
  std::vector<Request> carried;
  void demo_before_frame() override { note("saves.demo_before_frame"); }
  void demo_after_frame() override { note("saves.demo_after_frame"); }
  void demo_read_frame() override { note("saves.demo_read_frame"); }
  void demo_write_frame() override { note("saves.demo_write_frame"); }
  void network_setup() override { note("saves.network_setup"); }
  void network_exchange() override { note("saves.network_exchange"); }
  int carry_out_request(const Request& r) override {
    note("saves.carry_out_request");
    carried.push_back(r);
    return outcome;
  }
};

struct FakeFrontend : FrontendPort, Recorder {
  Launch launch;
  std::vector<std::string> settings_words;  // parsed as the settings file's args
  void apply_settings_file(CoreState& s) override {
    note("frontend.apply_settings_file");
    // Settings words are parsed into the state's options only if any were given.
    if (!settings_words.empty()) parse_options(s.options, settings_words);
  }
  Launch run_launcher(const char* program) override {
    note(std::string("frontend.run_launcher ") + program);
    return launch;
  }
};

struct FakeHost : HostPort, Recorder {
  std::string base = "/games/quest/";
  bool chdir_ok = true;
  // 512 MiB by default; set it to an empty optional to report no figure.
  std::optional<std::uint64_t> memory = std::uint64_t{512} << 20;
  std::string base_path() override { return base; }
  bool change_directory(const std::string& folder) override {
    note("host.change_directory " + folder);
    return chdir_ok;
  }
  std::optional<std::uint64_t> available_memory() override { return memory; }
};

// Every port as a fake, wired to one log and one core state.
struct Fakes {
  // Declared first, so it exists before the fakes that point at it.
  Log log;
  FakeVideo video;
  FakeRender render;
  FakeInput input;
  FakeAudio audio;
  FakeScript script;
  FakeWorld world;
  FakeResources resources;
  FakeSaves saves;
  FakeFrontend frontend;
  FakeHost host;
  EngineServices services;

  // Points every recorder at the one log, lets the script fake report into state.errors and
  // gathers the fakes into services; state must outlive this object.
  explicit Fakes(CoreState& state) {
    for (Recorder* r : std::initializer_list<Recorder*>{&video, &render, &input, &audio, &script, &world, &resources,
                                                        &saves, &frontend, &host})
      r->log = &log;
    script.errors = &state.errors;
    services = EngineServices{&video, &render, &input, &audio, &script, &world, &resources, &saves, &frontend, &host};
  }
  // Copying is deleted because the recorders and services hold pointers into this object, and a
  // copy would still write to the original's log and call the original's fakes.
  Fakes(const Fakes&) = delete;
  Fakes& operator=(const Fakes&) = delete;

  // The log entries that begin with a prefix, in order.
  Log only(const std::string& prefix) const {
    Log out;
    // rfind with a start of 0 can only match at position 0, so this is a starts-with test.
    for (const std::string& e : log)
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }
  int count(const std::string& entry) const {
    int n = 0;
    // Counts exact matches only, so an entry with extra text after it is not counted.
    for (const std::string& e : log) n += e == entry;
    return n;
  }
};

}  // namespace orbek::core::testing_support
