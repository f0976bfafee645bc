DATABASE d { DATAFILE d.txt; SEPARATOR ";"; BUILDING; POS_X; STRING t; BMAP p; }
DATAVIEW v { DATABASE d; }
SYNONYM s { TYPE ACTION; DEFAULT x; } SOUND snd, <a.wav>; MUSIC m, <a.mid>; MODEL mo, <ab.mdl>;
TEXTURE t { BMAPS b; } WALL w { TEXTURE t; } REGION r { FLOOR_TEX t; } /* end
