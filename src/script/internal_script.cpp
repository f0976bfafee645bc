#include "script/internal_script.h"

#include "script/script.h"

namespace orbek::script {
namespace {

// One text without line breaks, so every report from it names line 1 of "internal WDL". The pieces
// are split here only to keep the source readable; the text is their concatenation.
constexpr std::string_view kText =
    // F2 and F3: quick save and load in slot 0.
    "ACTION _save {\tSAVE \"test_\",0;\t}\t"
    "IF_F2 _save;\t"
    "ACTION _load {\tLOAD \"test_\",0;\t}\t"
    "IF_F3 _load;\t"
    // F5: motion blur in steps of 0.7, back to none past 1.
    "ACTION _tog_mblur {\tADD MOTION_BLUR,0.7;\tIF_ABOVE MOTION_BLUR,1;\tSET MOTION_BLUR,0;\t}\t"
    "IF_F5 _tog_mblur;\t"
    // F6: numbered screenshots.
    "SKILL _shot_no {\tVAL 0;\t}\t"
    "ACTION _sshot {\tSCREENSHOT \"shot_\",_shot_no;\tADD _shot_no,1;\t}\t"
    "IF_F6 _sshot;\t"
    // F10: quit.
    "ACTION _over {\tEXIT;\t}\t"
    "IF_F10 _over;\t"
    // F12: music off, then all silent, then both volumes as they were.
    "SKILL _mvol_old {\tVAL 0.5;\t}\t"
    "SKILL _svol_old {\tVAL 0.5;\t}\t"
    "ACTION _tog_sounds {\t"
    "IF_EQUAL SOUND_VOL,0,_restore;\t"
    "IF_EQUAL MUSIC_VOL,0,_silence;\t"
    "SET _mvol_old,MUSIC_VOL;\tSET MUSIC_VOL,0;\tEND;\t"
    "_silence:\tSET _svol_old,SOUND_VOL;\tSET SOUND_VOL,0;\tEND;\t"
    "_restore:\tSET SOUND_VOL,_svol_old;\tSET MUSIC_VOL,_mvol_old;\t"
    "}\t"
    "IF_F12 _tog_sounds;\t"
    // TAB: the map on and off.
    "ACTION _tog_map {\tADD MAP_MODE,1;\tIF_ABOVE MAP_MODE,1;\tSET MAP_MODE,0;\t}\t"
    "IF_TAB _tog_map;\t"
    // The zoom keys scale the map while they are held.
    "ACTION _msc_plus {\t"
    "l:\tIF_EQUAL MAP_MODE,0;\tEND;\t"
    "RULE MAP_SCALE=MAP_SCALE*1.1;\tWAITT 2;\t"
    "IF_EQUAL KEY_PLUS,1,l;\tIF_EQUAL KEY_SZ,1,l;\t"
    "}\t"
    "IF_SZ _msc_plus;\t"
    "IF_PLUS _msc_plus;\t"
    "ACTION _msc_minus {\t"
    "l:\tIF_EQUAL MAP_MODE,0;\tEND;\t"
    "RULE MAP_SCALE=MAP_SCALE*0.9;\tWAITT 2;\t"
    "IF_EQUAL KEY_MINUS,1,l;\tIF_EQUAL KEY_APO,1,l;\t"
    "}\t"
    "IF_APO _msc_minus;\t"
    "IF_MINUS _msc_minus;\t"
    // Free flight: _tog_mov swaps the 16th per-tick action with _move_straight and back.
    "SKILL _force {\t}\t"
    "SYNONYM _moving {\tTYPE ACTION;\tDEFAULT NULL;\t}\t"
    "ACTION _tog_mov {\t"
    "IF_EQUAL _moving,NULL,_on;\t"
    "SET EACH_TICK.16,_moving;\tSET _moving,NULL;\tEND;\t"
    "_on:\tSET _moving,EACH_TICK.16;\tSET EACH_TICK.16,_move_straight;\t"
    "}\t"
    "ACTION _move_straight {\t"
    "SET INERTIA,4;\tSET FRICTION,0.9;\t"
    "RULE _force=FORCE_AHEAD*PLAYER_COS-FORCE_STRAFE*PLAYER_SIN;\tACCEL PLAYER_VX,_force;\t"
    "RULE _force=FORCE_AHEAD*PLAYER_SIN+FORCE_STRAFE*PLAYER_COS;\tACCEL PLAYER_VY,_force;\t"
    "RULE _force=0.1*FORCE_UP;\tACCEL PLAYER_VZ,_force;\t"
    "RULE _force=0.1*FORCE_ROT;\tACCEL PLAYER_VROT,_force;\t"
    "RULE PLAYER_TILT=PLAYER_TILT+0.05*FORCE_TILT;\t"
    "}";

}  // namespace

std::string_view internal_script_text() { return kText; }

Result read_internal_script(ScriptReader& reader) {
  // The parser takes its own copy of the text and restores the caller's cursor and file name.
  return parse_text(reader, kText, kInternalScriptName) == Result::done ? Result::done : Result::fatal;
}

}  // namespace orbek::script
