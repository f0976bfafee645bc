#include "actions/sound_builtins.h"

namespace orbek::actions::builtin {

// STOP_SOUND: the effects stop and the music is turned down to nothing; its song stays the current
// one, so raising MUSIC_VOL plays it again.
Result stop_sound(Interpreter& in, const Instruction&) {
  in.host().stop_sounds();
  in.variables().set(script::var::MUSIC_VOL, 0);
  return Result::done;
}

// PLAY_CD a, b: with b non-zero a plays track a, or pauses for a = 0; with b = 0 a non-zero a resumes.
// CD_TRACK then tells the track playing.
Result play_cd(Interpreter& in, const Instruction& rec) {
  const std::int64_t a = in.operand_value(rec, 0);
  const std::int64_t b = in.operand_value(rec, 1);
  ActionHost& host = in.host();
  if (b != 0) {
    if (a != 0)
      host.cd_play(static_cast<int>(a / kFixedOne));
    else
      host.cd_pause();
  } else if (a != 0) {
    host.cd_resume();
  }
  in.variables().set(script::var::CD_TRACK, static_cast<Fixed>(host.cd_status() * kFixedOne));
  return Result::done;
}

// PLAY_FLIC: the FLIC named by A; the host is told of none when the operand names no FLIC.
Result play_flic(Interpreter& in, const Instruction& rec) {
  script::Object* object = in.operand_object(rec, 0);
  in.host().play_flic(object && object->kind == script::Kind::flic ? static_cast<script::Flic*>(object) : nullptr);
  return Result::done;
}

Result stop_flic(Interpreter& in, const Instruction&) {
  in.host().stop_flic();
  return Result::done;
}

}  // namespace orbek::actions::builtin
