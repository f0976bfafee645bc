# The workshop: a door that slides open and a lift that rises, moved by the game's script (SHIFT and
# LIFT). G takes the player to the workshop and H back to the hall's start; E presses the nearest
# button in reach: the one beside the doorway opens or closes the door, the one by the lift sends the
# lift up or down.

BMAP button_map, <BUTTON.PCX>;
TEXTURE button_tex { BMAPS button_map; AMBIENT 0.5; }

REGION workshop { FLOOR_TEX tiles_tex; CEIL_TEX wood_tex; }
REGION doorway { FLOOR_TEX tiles_tex; CEIL_TEX wood_tex; }
REGION lift_hall { FLOOR_TEX tiles_tex; CEIL_TEX wood_tex; }
REGION door { FLOOR_TEX wood_tex; CEIL_TEX wood_tex; }
# The lift's floor follows the heights of its walls' ends, which LIFT raises; whoever stands on it
# rises with it.
REGION lift { FLOOR_TEX wood_tex; CEIL_TEX wood_tex; FLAGS FLOOR_LIFTED; }

WALL door_slab { TEXTURE wood_tex; }
WALL lift_edge { TEXTURE wood_tex; }

# The buttons are at hand height.
THING door_button { TEXTURE button_tex; HEIGHT 2; IF_HIT door_pressed; }
THING lift_button { TEXTURE button_tex; HEIGHT 2; IF_HIT lift_pressed; }

# The door slides 5.5 units east in eleven ticks, the lift rises 4 units in sixteen; pressed again,
# each goes back the way it came. A press while one moves is ignored.
SKILL door_open { }     # 0 closed, 1 open
SKILL door_steps { }    # ticks of sliding left
SKILL door_step { }     # units a tick, east or west
SKILL lift_up { }       # 0 down, 1 up
SKILL lift_steps { }
SKILL lift_step { }

ACTION door_pressed {
  IF (door_steps > 0) { END; }
  SET door_steps, 11;
  IF (door_open == 0) { SET door_step, 0.5; SET door_open, 1; } ELSE { SET door_step, -0.5; SET door_open, 0; }
  WHILE (door_steps > 0) {
    SHIFT door, door_step, 0;
    ADD door_steps, -1;
    WAIT 1;
  }
}

ACTION lift_pressed {
  IF (lift_steps > 0) { END; }
  SET lift_steps, 16;
  IF (lift_up == 0) { SET lift_step, 0.25; SET lift_up, 1; } ELSE { SET lift_step, -0.25; SET lift_up, 0; }
  WHILE (lift_steps > 0) {
    LIFT lift, lift_step;
    ADD lift_steps, -1;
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
