# A game without a PALETTE: it cannot show anything, and start-up stops with one error.
SKILL a { VAL 1; }
