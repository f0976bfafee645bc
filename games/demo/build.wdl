# A stack of crates in the workshop, read from a DATABASE: each line of STACKS.TXT names a map piece
# and its place, and the piece (STACK.WMP: three crates) stands there from the start. B takes the stacks
# out of the world and, pressed again, builds them again where their lines say.

DATABASE crate_stacks { DATAFILE <STACKS.TXT>; BUILDING; POS_X; POS_Y; }
DATAVIEW stack_view { DATABASE crate_stacks; }

SKILL stacks_out { }  # 0 standing, 1 taken out

ACTION toggle_stacks {
  IF (stacks_out == 0) { UNBUILD stack_view; SET stacks_out, 1; } ELSE { BUILD stack_view; SET stacks_out, 0; }
}
IF_B toggle_stacks;
