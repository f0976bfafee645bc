// What the mouse can point at, kept from the player's view while it is swept: per view column, the
// pieces of that column front to back (wall pieces, sprite and model pieces, floor and ceiling runs),
// each with its rows and what a hit test needs to decide on it. The hit test (touch.cpp) reads them
// after the frame; nothing is marched through the world again.
//
// The buffers are the view's, sized once with its other pools and reused every frame: recording a
// piece is a store into them, never an allocation. Only the view the pointer uses (the player's) is
// recorded; the VIEW objects' and the second stereo eye's sweeps leave the record alone.
#pragma once

#include <cstdint>
#include <vector>

#include "script/world_records.h"
#include "world/world.h"

namespace orbek::render {

enum class TouchKind : std::uint8_t { wall, sprite, floor, ceiling };

// What a sprite piece shows: an image column, from image row v16 at its bottom row upward.
struct TouchTexels {
  const std::uint8_t* texels = nullptr;  // bottom texel first
  std::uint32_t v16 = 0, step16 = 0;
  std::uint32_t rows = 0;  // the column's height
};

// One piece of a column: 24 bytes, as few stores as the sweep can afford per piece. Pointers stay
// valid while the world they came from stands (`TouchRecord` tells when it no longer does).
struct TouchPiece {
  union Of {
    script::MapObject* object;     // a wall piece's wall, a sprite's thing or actor
    const script::Region* region;  // a floor or ceiling run: the level whose plane it shows
  } of{nullptr};
  float depth = 0;                  // a wall or sprite: view depth, units
  std::int16_t top = 0, bottom = 0;  // view rows [top, bottom)
  TouchKind kind = TouchKind::wall;
  std::uint32_t texels = 0;  // a sprite: its entry in `TouchRecord::texels`
};

struct TouchRecord {
  // Where the next piece goes and the end of the room; both the same while the view being swept is
  // not the one the pointer uses, so that recording then stops at one compare.
  TouchPiece* next = nullptr;
  TouchPiece* end = nullptr;
  bool recording = false;  // the view being swept is the one the pointer uses
  bool valid = false;      // a view was recorded
  bool ran_out = false;    // the last view had more pieces than room: the buffers grow before the next

  std::vector<TouchPiece> pieces;
  std::vector<TouchTexels> texels;
  std::uint32_t texel_count = 0;
  const TouchPiece* mark = nullptr;              // where the column being swept began
  std::vector<const TouchPiece*> column_first;  // per view column: its pieces are [first, last)
  std::vector<const TouchPiece*> column_last;

  // The view the record was made in.
  int left = 0, top = 0, width = 0, height = 0;
  bool half_resolution = false;
  double horizon = 0, focal_y = 0;
  double eye = 0;  // units
  Fixed cam_x = 0, cam_y = 0;
  // The world it was made from: a world made anew (a level change, a reload) leaves its pieces
  // pointing at records that are gone; a wall that only moved does not.
  const world::WorldState* world = nullptr;
  std::uint32_t version = 0;
  const script::MapObject* head = nullptr;
  int object_count = 0, region_count = 0, vertex_count = 0;

  // The view being swept is not the pointer's (again): nothing more is recorded.
  void stop() {
    recording = false;
    end = next;
  }
  // A piece of rows [r0, r1), never empty (the sweep records only pieces that cover rows).
  TouchPiece* take(int r0, int r1) {
    if (next == end) {
      ran_out |= recording;
      return nullptr;
    }
    TouchPiece* p = next++;
    p->top = static_cast<std::int16_t>(r0);
    p->bottom = static_cast<std::int16_t>(r1);
    return p;
  }
};

// The column just swept owns the pieces recorded since the previous one.
inline void record_touch_column(TouchRecord& t, int c) {
  if (!t.recording) return;
  t.column_first[static_cast<std::size_t>(c)] = t.mark;
  t.column_last[static_cast<std::size_t>(c)] = t.next;
  t.mark = t.next;
}

// The callers below pass only pieces that cover rows.
inline void record_touch_wall(TouchRecord& t, script::MapObject& wall, double depth, int r0, int r1) {
  TouchPiece* p = t.take(r0, r1);
  if (!p) return;
  p->of.object = &wall;
  p->depth = static_cast<float>(depth);
  p->kind = TouchKind::wall;
}

// A sprite or model piece whose lowest row is r1 - 1, `count` rows high, showing column `col` of the
// image `pixels` (columns of `rows` texels) from image row v16 upward.
inline void record_touch_sprite(TouchRecord& t, script::MapObject& object, double depth, int r1, int count,
                                const std::uint8_t* pixels, int col, int rows, std::int64_t v16, std::int64_t step16) {
  if (t.texel_count >= t.texels.size()) {
    t.ran_out |= t.recording;
    return;
  }
  TouchPiece* p = t.take(r1 - count, r1);
  if (!p) return;
  p->of.object = &object;
  p->depth = static_cast<float>(depth);
  p->kind = TouchKind::sprite;
  p->texels = t.texel_count;
  t.texels[t.texel_count++] =
      TouchTexels{pixels + static_cast<std::size_t>(col) * static_cast<std::size_t>(rows),
                  static_cast<std::uint32_t>(v16), static_cast<std::uint32_t>(step16), static_cast<std::uint32_t>(rows)};
}

inline void record_touch_flat(TouchRecord& t, const script::Region& level, bool ceiling, int r0, int r1) {
  TouchPiece* p = t.take(r0, r1);
  if (!p) return;
  p->of.region = &level;
  p->kind = ceiling ? TouchKind::ceiling : TouchKind::floor;
}

}  // namespace orbek::render
