# An action that jumps in a loop without waiting is stopped; the frame and the other actions go on.
SKILL n { }
SKILL ticks_seen { }
ACTION spin {
  again: ADD n, 1;
  GOTO again;
}
ACTION every_tick { ADD ticks_seen, 1; IF (ticks_seen == 3) { EXIT "runaway: the game went on"; } }
IF_START spin;
EACH_TICK every_tick;
