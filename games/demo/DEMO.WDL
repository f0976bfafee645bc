# The demo game of BRESKO Runner: a small level of our own that shows what the runtime can do.
# Its pictures are drawn by tools/demo-assets at build time; "scripts/play.sh" plays it.

VIDEO S640x480;
MAPFILE DEMO.WMP;
CLIP_DIST 400;
LIGHT_ANGLE 0.8;

# Colours 16 to 239 are seven ramps of 32, each from bright to dark: distance shading walks down them.
PALETTE demo_palette {
  PALFILE <PALETTE.PCX>;
  RANGE 16, 32;
  RANGE 48, 32;
  RANGE 80, 32;
  RANGE 112, 32;
  RANGE 144, 32;
  RANGE 176, 32;
  RANGE 208, 32;
}

BMAP brick_map, <BRICK.PCX>;
BMAP stone_map, <STONE.PCX>;
BMAP tiles_map, <TILES.PCX>;
BMAP grass_map, <GRASS.PCX>;
BMAP wood_map, <WOOD.PCX>;
BMAP sky_map, <SKY.PCX>;
BMAP grille_map, <GRILLE.PCX>;

TEXTURE brick_tex { BMAPS brick_map; ALBEDO 0.5; }
TEXTURE stone_tex { BMAPS stone_map; ALBEDO 0.5; }
TEXTURE grille_tex { BMAPS grille_map; }
TEXTURE tiles_tex { BMAPS tiles_map; }
TEXTURE grass_tex { BMAPS grass_map; }
TEXTURE wood_tex { BMAPS wood_map; }
TEXTURE sky_tex { BMAPS sky_map; FLAGS SKY; }

# The hall the player starts in, a raised stage to the east, and a courtyard open to the sky to the north,
# seen through an arch and through a barred window, with a platform standing in it (a stacked region:
# the platform over the ground beneath it).
REGION hall { FLOOR_TEX tiles_tex; CEIL_TEX wood_tex; }
REGION stage { FLOOR_TEX wood_tex; CEIL_TEX wood_tex; AMBIENT 0.25; IF_ENTER stage_entered; }
REGION court { FLOOR_TEX grass_tex; CEIL_TEX sky_tex; }
REGION window { FLOOR_TEX tiles_tex; CEIL_TEX wood_tex; }
REGION under_platform { FLOOR_HGT -1; CEIL_HGT 2; FLOOR_TEX grass_tex; CEIL_TEX wood_tex; }
REGION platform { FLOOR_TEX wood_tex; CEIL_TEX sky_tex; BELOW under_platform; }
# Solid rock around the level: floor and ceiling meet, so every wall facing it is solid.
REGION rock { FLOOR_TEX tiles_tex; CEIL_TEX tiles_tex; }

WALL brick { TEXTURE brick_tex; }
WALL stone { TEXTURE stone_tex; }
WALL arch { TEXTURE brick_tex; }
WALL stage_arch { TEXTURE stone_tex; }
# The grille is seen through but not walked through.
WALL grille { TEXTURE grille_tex; FLAGS TRANSPARENT, IMPASSABLE; }
WALL platform_edge { TEXTURE wood_tex; }

# The player walks, runs, jumps and crouches.
INCLUDE <walk.wdl>;

# The light on the stage breathes once every four seconds.

SKILL stage_glow { }
ACTION breathe {
  RULE stage_glow = stage_glow + TIME_CORR / 32;
  IF (stage_glow > 2) { SET stage_glow, 0; }
  RULE stage.AMBIENT = abs(stage_glow - 1) * 0.5;
}
EACH_TICK walk_keys, walking, breathe, game_tick;
INCLUDE <sound.wdl>;
INCLUDE <hum.wdl>;
INCLUDE <status.wdl>;
INCLUDE <intro.wdl>;

# Things and actors.
INCLUDE <things.wdl>;

# The game itself: the key, the door, the lift and the way out.
INCLUDE <game.wdl>;

# The workshop's sliding slab and hoist, moved by SHIFT and LIFT.
INCLUDE <doors.wdl>;

# Crate stacks read from a DATABASE, taken out and built again with B.
INCLUDE <build.wdl>;
