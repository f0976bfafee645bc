# Things and actors of the demo game: street lamps, crates with a mark on each side, a sparkling
# pickup that goes when the player comes near, a walker doing its round of the courtyard along a WAY,
# and a little ghost that follows the player. A lamp on the stage lights up the first time the player
# steps onto it (the stage's IF_ENTER). The pictures are drawn by tools/demo-assets.

BMAP lamp_map, <LAMP.PCX>;
BMAP crate0_map, <CRATE0.PCX>;
BMAP crate1_map, <CRATE1.PCX>;
BMAP crate2_map, <CRATE2.PCX>;
BMAP crate3_map, <CRATE3.PCX>;
BMAP gem0_map, <GEM0.PCX>;
BMAP gem1_map, <GEM1.PCX>;
BMAP gem2_map, <GEM2.PCX>;
BMAP gem3_map, <GEM3.PCX>;
BMAP walk00_map, <WALK00.PCX>;
BMAP walk01_map, <WALK01.PCX>;
BMAP walk10_map, <WALK10.PCX>;
BMAP walk11_map, <WALK11.PCX>;
BMAP walk20_map, <WALK20.PCX>;
BMAP walk21_map, <WALK21.PCX>;
BMAP walk30_map, <WALK30.PCX>;
BMAP walk31_map, <WALK31.PCX>;
BMAP ghost0_map, <GHOST0.PCX>;
BMAP ghost1_map, <GHOST1.PCX>;

# The lamps glow: their light does not fade with distance as much as the walls'.
TEXTURE lamp_tex { BMAPS lamp_map; AMBIENT 0.5; }
TEXTURE crate_tex { SIDES 4; BMAPS crate0_map, crate1_map, crate2_map, crate3_map; }
TEXTURE gem_tex { CYCLES 4; BMAPS gem0_map, gem1_map, gem2_map, gem3_map; DELAY 2, 2, 2, 2; AMBIENT 0.5; }
TEXTURE walker_tex {
  SIDES 4; CYCLES 2;
  BMAPS walk00_map, walk01_map, walk10_map, walk11_map, walk20_map, walk21_map, walk30_map, walk31_map;
  DELAY 4, 4;
}
TEXTURE ghost_tex { CYCLES 2; BMAPS ghost0_map, ghost1_map; DELAY 6, 6; FLAGS GHOST; }

THING lamp { TEXTURE lamp_tex; }
# Shown only once the player has been on the stage.
THING stage_lamp { TEXTURE lamp_tex; FLAGS INVISIBLE; }
THING crate { TEXTURE crate_tex; }
THING gem { TEXTURE gem_tex; DIST 5; IF_NEAR take_gem; }
# The walker's round is a WAY of the map; a game started without the map still knows its name.
WAY court_round;
ACTOR walker { TEXTURE walker_tex; SPEED 0.2; ASPEED 0.3; TARGET court_round; FLAGS LIBER; }
ACTOR ghost { TEXTURE ghost_tex; SPEED 0.06; TARGET FOLLOW; FLAGS LIBER; }

SKILL gems_taken { }
ACTION take_gem {
  SET MY.INVISIBLE, 1;
  ADD gems_taken, 1;
}

SKILL stage_visits { }
ACTION stage_entered {
  ADD stage_visits, 1;
  SET stage_lamp.INVISIBLE, 0;
}

# A crystal in the courtyard: a model of our own (tools/assets writes CRYSTAL.MDL), drawn as a mesh
# that turns slowly where it stands and pulses through its two frames.
MODEL crystal_model, <CRYSTAL.MDL>;
TEXTURE crystal_tex { MODEL crystal_model; SCALE 16; DELAY 8; AMBIENT 0.5; }
THING crystal { TEXTURE crystal_tex; EACH_TICK turn_crystal; }
ACTION turn_crystal {
  SET MY.ANGLE, MY.ANGLE + 0.05;
  IF (MY.ANGLE > 6.28) { SET MY.ANGLE, 0; }
}
