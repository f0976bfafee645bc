# A lamp on the stage hums (HUM.WAV, made by tools/demo-sounds). The hum loops and is heard from where
# the lamp stands: louder as the player comes near, from the left or the right as he turns, and not at
# all beyond 24 units, so the start is quiet. FAR keeps it following him while the lamp is out of sight.
BMAP hum_lamp_map, <LAMP.PCX>;
SOUND hum_snd, <HUM.WAV>;
TEXTURE hum_lamp_tex { BMAPS hum_lamp_map; AMBIENT 0.5; SOUND hum_snd; SVOL 0.6; SDIST 24; FLAGS SLOOP; }
THING hum_lamp { TEXTURE hum_lamp_tex; FLAGS FAR; }
