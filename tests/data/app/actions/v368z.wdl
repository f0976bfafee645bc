# The ghost walks with collision, floating far above the hall's floor (the hall is 12 high). Games
# made for 3.68Z keep it under the ceiling; any other game leaves its HEIGHT as the script set it.
SKILL watched { }
ACTION watch {
  ADD watched, 1;
  IF (watched == 2) {
    SET ghost.CAREFULLY, 1;
    SET ghost.HEIGHT, 30;
  }
  IF (watched == 20) {
    IF (ghost.HEIGHT == 30) { EXIT "v368z: the ghost floats at 30"; }
    IF (ghost.HEIGHT + ghost.SIZE_Y == 12) { EXIT "v368z: the ghost is kept under the ceiling"; }
    EXIT "v368z: the ghost is somewhere else";
  }
}
EACH_TICK watch;
