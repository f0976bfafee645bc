# The game starts frozen (MOVE_MODE -1): EACH_TICK stands still while IF_MSTOP, which runs every tick
# the mouse rests, counts. On its second run IF_MSTOP thaws the game, and EACH_TICK runs in that same
# tick, after it.
SKILL rests { }
SKILL ticked { }
SKILL first_tick_at { VAL -1; }
ACTION freeze { SET MOVE_MODE, -1; }
ACTION resting {
  ADD rests, 1;
  IF (rests == 2) { SET MOVE_MODE, 1; }
}
ACTION every_tick {
  ADD ticked, 1;
  IF (ticked == 1) { SET first_tick_at, rests; }
  IF (ticked == 3) {
    IF (first_tick_at == 1) { EXIT "EACH_TICK ran while frozen"; }
    IF (first_tick_at == 3) { EXIT "EACH_TICK waited a tick after the thaw"; }
    IF (first_tick_at != 2) { EXIT "EACH_TICK ran at the wrong tick"; }
    EXIT "thaw: EACH_TICK ran in the tick that thawed the game";
  }
}
IF_START freeze;
IF_MSTOP resting;
EACH_TICK every_tick;
