// The screen layers over the view: what the frame loop's draw_panels and draw_layers steps hand to
// the renderer's layers (the script's panels, overlays, texts and slots, the map's world and colours,
// the mouse) and how a panel button's action reaches the scheduler.
#include <vector>

#include "app/engine_ports.h"
#include "app/world_render_ports.h"
#include "platform/input.h"
#include "script/engine_vars.h"

namespace orbek::app {
namespace {

// Panel buttons and menu texts queue their actions for the next tick.
class QueuedActions final : public render::LayerActions {
 public:
  explicit QueuedActions(ActionRunner& runner) : runner_(runner) {}
  void start(script::Action* action) override { runner_.start_action(action); }

 private:
  ActionRunner& runner_;
};

}  // namespace

namespace {

struct FrameLayers {
  render::LayerInputs in;
  std::vector<const script::Way*> ways;
};

void fill_map(FrameLayers& f, script::ObjectModel& s, const render::PaletteState& palettes) {
  f.in.map.objects = s.world.objects;
  for (const auto& w : s.list(script::Kind::way)) f.ways.push_back(static_cast<const script::Way*>(w.get()));
  f.in.map.ways = f.ways;
  f.in.map.wall_shades = palettes.wall_shades;
  f.in.map.border_shades = palettes.border_shades;
}

}  // namespace

void SoftwareRenderPort::draw_panels() {}

void SoftwareRenderPort::draw_layers() {
  platform::VideoDevice* device = video_.device();
  if (!device || !screen_open_) return;
  script::ObjectModel& s = script_.model();
  FrameLayers f;
  f.in.plane = &device->plane_buffer();
  f.in.vars = &s.variables;
  const render::ViewParams& p = view_.params();
  f.in.view = {p.left, p.top, p.left + p.width, p.top + p.height};
  fill_map(f, s, palettes_);
  render::draw_layers(layers_, f.in);
}

}  // namespace orbek::app
