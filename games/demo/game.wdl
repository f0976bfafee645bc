# The game: find the golden key on the platform in the courtyard, open the door in the stage's east
# wall with it, ride the lift in the vault behind it up to the gallery, and reach the beacon there.
# The message line at the top says what to do next; the pictures are drawn by tools/demo-assets.

BMAP key0_map, <KEY0.PCX>;
BMAP key1_map, <KEY1.PCX>;
BMAP key2_map, <KEY2.PCX>;
BMAP key3_map, <KEY3.PCX>;
BMAP door_map, <DOOR.PCX>;
BMAP lift_map, <LIFT.PCX>;
BMAP beacon0_map, <BEACON0.PCX>;
BMAP beacon1_map, <BEACON1.PCX>;

# The game's own sounds, made by tools/demo-sounds with the others.
SOUND key_snd, <PICKUP.WAV>;
SOUND gate_snd, <DOOR.WAV>;

TEXTURE key_tex { CYCLES 4; BMAPS key0_map, key1_map, key2_map, key3_map; DELAY 3, 3, 3, 3; AMBIENT 0.5; }
TEXTURE door_tex { BMAPS door_map; }
TEXTURE lift_tex { BMAPS lift_map; }
TEXTURE beacon_tex { CYCLES 2; BMAPS beacon0_map, beacon1_map; DELAY 4, 4; AMBIENT 0.75; }

REGION door { FLOOR_TEX wood_tex; CEIL_TEX wood_tex; }
REGION vault { FLOOR_TEX tiles_tex; CEIL_TEX wood_tex; AMBIENT 0.1; }
REGION lift { FLOOR_TEX lift_tex; CEIL_TEX wood_tex; IF_ENTER lift_entered; IF_LEAVE lift_left; }
REGION gallery { FLOOR_TEX tiles_tex; CEIL_TEX sky_tex; IF_ENTER gallery_reached; }

WALL door_face { TEXTURE door_tex; }
WALL door_side { TEXTURE wood_tex; }
WALL lift_edge { TEXTURE lift_tex; }

# LIBER: the key lies below the eye when the player stands over it, out of view, and must still
# notice him.
THING key { TEXTURE key_tex; DIST 4; IF_NEAR take_key; FLAGS LIBER; }
THING beacon { TEXTURE beacon_tex; }

STRING goal_key, "Find the golden key in the courtyard.";
STRING goal_door, "You have the key! Open the door on the stage.";
STRING door_locked, "The door is locked. The key is in the courtyard.";
STRING goal_lift, "The door is open. Take the lift up.";
STRING goal_beacon, "Walk to the beacon in the gallery.";
STRING the_end, "Well done: you found the way out!";

# The stages of the game: 0 looking for the key, 1 carrying it, 2 the door open, 3 at the end.
SKILL game_stage { }
SKILL has_key { }
SKILL door_open { }
SKILL on_lift { }
SKILL lift_top { VAL 10; }     # the gallery's floor
SKILL lift_bottom { VAL 2; }   # the vault's floor
SKILL door_top { VAL 9; }
SKILL goal_shown { VAL -1; }   # the stage whose goal the message line shows

ACTION take_key {
  IF (has_key == 1) { END; }
  SET MY.INVISIBLE, 1;
  SET has_key, 1;
  SET game_stage, 1;
  PLAY_SOUND key_snd, 0.8;
  SET message.STRING, goal_door;
}

# Near the door: with the key it opens, rising a quarter unit a tick; without it the message says why.
ACTION open_door {
  IF (door_open == 1) { END; }
  SET door_open, 1;
  SET game_stage, 2;
  PLAY_SOUND gate_snd, 1.0;
  SET message.STRING, goal_lift;
rising:
  RULE door.CEIL_HGT = door.CEIL_HGT + 0.25;
  IF (door.CEIL_HGT < door_top) { WAIT 1; GOTO rising; }
  SET door.CEIL_HGT, door_top;
}

ACTION lift_entered { SET on_lift, 1; }
ACTION lift_left { SET on_lift, 0; }

# The lift rises while the player stands on it and sinks back when he steps off, a fifth of a unit a
# tick; the walking script lifts the player's feet with its floor.
ACTION lift_step {
  IF (on_lift == 1) {
    RULE lift.FLOOR_HGT = lift.FLOOR_HGT + 0.2;
    IF (lift.FLOOR_HGT > lift_top) { SET lift.FLOOR_HGT, lift_top; }
  } ELSE {
    RULE lift.FLOOR_HGT = lift.FLOOR_HGT - 0.2;
    IF (lift.FLOOR_HGT < lift_bottom) { SET lift.FLOOR_HGT, lift_bottom; }
  }
}

ACTION game_tick {
  IF (goal_shown != game_stage) {
    IF (game_stage == 0) { SET message.STRING, goal_key; }
    SET goal_shown, game_stage;
  }
  # The door is in the stage's east wall, between y 13 and 19.
  IF (PLAYER_X > 52) {
    IF (abs(PLAYER_Y - 16) < 4) {
      IF (PLAYER_X < 57) {
        IF (has_key == 1) { BRANCH open_door; }
        IF (door_open == 0) { SET message.STRING, door_locked; }
      }
    }
  }
  IF (game_stage == 2) { IF (on_lift == 1) { IF (lift.FLOOR_HGT >= lift_top) { SET message.STRING, goal_beacon; } } }
  CALL lift_step;
}

ACTION gallery_reached {
  IF (game_stage == 3) { END; }
  SET game_stage, 3;
  SET message.STRING, the_end;
  PLAY_SOUND key_snd, 1.0;
  WAITT 64;
  EXIT "Well done: you found the way out of the demo game.";
}
