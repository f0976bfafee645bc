// Player motion, one tick at a time: turn, measure the last step, walk and wave cycles, the vertical
// and horizontal moves, the eye kept between floor and ceiling, the levels of a stack, and the
// derived motion variables.
#include "world/player.h"

#include <cmath>
#include <cstdio>

#include "core/console.h"
#include "world/internal.h"

namespace orbek::world {

using detail::Wide;

namespace {

constexpr Fixed kEyeMargin = 358;           // 0.35: the eye keeps this far from floor and ceiling
constexpr std::int64_t kLongestStep = 102400;  // (10 units)² in fixed: a longer jump is a teleport
constexpr Fixed kTimeFloor = 4096;          // the vertical step's time factor is at least 4.0

double units(Fixed v) { return static_cast<double>(v) / 1024.0; }
Fixed fixed_of(double v) { return static_cast<Fixed>(std::lround(v * 1024.0)); }

// Angles between -PI and PI, for DELTA_ANGLE.
Fixed signed_angle(Fixed a) {
  Fixed n = normalize_angle(a);
  return n > kPi ? n - kFullTurn : n;
}

using core::AngleMath;

// Step 3: how far the player came since the last tick, and in which direction.
void measure_step(const core::VariableSlots& v, AngleMath math) {
  const Fixed x = v.get(var::PLAYER_X), y = v.get(var::PLAYER_Y);
  const Wide dx = Wide{x} - v.get(var::PLAYER_LAST_X), dy = Wide{y} - v.get(var::PLAYER_LAST_Y);
  const Wide q = (dx * dx + dy * dy) >> kFixedShift;
  const Fixed step = (q > 0 && q <= kLongestStep) ? static_cast<Fixed>(std::sqrt(static_cast<double>(q) * 1024.0)) : 0;
  v.set(var::STEP_DIST, step);
  Fixed move_angle;
  if (dx == 0)
    move_angle = dy >= 0 ? kHalfPi : 4824;
  else if (math == AngleMath::deterministic)
    move_angle = core::cordic::round_back(core::cordic::vector(dx, dy));
  else
    move_angle = fixed_of(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
  v.set(var::DELTA_ANGLE, step > 0 ? signed_angle(static_cast<Fixed>(Wide{v.get(var::PLAYER_ANGLE)} - move_angle)) : 0);
  v.set(var::MOVE_ANGLE, normalize_angle(move_angle));
  if (Fixed* steps = v.cell(var::STEPS)) *steps = detail::wrap_add(*steps, step);
  v.set(var::REAL_SPEED, fixed_mul_round(step, v.get(var::TIME_FAC)));
  v.set(var::PLAYER_LAST_X, x);
  v.set(var::PLAYER_LAST_Y, y);
}

const script::Texture* floor_texture(const Region* r) { return r ? r->floor_tex : nullptr; }

bool has_sound(const script::Texture* t) { return t && t->sound; }
bool loops(const script::Texture* t) { return has_sound(t) && (t->flags & script::kTexSloop); }

// Step 5: the walk cycle, one period of WALK_PERIOD units of walking, a step sound at its start.
void walk_cycle(const core::VariableSlots& v, PlayerMotion& p, Region* here, PlayerHooks* hooks, AngleMath math) {
  if (p.walking) {
    p.walk_distance = detail::wrap_add(p.walk_distance, v.get(var::STEP_DIST));
    Fixed period = v.get(var::WALK_PERIOD);
    if (period > -4 && period < 4) period = period < 0 ? -4 : 4;
    if (std::abs(static_cast<std::int64_t>(p.walk_distance)) < std::abs(static_cast<std::int64_t>(period))) {
      Fixed sine;
      if (math == AngleMath::deterministic) {
        sine = core::deterministic_sin(static_cast<Fixed>(Wide{p.walk_distance} * kPi / period));
      } else {
        const double phase = static_cast<double>(p.walk_distance) * M_PI / static_cast<double>(period);
        sine = fixed_of(std::sin(phase));
      }
      v.set(var::WALK, kFixedOne - 2 * sine);
    } else {
      p.walking = false;
    }
  }
  if (!p.walking && (v.get(var::PLAYER_VX) != 0 || v.get(var::PLAYER_VY) != 0)) {
    const script::Texture* t = floor_texture(here);
    if (v.get(var::PLAYER_HGT) < kFixedOne && has_sound(t) && !loops(t)) {
      p.foot = -p.foot;
      if (hooks && here) hooks->step_sound(*here, p.foot);
    }
    p.walking = true;
    p.walk_distance = 0;
  }
}

// Step 6: the wave, one full turn of a sine per WAVE_PERIOD.
void wave(const core::VariableSlots& v, PlayerMotion& p, Region* here, PlayerHooks* hooks, AngleMath math) {
  const Fixed period = v.get(var::WAVE_PERIOD);
  p.wave_timer = detail::wrap_add(p.wave_timer, v.get(var::TIME_CORR));
  if (period > 0 && p.wave_timer >= period) {
    p.wave_timer -= period;
    const script::Texture* t = floor_texture(here);
    if (v.get(var::REAL_SPEED) > 4 && v.get(var::PLAYER_HGT) <= 0 && loops(t) && hooks && here)
      hooks->floor_loop(*here, true);
  }
  if (math == AngleMath::deterministic) {
    const Wide angle = period != 0 ? Wide{p.wave_timer} * kFullTurn / period : 0;
    v.set(var::WAVE, core::deterministic_sin(detail::clamp32(angle)));
    return;
  }
  const double turn = period != 0 ? static_cast<double>(p.wave_timer) / static_cast<double>(period) : 0.0;
  v.set(var::WAVE, fixed_of(std::sin(turn * 2.0 * M_PI)));
}

Region* lower_level_meeting(Region& r) {
  Region* below = r.below;
  return below && below->ceil_hgt == r.floor_hgt ? below : nullptr;
}

// Steps 11 to 15: the eye between floor and ceiling, the levels of the stack, depth and height.
void keep_eye(WorldState& w, Region*& here, PlayerHooks* hooks) {
  const core::VariableSlots& v = w.script.variables;
  const Fixed x = v.get(var::PLAYER_X), y = v.get(var::PLAYER_Y);
  Fixed floor = 0, ceiling = 0;
  auto heights = [&] {
    region_heights(w, *here, x, y, floor, ceiling);
    v.set(var::FLOOR_HGT, floor);
    v.set(var::CEIL_HGT, ceiling);
  };
  heights();
  Fixed z = v.get(var::PLAYER_Z);
  auto set_z = [&](Fixed target) {
    if (Fixed* impact = v.cell(var::IMPACT_VZ)) *impact = detail::wrap_add(*impact, Wide{target} - z);
    z = target;
    v.set(var::PLAYER_Z, z);
  };
  if (Wide{z} < Wide{ceiling} - kEyeMargin) {
    if (Wide{z} <= Wide{floor} + kEyeMargin) {
      if (here->if_dive) {
        // Water: the player sinks through the floor into the region below.
        if (z < floor) {
          here->dived = true;
          if (hooks) hooks->recompute_view();
        }
      } else {
        set_z(detail::clamp32(Wide{floor} + kEyeMargin));
      }
    }
  } else if (!here->if_arise) {
    set_z(detail::clamp32(Wide{ceiling} - kEyeMargin));
  } else if (z > ceiling) {
    here->arisen = true;
    if (hooks) hooks->recompute_view();
  }

  // Up through the ceiling into the level above, when the stack's levels meet there.
  if (z > ceiling && here->if_arise && here->top && here->top != here) {
    int guard = 0;
    for (Region* l = here->top; l && guard < script::kRegionSlots; l = l->below, ++guard) {
      if (l == here) break;
      if (l->floor_hgt <= here->ceil_hgt) {
        if (l->floor_hgt == here->ceil_hgt) {
          here = l;
          heights();
        }
        break;
      }
    }
  }

  Fixed depth = 0;
  if (Region* lower = lower_level_meeting(*here)) {
    Fixed lower_floor = 0, lower_ceiling = 0;
    region_heights(w, *lower, x, y, lower_floor, lower_ceiling);
    depth = detail::clamp32(Wide{floor} - lower_floor);
    if (here->if_dive && z < floor) {
      here = lower;
      heights();
      depth = 0;
    }
  }
  v.set(var::PLAYER_DEPTH, depth);
  v.set(var::PLAYER_HGT, detail::clamp32(Wide{v.get(var::PLAYER_Z)} - v.get(var::FLOOR_HGT) -
                                         v.get(var::PLAYER_SIZE)));
}

// The HERE mark follows the player's region.
void set_here(script::WorldLists& lists, Region* region) {
  if (lists.player_region == region) {
    if (region) region->flags |= script::kRegHere;
    return;
  }
  if (lists.player_region) lists.player_region->flags &= ~script::kRegHere;
  lists.player_region = region;
  if (region) region->flags |= script::kRegHere | script::kRegVisible;
}

}  // namespace

Fixed facing_angle(Fixed angle, Fixed skip, Fixed min, Fixed max) {
  Fixed a = normalize_angle(angle);
  if (min != 0 && a < min) a = min;
  if (max != 0 && a > max) a = max;
  if (skip > 0) {
    // Walls seen exactly along an axis would sit on a column boundary for many frames; games use
    // SKIP_ANGLE to step over those directions.
    if (a < skip) return skip;
    if (a > kFullTurn - skip) return kFullTurn - skip;
    for (Fixed axis : {kHalfPi, kPi, kPi + kHalfPi}) {
      if (a >= axis - skip && a < axis) return axis - skip;
      if (a >= axis && a < axis + skip) return axis + skip;
    }
  }
  return a;
}

void region_heights(const WorldState& w, const Region& r, Fixed x, Fixed y, Fixed& floor, Fixed& ceiling) {
  const Fixed offset = slope_offset(w, x, y, &r);
  Wide floor_offset = 0;
  if (r.flags & script::kRegFloorAscend) floor_offset = offset;
  if (r.flags & script::kRegFloorDescend) floor_offset = -Wide{offset};
  if ((r.flags & script::kRegBase) && floor_offset < 0) floor_offset = 0;
  Wide c = r.ceil_hgt;
  if (r.flags & script::kRegCeilAscend) c += offset;
  if (r.flags & script::kRegCeilDescend) c -= offset;
  floor = detail::clamp32(Wide{r.floor_hgt} + floor_offset);
  ceiling = detail::clamp32(c);
}

MoveOutcome move_player(WorldState& w, PlayerMotion& p, const core::Options& options, Fixed dx, Fixed dy) {
  const core::VariableSlots& v = w.script.variables;
  script::WorldLists& lists = w.script.world;
  Mover m;
  m.x = v.get(var::PLAYER_X);
  m.y = v.get(var::PLAYER_Y);
  m.region = lists.player_region;
  m.z = v.get(var::PLAYER_Z);
  m.width = v.get(var::PLAYER_WIDTH);
  m.size = v.get(var::PLAYER_SIZE);
  m.climb = v.get(var::PLAYER_CLIMB);
  m.corner_fix = options.fwall;
  if (options.mtrace && !p.trace) p.trace = std::make_unique<MoveTrace>();
  const MoveOutcome out = move_step(w, m, dx, dy, options.mtrace ? p.trace.get() : nullptr);

  if (Fixed* ix = v.cell(var::IMPACT_VX)) *ix = detail::wrap_add(*ix, Wide{out.x} - m.x - dx);
  if (Fixed* iy = v.cell(var::IMPACT_VY)) *iy = detail::wrap_add(*iy, Wide{out.y} - m.y - dy);

  // A wall hit mirrors the velocity at the wall: -2 (v·n) n with n the wall's unit normal toward
  // the player.
  Fixed bounce_x = 0, bounce_y = 0;
  if (out.hit && !detail::is_thing(*out.hit) && out.hit->vertex1 && out.hit->vertex2) {
    double nx = static_cast<double>(out.hit->vertex1->y) - out.hit->vertex2->y;
    double ny = static_cast<double>(out.hit->vertex2->x) - out.hit->vertex1->x;
    const double length = std::hypot(nx, ny);
    if (length > 0) {
      nx /= length;
      ny /= length;
      const double vn = v.get(var::PLAYER_VX) * nx + v.get(var::PLAYER_VY) * ny;
      bounce_x = static_cast<Fixed>(std::lround(-2.0 * vn * nx));
      bounce_y = static_cast<Fixed>(std::lround(-2.0 * vn * ny));
    }
  }
  v.set(var::BOUNCE_VX, bounce_x);
  v.set(var::BOUNCE_VY, bounce_y);

  Region* reached = out.region;
  v.set(var::PLAYER_X, out.x);
  v.set(var::PLAYER_Y, out.y);
  if (options.fwall && reached) {
    // A point the map puts in another region than the move did, and all four points around it
    // agree: the map is right.
    Region* mapped = region_at(w, out.x, out.y);
    if (mapped && mapped != detail::stack_top(reached)) {
      constexpr Fixed d = 16;
      const bool agree = region_at(w, out.x - d, out.y) == mapped && region_at(w, out.x + d, out.y) == mapped &&
                         region_at(w, out.x, out.y - d) == mapped && region_at(w, out.x, out.y + d) == mapped;
      if (agree) reached = level_at(w, mapped, out.x, out.y, m.z);
    }
  }
  set_here(lists, reached);
  p.last_move = out;
  return out;
}

void place_player_at_start(WorldState& w, PlayerMotion& p) {
  record_player_start(w);
  const core::VariableSlots& v = w.script.variables;
  Region* here = w.script.world.player_region;
  if (!here) return;
  v.set(var::FLOOR_HGT, here->floor_hgt);
  v.set(var::CEIL_HGT, here->ceil_hgt);
  v.set(var::PLAYER_Z, here->floor_hgt + v.get(var::PLAYER_SIZE));
  here->flags |= script::kRegHere;
  p.place_on_floor = true;
}

void set_player_facing(WorldState& w, AngleMath math) {
  const core::VariableSlots& v = w.script.variables;
  if (!v.cell(var::PLAYER_ANGLE)) return;
  const script::Skill* skill = w.script.lookup_as<script::Skill>("PLAYER_ANGLE", script::Kind::skill);
  const Fixed a = facing_angle(v.get(var::PLAYER_ANGLE), v.get(var::SKIP_ANGLE), skill ? skill->min : 0,
                               skill ? skill->max : 0);
  Fixed sine, cosine;
  if (math == AngleMath::deterministic) {
    sine = core::deterministic_sin(a);
    cosine = core::deterministic_cos(a);
  } else {
    // Truncated toward zero, as the view has always derived them: facing north gives 0.999.
    sine = static_cast<Fixed>(std::sin(a / 1024.0) * 1024.0);
    cosine = static_cast<Fixed>(std::cos(a / 1024.0) * 1024.0);
  }
  v.set(var::PLAYER_SIN, sine);
  v.set(var::PLAYER_COS, cosine);
  v.set(var::PLAYER_MSIN, -sine);
}

void player_tick(WorldState& w, PlayerMotion& p, const core::Options& options, PlayerHooks* hooks) {
  const core::VariableSlots& v = w.script.variables;
  script::WorldLists& lists = w.script.world;
  if (!w.map_read || v.get(var::MOVE_MODE) < 512) return;
  Region* here = lists.player_region;
  const Fixed t = v.get(var::TIME_CORR);
  const AngleMath math = core::angle_math(options);

  if (p.place_on_floor) {
    p.place_on_floor = false;
    if (here) v.set(var::PLAYER_Z, detail::clamp32(Wide{here->floor_hgt} + v.get(var::PLAYER_SIZE)));
  }

  // Turn. Motion blur keeps the view still for a tiny rotation that no force asked for.
  const Fixed r = fixed_mul_round(t, v.get(var::PLAYER_VROT));
  const bool blur = v.get(var::MOTION_BLUR) != 0;
  if (!(blur && v.get(var::FORCE_ROT) == 0 && r >= -15 && r <= 15))
    v.set(var::PLAYER_ANGLE, normalize_angle(detail::wrap_add(v.get(var::PLAYER_ANGLE), r)));
  set_player_facing(w, math);

  measure_step(v, math);
  if (here && loops(floor_texture(here)) && hooks) hooks->floor_loop(*here, false);
  walk_cycle(v, p, here, hooks, math);
  wave(v, p, here, hooks, math);

  // Vertical: without the fix, the time factor is at least 4.0, as the family's games were tuned.
  const Fixed vz = v.get(var::PLAYER_VZ);
  Wide dz;
  if (options.fvz)
    dz = Wide{fixed_mul_round(t, vz)} * options.fvz_strength / 100;
  else
    dz = fixed_mul_round(std::max(t, kTimeFloor), vz);
  v.set(var::PLAYER_Z, detail::clamp32(Wide{v.get(var::PLAYER_Z)} + dz));

  // Horizontal.
  const Fixed vx = v.get(var::PLAYER_VX), vy = v.get(var::PLAYER_VY);
  Fixed dx = fixed_mul_round(t, vx), dy = fixed_mul_round(t, vy);
  Fixed speed;
  if (blur && v.get(var::FORCE_STRAFE) == 0 && v.get(var::FORCE_AHEAD) == 0 && std::abs(dx) <= 71 && std::abs(dy) <= 71) {
    dx = dy = 0;
    speed = 0;
  } else {
    speed = detail::clamp32(Wide{fixed_mul_round(v.get(var::PLAYER_COS), vx)} +
                            fixed_mul_round(v.get(var::PLAYER_SIN), vy));
  }
  v.set(var::PLAYER_SPEED, speed);
  const MoveOutcome moved = move_player(w, p, options, dx, dy);
  v.set(var::ACCELERATION,
        fixed_mul_round(detail::clamp32(Wide{speed} - p.previous_speed), v.get(var::TIME_FAC)));
  p.previous_speed = speed;

  // Touch.
  if (moved.hit) {
    v.set(var::LAST_TOUCHED, detail::is_thing(*moved.hit) ? 2 * kFixedOne : kFixedOne);
    if (moved.hit->if_near && v.get(var::MOVE_MODE) > 0 && hooks) hooks->touched(*moved.hit);
  }

  here = lists.player_region;
  if (here) {
    keep_eye(w, here, hooks);
    set_here(lists, here);
  }

  if (v.get(var::RECORD) > 0)
    core::console_print("%.3f %.3f %.3f %.3f %.3f\n", units(v.get(var::PLAYER_X)), units(v.get(var::PLAYER_Y)),
                        units(v.get(var::PLAYER_Z)), units(v.get(var::PLAYER_ANGLE)), units(v.get(var::PLAYER_TILT)));
}

}  // namespace orbek::world
