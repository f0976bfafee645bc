ASKILL a { VAL 1.5; MIN -2; TYPE GLOBAL }
DEFINE X "str"; IFDEF X; STRING s, X; IFELSE; ENDIF;
BMAP b, <w.pcx>, 1, 1, 2, 2; FONT f, <abcde.pcx>, 2, 1; OVLY o, <o.pcx>;
ACTION act { l: SET a, 1; IF (a > 2) { GOTO l; } }
INCLUDE <inc.wdl>; EACH_TICK act, NULL; IF_F2 act; VIDEO S640x480;
