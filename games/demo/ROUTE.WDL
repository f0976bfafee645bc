# The demo game played by itself: the game's own script with the player's keys replaced by a fixed
# route, from the start to the beacon. Every stage reached is written to "route0.TXT" (the tick, the
# player's position and floor), so that a change anywhere on the way shows. Start it as
# "orbek ROUTE.WDL" in deterministic mode (the tests run it headless).
# The map is named here too: the level is found from the first script before its INCLUDEs are read.
MAPFILE DEMO.WMP;
INCLUDE <DEMO.WDL>;

# The route takes the keys' place in the first per-tick slot.
EACH_TICK drive, walking, breathe, game_tick;

STRING route_file, "route";
STRING sep, " ";
STRING nl, "\n";
STRING at_key, "key";
STRING at_door, "door";
STRING at_lift, "lift";
STRING at_end, "end";

SKILL tick_no { }
SKILL leg { }
SKILL written_stage { }
SKILL lift_written { }

# One line of the print file: what was reached, on which tick, where, and how high the floor is.
ACTION write_position {
  PRINT_STRING sep;
  PRINT_VALUE tick_no;
  PRINT_STRING sep;
  PRINT_VALUE PLAYER_X;
  PRINT_STRING sep;
  PRINT_VALUE PLAYER_Y;
  PRINT_STRING sep;
  PRINT_VALUE FLOOR_HGT;
  PRINT_STRING nl;
}

ACTION write_stages {
  IF (tick_no == 1) { SET APPEND_MODE, 0; PRINTFILE route_file, 0; }
  IF (game_stage != written_stage) {
    SET written_stage, game_stage;
    IF (game_stage == 1) { PRINT_STRING at_key; }
    IF (game_stage == 2) { PRINT_STRING at_door; }
    IF (game_stage == 3) { PRINT_STRING at_end; }
    CALL write_position;
  }
  IF (lift_written == 0) {
    IF (on_lift == 1) {
      IF (lift.FLOOR_HGT >= lift_top) { SET lift_written, 1; PRINT_STRING at_lift; CALL write_position; }
    }
  }
}

# The legs of the route: each faces one way and walks until a line is crossed.
ACTION drive {
  ADD tick_no, 1;
  SET ahead, 1;
  SET aside, 0;
  SET turning, 0;
  SET want_jump, 0;
  SET want_crouch, 0;
  # North from the start, east past the gem, and north through the arch into the courtyard.
  IF (leg == 0) { SET PLAYER_ANGLE, HALF_PI; IF (PLAYER_Y > 10) { SET leg, 1; } }
  IF (leg == 1) { SET PLAYER_ANGLE, 0; IF (PLAYER_X > 28) { SET leg, 2; } }
  IF (leg == 2) { SET PLAYER_ANGLE, HALF_PI; IF (PLAYER_Y > 48) { SET leg, 3; } }
  # A running jump west onto the platform, to the key.
  IF (leg == 3) {
    SET PLAYER_ANGLE, PI;
    IF (FLOOR_HGT < 0) { SET want_jump, 1; }
    IF (has_key == 1) { SET leg, 4; }
  }
  # Back east off the platform, south through the arch, and east up onto the stage to the door.
  IF (leg == 4) { SET PLAYER_ANGLE, 0; IF (PLAYER_X > 28) { SET leg, 5; } }
  IF (leg == 5) { RULE PLAYER_ANGLE = 3 * HALF_PI; IF (PLAYER_Y < 17.5) { SET leg, 6; } }
  IF (leg == 6) { SET PLAYER_ANGLE, 0; IF (PLAYER_X > 54) { SET leg, 7; } }
  # Wait for the door to open, then through it and the vault onto the lift.
  IF (leg == 7) {
    SET ahead, 0;
    IF (door.CEIL_HGT >= door_top) { SET leg, 8; }
  }
  IF (leg == 8) { SET PLAYER_ANGLE, 0; IF (PLAYER_X > 62) { SET leg, 9; } }
  IF (leg == 9) { RULE PLAYER_ANGLE = 3 * HALF_PI; IF (PLAYER_Y < 16) { SET leg, 10; } }
  IF (leg == 10) { SET PLAYER_ANGLE, 0; IF (PLAYER_X > 71) { SET leg, 11; } }
  # Up with the lift, then east into the gallery to the beacon.
  IF (leg == 11) {
    SET ahead, 0;
    IF (lift.FLOOR_HGT >= lift_top) { SET leg, 12; }
  }
  IF (leg == 12) { SET PLAYER_ANGLE, 0; IF (PLAYER_X > 79) { SET leg, 13; } }
  # The last leg: standing before the beacon while the ending shows.
  IF (leg == 13) { SET ahead, 0; }
  CALL write_stages;
}
