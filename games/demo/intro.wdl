# The demo's animations, drawn by tools/flic when the game is built.
#
# The intro, a sun rising over the hills, plays full screen before the level when the game is started
# with "-d INTRO" (scripts/play.sh does); without it the level shows at once, as the tests of the
# level's own frames expect. While it plays, the actions keep running and the world stands still.
FLIC intro_flic, <INTRO.FLI>;
IFDEF INTRO;
# IF_START has one slot: the intro's start action starts the music too (sound.wdl's start_music).
ACTION play_intro { CALL start_music; PLAY_FLIC intro_flic; }
IF_START play_intro;
ENDIF;

# A screen standing in the hall behind the player's start: a wall whose texture is an animation of its
# own (64 x 64, 16 frames, drawn in the level's palette), a new frame every two sixteenths of a second:
# its 16 cycles are the FLIC's frames.
FLIC screen_flic, <SCREEN.FLC>;
TEXTURE screen_tex { FLIC screen_flic; CYCLES 16; DELAY 2; }
WALL screen { TEXTURE screen_tex; }
