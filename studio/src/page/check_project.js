// A Check in the page: the project built as the grader builds it (no
// checks), each visible check of its assignment replayed in a worker of its
// own with the grader's limits (check/timed_replay.js) and judged with the
// grader's verdict (verdict.wasm, loaded at the first Check); a run that
// went wrong is replayed through the checked build too (the one Run
// builds), for the note on its fault.
import {notBuilt, runChecks} from '../check/check.js';
import {browserSpawn, timedReplay} from '../check/timed_replay.js';
import {loadVerdict} from '../check/verdict.js';

let verdict = null;

function replayer(wasm, fonts) {
    return timedReplay(browserSpawn(new URL('replay_worker.js', document.baseURI)), wasm, fonts);
}

// `runner`: the page's Runner; `say(text)` tells what the Check is doing.
// Resolves to {compiled (as Runner.compile gives it), results (null when
// the compiler failed), ms: {compile, checks}}.
export async function checkProject({runner, files, assignment, fonts, say}) {
    say('Compiling…');
    const started = performance.now();
    const compiled = await runner.compile(files, {unwind: false, checks: false});
    const compileMs = performance.now() - started;
    if (compiled.type === 'failed') return {compiled, results: null, ms: {compile: compileMs, checks: 0}};
    if (!compiled.ok) return {compiled, results: notBuilt(assignment), ms: {compile: compileMs, checks: 0}};
    say(`Running ${assignment.checks.length} checks…`);
    verdict ??= fetch('verdict.wasm').then((r) => r.arrayBuffer()).then((b) => loadVerdict(b));
    const checked = async () => {
        say('Looking for the fault with the checks built in…');
        const build = await runner.compile(files, {unwind: false, checks: true});
        return build.type === 'compiled' && build.ok ? replayer(build.wasm, fonts) : null;
    };
    const results = await runChecks({assignment, verdict: await verdict, replay: replayer(compiled.wasm, fonts),
                                     checked});
    return {compiled, results, ms: {compile: compileMs, checks: performance.now() - started - compileMs}};
}
