# A misspelled keyword: one script error, and start-up stops.
SKILL a { VAL 1; }
SKIL b { VAL 2; }
