# IF_START runs before the first tick; EACH_TICK once a tick; WAIT 3 resumes on the third tick after
# the one it was met in, WAITT counts TIME_CORR (1.0 at 16 ticks a second).
SKILL ticks_seen { }
SKILL started_at { VAL -1; }
SKILL waited_at { VAL -1; }
SKILL waitt_at { VAL -1; }
ACTION on_start { SET started_at, ticks_seen; CALL timed; WAIT 3; SET waited_at, ticks_seen; }
ACTION timed { WAITT 2; SET waitt_at, ticks_seen; }
ACTION every_tick {
  ADD ticks_seen, 1;
  IF (ticks_seen == 10) {
    IF (started_at != 0) { EXIT "IF_START ran late"; }
    IF (waited_at != 2) { EXIT "WAIT 3 resumed on the wrong tick"; }
    IF (waitt_at != 1) { EXIT "WAITT 2 resumed on the wrong tick"; }
    EXIT "ticks: start at 0, WAIT 3 at 2, WAITT 2 at 1, ten ticks";
  }
}
IF_START on_start;
EACH_TICK every_tick;
