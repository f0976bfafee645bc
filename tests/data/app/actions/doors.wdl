# The workshop's door and lift: the player is taken there (G's action) and presses the button by the
# doorway (E's action) once it is in sight; the door slides away, so the slab's old place is the lift
# hall's floor. Then, standing on the lift facing its button, the player presses again and rises with
# the lift's floor, 4 units up.
SKILL watched { }
ACTION watch {
  ADD watched, 1;
  IF (watched == 2) { CALL to_workshop; }
  IF (watched == 6) { CALL press_button; }
  IF (watched == 30) {
    IF (door_open != 1) { EXIT "the door button's IF_HIT did not run"; }
    SET PLAYER_X, 45;
    SET PLAYER_Y, 43;
    LOCATE;
    IF (lift_hall.HERE != 1) { EXIT "the door did not slide away"; }
    SET PLAYER_X, 40;
    SET PLAYER_Y, 58;
    SET PLAYER_Z, 3.5;
    SET PLAYER_ANGLE, 0;
    LOCATE;
    IF (lift.HERE != 1) { EXIT "the player is not on the lift"; }
  }
  IF (watched == 34) { CALL press_button; }
  IF (watched == 60) {
    IF (lift_up != 1) { EXIT "the lift button's IF_HIT did not run"; }
    PRINT_VALUE FLOOR_HGT;
    IF (FLOOR_HGT != 4) { EXIT "the lift's floor did not rise 4 units"; }
    EXIT "doors: the door slid open, the lift rose 4 units";
  }
}
EACH_TICK watch;
