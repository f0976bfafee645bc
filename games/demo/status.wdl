# The demo's screen layers: a status panel at the bottom (a count of the lamp's presses in digits of
# our own font, a bar that follows the stage's breathing light, and the lamp button), a message line
# at the top in our own font, an emblem overlay in the corner, and the mouse pointer. Press M for the
# pointer and click the lamp; TAB shows the map (the engine's default keys). The pictures and fonts are
# drawn at build time by orbek-status-art and orbek-font.

BMAP status_map, <PANEL.PCX>;
BMAP glow_strip, <BAR.PCX>;
BMAP lamp_off, <BUTTON.PCX>;
BMAP lamp_on, <BUTTON2.PCX>;
FONT digit_font, <DIGITS.PCX>, 16, 16;
FONT message_font, <FONT.PCX>, 9, 9;
OVLY emblem_ovly, <EMBLEM.PCX>;
OVLY pointer_ovly, <POINTER.PCX>;

SKILL presses { }
STRING greeting, "TAB: map - M: mouse pointer";
STRING lamp_lit, "The lamp is lit.";

OVERLAY emblem { OVLYS emblem_ovly; POS_X 8; POS_Y 8; LAYER 2; FLAGS ABSPOS, VISIBLE; }
OVERLAY pointer { OVLYS pointer_ovly; FLAGS ABSPOS; }
MSPRITE pointer;

ACTION press_lamp {
  ADD presses, 1;
  SET message.STRING, lamp_lit;
}

# The bar's strip is 64 lit columns and 64 dark ones: the window of 64 shows 64 - 31 x stage_glow lit.
PANEL status {
  PAN_MAP status_map;
  POS_X 220;
  POS_Y 436;
  LAYER 3;
  DIGITS 10, 10, 3, digit_font, 1, presses;
  HBAR 69, 14, 64, glow_strip, 31, stage_glow;
  BUTTON 142, 8, lamp_off, lamp_on, press_lamp, NULL;
  FLAGS REFRESH, TRANSPARENT, VISIBLE;
}

TEXT message {
  FONT message_font;
  POS_X 320;
  POS_Y 16;
  LAYER 4;
  STRING greeting;
  FLAGS CENTER_X, CONDENSED, VISIBLE;
}

# M switches the mouse pointer on (MOUSE_MODE 2: the mouse no longer turns the view) and off; while it
# is on, the pointer follows the mouse's motion.
ACTION toggle_pointer {
  IF (MOUSE_MODE > 0) { SET MOUSE_MODE, 0; END; }
  SET MOUSE_MODE, 2;
follow:
  RULE MOUSE_X = MOUSE_X + MICKEY_X;
  RULE MOUSE_Y = MOUSE_Y + MICKEY_Y;
  WAIT 1;
  IF (MOUSE_MODE > 0) { GOTO follow; }
}
IF_M toggle_pointer;
