// Check: a student's program, built, replayed through each visible check of
// an assignment with the grader's limits, and judged as the class grader
// judges it: its last picture against the reference's (verdict.wasm, the
// grader's own comparison), and when they differ, which drawings differ.
// The verdict comes from the build the grader grades (no checks); a run
// that went wrong is replayed once more through the checked build, and
// what its checks find is added as a note with its place, as the grader's
// diagnosing run adds it. Where the program runs is the caller's:
// `replay(script, {timeLimit})` resolves to {ended, picture, drawings,
// seconds} (ended: {exitCode}, {trap}, {stopped: 'time', busy} or
// {timedOut: seconds on the clock}; picture: {width, height, rgb} or null;
// drawings: text or null).
import {nearLimit, processorSeconds} from './time_limit.js';

// The result of one check, as the grader writes it in results.csv:
// {name, points, score, result, reason, pixels, feedback, got, difference},
// and the notes: `fault` (where the program was busy at its time limit, or
// what the checked build stopped at) and `warning` (a run near its limit).
// `checked()`, when given, resolves to the replay of the checked build (or
// null when it cannot be had); it is asked for only when a run went wrong.
export async function runChecks({assignment, verdict, replay, checked = null}) {
    const results = [];
    const runs = [];
    for (const check of assignment.checks) {
        const run = await replay(check.script, {timeLimit: assignment.limits.time});
        runs.push(run);
        results.push(judge(check, assignment, verdict, run));
    }
    const looked = assignment.checks.map((check, i) => [check, results[i]]).filter(([, r]) => worthALook(r));
    const replayChecked = looked.length && checked ? await checked() : null;
    if (replayChecked) {
        for (const [check, result] of looked) {
            const text = faultOf(await replayChecked(check.script, {timeLimit: assignment.limits.time}));
            if (text) result.fault = (result.result === 'no picture' ? 'stopped: ' : 'built with checks, it stops: ') + text;
        }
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
    if (ended.stopped === 'time') return `time limit: more than ${processorSeconds(timeLimit)} s of processor time`;
    if (ended.timedOut) return `time limit: ran past ${ended.timedOut} s`;
    // (the place is the note's, from the checked build, as the grader gives it)
    if (ended.trap) return `crashed (${ended.fault?.kind ?? ended.trap.replace(/^the program stopped: /, '')})`;
    if (ended.exitCode === 3) return 'script stops at a line it cannot play';
    if (ended.exitCode !== 0) return `exited with code ${ended.exitCode}`;
    return null;
}

// The endings the grader looks at again with the checked build: a crash,
// an exit with an error, no picture, a wrong picture. A limit met or a
// script that cannot be played would only be met once more.
export function worthALook(result) {
    if (result.result === 'different') return true;
    return result.result === 'no picture' &&
           /^(crashed|exited with code|no picture: the replay wrote none)/.test(result.reason ?? '');
}

// What the checked build's run stopped at, in one line, or null when it
// ran to its end (or only met its time limit).
function faultOf(run) {
    return run.ended.trap ? run.ended.trap.replace(/^the program stopped: /, '') : null;
}

export function judge(check, assignment, verdict, run) {
    const result = {name: check.name, points: check.points, score: 0, result: 'no picture', reason: null,
                    pixels: null, feedback: [], got: null, difference: null};
    result.reason = reasonOf(run.ended, assignment.limits.time);
    if (run.ended.busy) result.fault = run.ended.busy.text;
    if (!result.reason && !run.picture) result.reason = 'no picture: the replay wrote none';
    if (!result.reason) {
        result.got = run.picture;
        const {differing, difference} = verdict.comparePictures(check.expected, run.picture,
                                                                assignment.tolerance.channel);
        result.pixels = differing;
        result.difference = difference;
        result.result = differing <= assignment.tolerance.pixels ? 'equal' : 'different';
        if (run.seconds !== null && run.seconds !== undefined && nearLimit(run.seconds, assignment.limits.time)) {
            result.warning = `took ${run.seconds.toFixed(1)} s of ${processorSeconds(assignment.limits.time)}: ` +
                             'the grader may stop it on a slower machine';
        }
    }
    if (result.result === 'equal') {
        result.score = check.points;
    } else if (check.drawings !== null && !/^time limit/.test(result.reason ?? '')) {
        result.feedback = verdict.compareDrawings(check.drawings, run.drawings ?? '');
    }
    return result;
}
