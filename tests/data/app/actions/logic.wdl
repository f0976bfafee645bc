# DO against CALL, comparisons written with < and > in IF and RULE, ACCEL, SET_ALL on a REGION and
# EXCLUSIVE, each leaving its mark; the last action checks them all.
SKILL x { }
SKILL y { }
SKILL z { VAL 4; }
SKILL speed { }
SKILL hits { }
SKILL after_do { }
ACTION add_y { ADD y, 1; }
ACTION waiter { WAIT 2; EXCLUSIVE; ADD hits, 1; }
ACTION check {
  CALL add_y;
  CALL add_y;
  RULE x = (y < 3) + (z > 3) * 2;
  IF (x >= 3) { SET_ALL hall.SKILL1, 5; }
  SET FRICTION, 0;
  ACCEL speed, 2;
  CALL waiter;
  CALL waiter;
  DO judge;
  SET after_do, 1;
}
ACTION judge {
  WAIT 4;
  IF (after_do != 0) { EXIT "DO came back"; }
  IF (y != 2) { EXIT "CALL did not run twice"; }
  IF (x != 3) { EXIT "comparisons went wrong"; }
  IF (hall.SKILL1 != 5) { EXIT "SET_ALL missed the region"; }
  IF (speed != 2) { EXIT "ACCEL went wrong"; }
  IF (hits != 1) { EXIT "EXCLUSIVE did not clear"; }
  EXIT "logic: DO, CALL, comparisons, SET_ALL, ACCEL and EXCLUSIVE";
}
IF_START check;
