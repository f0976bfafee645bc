# The player stands by the pickup: its IF_NEAR takes it on the next tick; meanwhile the walker has
# reached the first point of its round and heads for the second.
SKILL watched { }
ACTION by_the_gem { SET PLAYER_X, 16; SET PLAYER_Y, 16; }
ACTION watch {
  ADD watched, 1;
  IF (watched == 40) {
    IF (gems_taken != 1) { EXIT "the pickup's IF_NEAR did not run once"; }
    IF (gem.INVISIBLE == 0) { EXIT "the gem is still there"; }
    IF (walker.WAYPOINT != 2) { EXIT "the walker is not on its way to its second point"; }
    EXIT "things: the gem taken, the walker on its round";
  }
}
IF_START by_the_gem;
EACH_TICK watch;
