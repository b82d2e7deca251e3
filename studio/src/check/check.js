// Check: a student's program, built, replayed through each visible check of
// an assignment with the grader's limits, and judged as the class grader
// judges it: its last picture against the reference's (verdict.wasm, the
// grader's own comparison), and when they differ, which drawings differ.
// Where the program runs is the caller's: `replay(script, {timeLimit})`
// resolves to {ended, picture, drawings} (ended: {exitCode}, {trap} or
// {timedOut}; picture: {width, height, rgb} or null; drawings: text or null).

// The result of one check, as the grader writes it in results.csv:
// {name, points, score, result, reason, pixels, feedback, got, difference}.
export async function runChecks({assignment, verdict, replay}) {
    const results = [];
    for (const check of assignment.checks) {
        results.push(await judge(check, assignment, verdict, await replay(check.script, {
            timeLimit: assignment.limits.time,
        })));
    }
    return results;
}

// The results of a program that does not build, as the grader gives them.
export function notBuilt(assignment) {
    return assignment.checks.map((check) => ({name: check.name, points: check.points, score: 0, result: 'no picture',
                                              reason: 'does not build', pixels: null, feedback: [], got: null,
                                              difference: null}));
}

// The reason a run gave no picture, in the grader's words, or null.
export function reasonOf(ended, timeLimit) {
    if (ended.timedOut) return `time limit: ran past ${timeLimit} s`;
    if (ended.trap) return `crashed (${ended.trap.replace(/^the program stopped: /, '')})`;
    if (ended.exitCode === 3) return 'script stops at a line it cannot play';
    if (ended.exitCode !== 0) return `exited with code ${ended.exitCode}`;
    return null;
}

export function judge(check, assignment, verdict, run) {
    const result = {name: check.name, points: check.points, score: 0, result: 'no picture', reason: null,
                    pixels: null, feedback: [], got: null, difference: null};
    result.reason = reasonOf(run.ended, assignment.limits.time);
    if (!result.reason && !run.picture) result.reason = 'no picture: the replay wrote none';
    if (!result.reason) {
        result.got = run.picture;
        const {differing, difference} = verdict.comparePictures(check.expected, run.picture,
                                                                assignment.tolerance.channel);
        result.pixels = differing;
        result.difference = difference;
        result.result = differing <= assignment.tolerance.pixels ? 'equal' : 'different';
    }
    if (result.result === 'equal') {
        result.score = check.points;
    } else if (check.drawings !== null) {
        result.feedback = verdict.compareDrawings(check.drawings, run.drawings ?? '');
    }
    return result;
}
