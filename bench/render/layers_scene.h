// The screen layers of the demo game as a frame of it draws them: its status panel (redrawn in full
// every frame), its message text, its emblem overlay, a text of 200 characters in its font, and the
// map mode over the whole frame. Shared by layers_bench and layers_frames.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "render/layers.h"
#include "script/layers.h"
#include "worlds.h"

namespace orbek::bench {

struct LayersScene {
  script::String long_string;
  script::TextRecord long_text;
  std::vector<script::ScreenElement*> layers;
  std::vector<const script::Way*> ways;
  render::LayerInputs in;
  render::LayerState state;

  // Over a level loaded from the demo game and a harness that renders it.
  LayersScene(script::ObjectModel& model, assets::ViewHarness& h) {
    layers = script::layer_list(model);
    std::string text;
    while (text.size() < 200) text += "The quick brown fox jumps over the lazy dog. ";
    long_string.text = text.substr(0, 190) + "\n0123456789";  // 200 characters on two lines
    const auto* message = model.lookup_as<script::Text>("message", script::Kind::text);
    long_text.font = message ? message->record.font : nullptr;
    long_text.shown = &long_string;
    long_text.flags = script::kLayerVisible;
    long_text.pos_x = to_fixed(4);
    long_text.pos_y = to_fixed(300);
    long_text.layer = to_fixed(9);
    layers.push_back(&long_text);
    for (const auto& w : model.list(script::Kind::way)) ways.push_back(static_cast<const script::Way*>(w.get()));
    in.plane = &h.plane;
    in.vars = h.vars;
    in.layers = layers;
    in.view = {0, 0, h.plane.width, h.plane.height};
    in.map.objects = model.world.objects;
    in.map.ways = ways;
    in.map.wall_shades = h.palette.wall_shades;
    in.map.border_shades = h.palette.border_shades;
    // The map over everything, at the scale that fits the level to the frame.
    model.variables.set(var::MAP_MODE, kFixedOne);
    model.variables.set(var::MAP_LAYER, to_fixed(10));
    model.variables.set(var::MAP_EDGE_X2, to_fixed(h.plane.width - 1));
    model.variables.set(var::MAP_EDGE_Y2, to_fixed(h.plane.height - 1));
  }
};

}  // namespace orbek::bench
