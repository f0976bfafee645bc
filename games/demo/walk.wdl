# Walking, written in the game's own script: the engine moves the player by PLAYER_VX, PLAYER_VY,
# PLAYER_VZ and PLAYER_VROT each tick and keeps it out of walls, floors and ceilings; everything about
# how the player walks, runs, jumps, falls and crouches is decided here.
#
# Its two per-tick actions, walk_keys and then walking, stand first in the game's EACH_TICK list (one
# list for the whole game, in DEMO.WDL).
#
# Keys: the arrow keys walk and turn, W, A, S and D walk and step aside (so do , and .), Shift runs,
# Space jumps, C crouches. With -ML the mouse looks around.

# The stage's step is two units high: a little more than that can be climbed.
SKILL PLAYER_CLIMB { VAL 2.5; }

SKILL walk_speed { VAL 0.5; }    # units per sixteenth of a second at full force
SKILL turn_speed { VAL 0.15; }   # radians per sixteenth of a second at full force
SKILL jump_speed { VAL 0.8; }    # upward speed when leaving the ground
SKILL gravity { VAL 0.1; }       # speed lost per sixteenth of a second in the air
SKILL stand_size { VAL 3.5; }
SKILL crouch_size { VAL 2; }     # low enough to pass under the platform

# What the player wants this tick, from the keys (or from whatever takes the first per-tick slot).
SKILL ahead { }
SKILL aside { }
SKILL turning { }
SKILL want_jump { }
SKILL want_crouch { }
SKILL run_factor { }

SKILL climb_speed { }            # the player's own vertical speed, units per sixteenth of a second
SKILL rise { }

ACTION walk_keys {
  # Forces from the arrow keys (the engine's key forces, doubled with Shift) and from WASD.
  RULE run_factor = 1 + KEY_SHIFT;
  RULE ahead = FORCE_AHEAD + (KEY_W - KEY_S) * run_factor;
  RULE aside = FORCE_STRAFE + (KEY_A - KEY_D) * run_factor;
  IF (ahead > 2) { SET ahead, 2; }
  IF (ahead < -2) { SET ahead, -2; }
  IF (aside > 2) { SET aside, 2; }
  IF (aside < -2) { SET aside, -2; }
  SET turning, FORCE_ROT;
  SET want_jump, KEY_SPACE;
  SET want_crouch, KEY_C;
}

ACTION walking {
  RULE PLAYER_VX = walk_speed * (ahead * PLAYER_COS - aside * PLAYER_SIN);
  RULE PLAYER_VY = walk_speed * (ahead * PLAYER_SIN + aside * PLAYER_COS);
  RULE PLAYER_VROT = turn_speed * turning;

  # Crouching makes the player shorter; standing up again under a low ceiling waits for room.
  IF (want_crouch == 1) { SET PLAYER_SIZE, crouch_size; } ELSE { SET PLAYER_SIZE, stand_size; }

  # PLAYER_HGT is how far the feet are above the floor. In the air gravity pulls; on the ground a jump
  # leaves it, and feet below the floor (a step climbed, standing up) rise to it over a few ticks.
  IF (PLAYER_HGT > 0.1) {
    RULE climb_speed = climb_speed - gravity * TIME_CORR;
    RULE rise = climb_speed * TIME_CORR;
    # Land on the floor, not through it.
    IF (PLAYER_HGT + rise < 0) { RULE rise = -PLAYER_HGT; }
  } ELSE {
    IF (want_jump == 1) {
      SET climb_speed, jump_speed;
      RULE rise = climb_speed * TIME_CORR;
    } ELSE {
      SET climb_speed, 0;
      RULE rise = -PLAYER_HGT / 2;
    }
  }
  # The engine moves the eye by four times PLAYER_VZ a tick, whatever the tick's length.
  RULE PLAYER_VZ = rise / 4;
}
