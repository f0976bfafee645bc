# Command-line defines choose what is read: "-d QUIET" skips the first block, "-d LOUD" reads the
# second, whose misspelled keyword is the one script error reported.
IFNDEF QUIET;
SKOLL quiet { VAL 3; }
ENDIF;
IFDEF LOUD;
SKIL loud { VAL 2; }
ENDIF;
SKILL a { VAL 1; }
