# EACH_SEC runs once every 16.0 of TIME_CORR: every 64 ticks at 64 ticks a second, before that tick's
# EACH_TICK slots.
SKILL ticks_seen { }
SKILL first_second { VAL -1; }
ACTION every_tick { ADD ticks_seen, 1; }
ACTION every_second {
  IF (SECS == 1) { SET first_second, ticks_seen; }
  IF (SECS == 2) {
    IF (first_second == 63) { IF (ticks_seen == 127) { EXIT "seconds: after 63 and 127 ticks"; } }
    EXIT "EACH_SEC ran on the wrong tick";
  }
}
EACH_TICK every_tick;
EACH_SEC every_second;
