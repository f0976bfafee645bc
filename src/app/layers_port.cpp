// The screen layers over the view: what the frame loop's draw_panels and draw_layers steps hand to
// the renderer's layers (the script's panels, overlays, texts and slots, the map's world and colours,
// the mouse and what it touches) and how a panel button's action reaches the scheduler.
#include <vector>

#include "app/engine_ports.h"
#include "app/world_render_ports.h"
#include "platform/input.h"
#include "render/touch.h"
#include "script/engine_vars.h"
#include "script/layers.h"

namespace orbek::app {
namespace {

// Panel buttons, menu texts and touched textures queue their actions for the next tick.
class QueuedActions final : public render::LayerActions {
 public:
  explicit QueuedActions(ActionRunner& runner) : runner_(runner) {}
  void start(script::Action* action) override { runner_.start_action(action); }
  void start_with(script::Action* action, script::MapObject* my) override { runner_.start_action(action, my); }

 private:
  ActionRunner& runner_;
};

// The inputs of one frame's layers, with the lists they borrow.
struct FrameLayers {
  render::LayerInputs in;
  std::vector<script::ScreenElement*> layers;
  std::vector<const script::Way*> ways;
};

template <class Obj, class Rec>
void fill_slots(std::array<Rec*, 16>& out, const std::array<Obj*, 16>& slots) {
  for (std::size_t i = 0; i < 16; ++i) out[i] = slots[i] ? &slots[i]->record : nullptr;
}

void fill(FrameLayers& f, script::ObjectModel& s, const render::PaletteState& palettes, render::Plane& plane,
          const render::ViewParams& view) {
  f.in.plane = &plane;
  f.in.vars = &s.variables;
  f.in.view = {view.left, view.top, view.left + view.width, view.top + view.height};
  if (view.width <= 0 || view.height <= 0) f.in.view = {0, 0, plane.width, plane.height};
  f.layers = script::layer_list(s);
  f.in.layers = f.layers;
  fill_slots(f.in.text_slots, s.slots.messages);
  fill_slots(f.in.overlay_slots, s.slots.layers);
  fill_slots(f.in.panel_slots, s.slots.panels);
  f.in.pointer = s.slots.mouse_sprite ? &s.slots.mouse_sprite->record : nullptr;
  f.in.map.objects = s.world.objects;
  for (const auto& w : s.list(script::Kind::way)) f.ways.push_back(static_cast<const script::Way*>(w.get()));
  f.in.map.ways = f.ways;
  f.in.map.wall_shades = palettes.wall_shades;
  f.in.map.border_shades = palettes.border_shades;
}

}  // namespace

core::MouseReport SoftwareRenderPort::draw_panels() {
  platform::VideoDevice* device = video_.device();
  if (!device || !screen_open_) return {};
  script::ObjectModel& s = script_.model();
  FrameLayers f;
  fill(f, s, palettes_, device->plane_buffer(), view_->params());
  const bool down = script_.input().state().key_value(platform::kStateMouseLeft) > 0;
  QueuedActions actions(script_.actions());
  const core::MouseReport report = render::update_panels(layers_, f.in, {down, mouse_was_down_}, actions);
  mouse_was_down_ = down;

  // Off the panels the mouse points into the world, at what the player's view drew last, from where
  // the layers kept it.
  const core::MousePoint mouse = report.position.value_or(
      core::MousePoint{fixed_int(s.variables.get(var::MOUSE_X)), fixed_int(s.variables.get(var::MOUSE_Y))});
  render::TouchResult touched;
  if (s.variables.get(var::MOUSE_MODE) > 0 && !layers_.target.panel)
    touched = render::touch_at(*view_, mouse.x, mouse.y, s.variables.get(var::TOUCH_RANGE));
  render::follow_touch(layers_, touched.object, touched.texture, actions);
  return report;
}

core::MouseReport SoftwareRenderPort::draw_layers() {
  platform::VideoDevice* device = video_.device();
  if (!device || !screen_open_) return {};
  FrameLayers f;
  fill(f, script_.model(), palettes_, device->plane_buffer(), view_->params());
  return render::draw_layers(layers_, f.in);
}

}  // namespace orbek::app
