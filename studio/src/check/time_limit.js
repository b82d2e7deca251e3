// A replay's time limit, counted as the class grader counts it
// (tools/grading/sandbox.py, replay_limits): the assignment's time in whole
// seconds of processor time, rounded up, which a run that is still busy
// then is stopped at; and, for a run that waits instead of working, a
// limit on the clock of twice that and 5 s more. The studio counts the
// time the program's own worker runs, which is its processor time where
// the machine has a core to spare for it.
export const processorSeconds = (time) => Math.max(1, Math.ceil(time));
export const wallSeconds = (time) => 2 * processorSeconds(time) + 5;

// A run that took more than half of its limit is near it: on a slower
// machine it may meet it.
export const nearLimit = (seconds, time) => seconds > processorSeconds(time) / 2;
