# An action that calls itself without end is stopped at the nesting limit on every tick it is started:
# the message is printed once, and each runaway is counted among the errors that the end lists.
SKILL depth { }
SKILL ticked { }
ACTION deep { ADD depth, 1; CALL deep; }
ACTION every_tick {
  ADD ticked, 1;
  SET depth, 0;
  CALL deep;
  # The slot's own run is the first of the 256 levels.
  IF (depth != 255) { EXIT "the nesting limit is not 256"; }
  IF (ticked == 3) { EXIT "nesting: stopped on three ticks"; }
}
EACH_TICK every_tick;
