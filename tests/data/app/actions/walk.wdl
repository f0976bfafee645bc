# The demo's walking script drives the player along a path through the level, tick by tick: this
# action takes the keys' place in the first per-tick slot and says what the player wants to do; the
# checks along the way end the game with a text that names what went wrong, or what was seen.
SKILL tick_no { }
ACTION drive {
  ADD tick_no, 1;
  SET ahead, 1;
  SET aside, 0;
  SET turning, 0;
  SET want_jump, 0;
  SET want_crouch, 0;
  # North through the hall, then east up the stage's step and into its far wall.
  IF (tick_no <= 20) { SET PLAYER_ANGLE, HALF_PI; }
  IF (tick_no > 20) { IF (tick_no <= 110) { SET PLAYER_ANGLE, 0; } }
  IF (tick_no == 70) {
    IF (FLOOR_HGT != 2) { EXIT "walk: the stage was not reached"; }
    IF (abs(PLAYER_HGT) > 0.1) { EXIT "walk: not standing on the stage"; }
  }
  IF (tick_no == 110) {
    IF (PLAYER_X < 54.7) { EXIT "walk: stopped short of the stage's wall"; }
    IF (PLAYER_X > 54.8) { EXIT "walk: into the stage's wall"; }
  }
  # West, down from the stage, to the grille, and north into it.
  IF (tick_no > 110) { IF (tick_no <= 204) { SET PLAYER_ANGLE, PI; } }
  IF (tick_no == 180) {
    IF (FLOOR_HGT != 0) { EXIT "walk: not back in the hall"; }
    IF (abs(PLAYER_HGT) > 0.1) { EXIT "walk: not down on the hall's floor"; }
  }
  IF (tick_no > 204) { IF (tick_no <= 244) { SET PLAYER_ANGLE, HALF_PI; } }
  IF (tick_no == 244) {
    IF (PLAYER_Y > 31) { EXIT "walk: through the grille"; }
    IF (PLAYER_Y < 30.5) { EXIT "walk: stopped short of the grille"; }
  }
  # East along the grille, north through the arch into the courtyard, along the platform's side.
  IF (tick_no > 244) { IF (tick_no <= 277) { SET PLAYER_ANGLE, 0; } }
  IF (tick_no > 277) { IF (tick_no <= 317) { SET PLAYER_ANGLE, HALF_PI; } }
  IF (tick_no == 317) {
    IF (FLOOR_HGT != -1) { EXIT "walk: not in the courtyard"; }
    IF (PLAYER_X < 25.2) { EXIT "walk: into the platform's side"; }
  }
  # A running jump west onto the platform, and on over its far edge down to the courtyard's wall.
  IF (tick_no > 317) { IF (tick_no <= 365) { SET PLAYER_ANGLE, PI; } }
  IF (tick_no == 318) { SET want_jump, 1; }
  IF (tick_no == 345) { IF (FLOOR_HGT != 3) { EXIT "walk: the platform was not reached"; } }
  IF (tick_no == 365) { IF (FLOOR_HGT != -1) { EXIT "walk: did not come down from the platform"; } }
  # Crouching east under the platform; standing up there keeps the head under it.
  IF (tick_no > 365) { SET PLAYER_ANGLE, 0; }
  IF (tick_no > 365) { IF (tick_no <= 385) { SET want_crouch, 1; } }
  IF (tick_no > 385) { SET ahead, 0; }
  IF (tick_no == 385) { IF (CEIL_HGT != 2) { EXIT "walk: not under the platform"; } }
  IF (tick_no == 395) {
    IF (CEIL_HGT != 2) { EXIT "walk: out from under the platform"; }
    IF (PLAYER_Z > 1.66) { EXIT "walk: the head went through the platform"; }
    EXIT "walk: up the stage, stopped by its wall and by the grille, onto the platform and under it";
  }
}
ACTION take_over { SET EACH_TICK.1, drive; }
IF_START take_over;
