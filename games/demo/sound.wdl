# The demo game's sounds, all made by tools/demo-sounds at build time: a footstep, a door and a pickup
# as WAV effects, a short MIDI tune, and the CD track "track2.ogg" (heard with -OGGCD).

SOUND step_snd, <STEP.WAV>;
SOUND door_snd, <DOOR.WAV>;
SOUND pickup_snd, <PICKUP.WAV>;
MUSIC tune, <TUNE.MID>;

# The tune plays from the first frame, at the volume MUSIC_VOL gives it (F12 turns it down).
ACTION start_music { PLAY_SONG tune, 1.0; }
IF_START start_music;

# 1, 2 and 3 play the effects; the step comes from the left, the door from the right.
ACTION step_sound { PLAY_SOUND step_snd, 1.0, -0.5; }
ACTION door_sound { PLAY_SOUND door_snd, 1.0, 0.5; }
ACTION pickup_sound { PLAY_SOUND pickup_snd, 0.8; }
IF_1 step_sound;
IF_2 door_sound;
IF_3 pickup_sound;

# T plays the CD track; pressed again it pauses it, and once more it goes on.
SKILL cd_paused { }
ACTION cd_key {
  IF (CD_TRACK == 0) {
    PLAY_CD 2, 1;
    SET cd_paused, 0;
  } ELSE {
    IF (cd_paused == 0) { PLAY_CD 0, 1; SET cd_paused, 1; } ELSE { PLAY_CD 1, 0; SET cd_paused, 0; }
  }
}
IF_T cd_key;
