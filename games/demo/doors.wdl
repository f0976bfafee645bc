# The workshop: a slab that slides open like a door and a hoist that rises, moved by the game's script
# (SHIFT and LIFT). G takes the player to the workshop and H back to the hall's start; E presses the
# nearest button in reach: the one beside the passage opens or closes the slab, the one by the hoist
# sends it up or down.

BMAP button_map, <BUTTON.PCX>;
TEXTURE button_tex { BMAPS button_map; AMBIENT 0.5; }

REGION workshop { FLOOR_TEX tiles_tex; CEIL_TEX wood_tex; }
REGION passage { FLOOR_TEX tiles_tex; CEIL_TEX wood_tex; }
REGION hoist_hall { FLOOR_TEX tiles_tex; CEIL_TEX wood_tex; }
REGION slab { FLOOR_TEX wood_tex; CEIL_TEX wood_tex; }
# The hoist's floor follows the heights of its walls' ends, which LIFT raises; whoever stands on it
# rises with it.
REGION hoist { FLOOR_TEX wood_tex; CEIL_TEX wood_tex; FLAGS FLOOR_LIFTED; }

WALL slab_side { TEXTURE wood_tex; }
WALL hoist_edge { TEXTURE wood_tex; }

# The buttons are at hand height.
THING slab_button { TEXTURE button_tex; HEIGHT 2; IF_HIT slab_pressed; }
THING hoist_button { TEXTURE button_tex; HEIGHT 2; IF_HIT hoist_pressed; }

# The slab slides 5.5 units east in eleven ticks, the hoist rises 4 units in sixteen; pressed again,
# each goes back the way it came. A press while one moves is ignored.
SKILL slab_open { }     # 0 closed, 1 open
SKILL slab_steps { }    # ticks of sliding left
SKILL slab_step { }     # units a tick, east or west
SKILL hoist_up { }       # 0 down, 1 up
SKILL hoist_steps { }
SKILL hoist_step { }

ACTION slab_pressed {
  IF (slab_steps > 0) { END; }
  SET slab_steps, 11;
  IF (slab_open == 0) { SET slab_step, 0.5; SET slab_open, 1; } ELSE { SET slab_step, -0.5; SET slab_open, 0; }
  WHILE (slab_steps > 0) {
    SHIFT slab, slab_step, 0;
    ADD slab_steps, -1;
    WAIT 1;
  }
}

ACTION hoist_pressed {
  IF (hoist_steps > 0) { END; }
  SET hoist_steps, 16;
  IF (hoist_up == 0) { SET hoist_step, 0.25; SET hoist_up, 1; } ELSE { SET hoist_step, -0.25; SET hoist_up, 0; }
  WHILE (hoist_steps > 0) {
    LIFT hoist, hoist_step;
    ADD hoist_steps, -1;
    WAIT 1;
  }
}

ACTION press_button { PUSH 12; }

ACTION to_workshop {
  SET PLAYER_X, 45;
  SET PLAYER_Y, 32;
  SET PLAYER_Z, stand_size;
  SET PLAYER_ANGLE, 1.5708;
  LOCATE;
}

ACTION to_hall {
  SET PLAYER_X, 16;
  SET PLAYER_Y, 6;
  SET PLAYER_Z, stand_size;
  SET PLAYER_ANGLE, 1.5708;
  LOCATE;
}

IF_E press_button;
IF_G to_workshop;
IF_H to_hall;
