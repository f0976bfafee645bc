# The workshop's slab and hoist: the player is taken there (G's action) and presses the button by the
# passage (E's action) once it is in sight; the slab slides away, so the slab's old place is the hoist
# hall's floor. Then, standing on the hoist facing its button, the player presses again and rises with
# the hoist's floor, 4 units up.
SKILL watched { }
ACTION watch {
  ADD watched, 1;
  IF (watched == 2) { CALL to_workshop; }
  IF (watched == 6) { CALL press_button; }
  IF (watched == 30) {
    IF (slab_open != 1) { EXIT "the slab button's IF_HIT did not run"; }
    SET PLAYER_X, 45;
    SET PLAYER_Y, 43;
    LOCATE;
    IF (hoist_hall.HERE != 1) { EXIT "the slab did not slide away"; }
    SET PLAYER_X, 40;
    SET PLAYER_Y, 58;
    SET PLAYER_Z, 3.5;
    SET PLAYER_ANGLE, 0;
    LOCATE;
    IF (hoist.HERE != 1) { EXIT "the player is not on the hoist"; }
  }
  IF (watched == 34) { CALL press_button; }
  IF (watched == 60) {
    IF (hoist_up != 1) { EXIT "the hoist button's IF_HIT did not run"; }
    PRINT_VALUE FLOOR_HGT;
    IF (FLOOR_HGT != 4) { EXIT "the hoist's floor did not rise 4 units"; }
    EXIT "doors: the slab slid open, the hoist rose 4 units";
  }
}
EACH_TICK watch;
