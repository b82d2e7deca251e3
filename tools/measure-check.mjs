// What a Check costs in the studio: the example assignment's reference
// (a program like a student's) compiled once, then its visible checks
// replayed and judged RUNS times, each replay in a worker of its own as the
// Check runs it (tests/studio/replay_worker.mjs), in Node by the studio's
// compiler, runtime and verdict. Prints the compile's time and the Check's
// median, fastest and slowest.
//
//   node tools/measure-check.mjs ASSIGNMENT-FILE [RUNS]   (default 5; needs tools/studio.sh build)
//
// The assignment file is the one `dovra-grade assignment
// examples/assignments/traffic_light --out OUT` writes.
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {compileProject} from '../studio/src/compiler/compile.js';
import {readAssignment} from '../studio/src/check/assignment_file.js';
import {runChecks} from '../studio/src/check/check.js';
import {loadVerdict} from '../studio/src/check/verdict.js';
import {SITE, loadFonts, loadSdk, replayInWorker} from '../tests/studio/support.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const [file, runsArgument] = process.argv.slice(2);
if (!file || !fs.existsSync(file)) {
    console.error('usage: node tools/measure-check.mjs ASSIGNMENT-FILE [RUNS]\n' +
                  '(sudo dovra-grade assignment examples/assignments/traffic_light --out OUT writes one)');
    process.exit(2);
}
const RUNS = Number(runsArgument) || 5;
const assignment = readAssignment(fs.readFileSync(file));
const verdict = await loadVerdict(fs.readFileSync(path.join(SITE, 'verdict.wasm')));
const sdk = loadSdk();
const fonts = loadFonts();
const reference = fs.readFileSync(path.join(ROOT, 'examples', 'assignments', 'traffic_light', 'reference', 'main.cpp'),
                                  'utf8');

let started = performance.now();
const built = await compileProject({'main.cpp': reference}, sdk);
const compiled = performance.now() - started;
if (!built.ok) throw new Error(built.output);
const module = new WebAssembly.Module(built.wasm);
const times = [];
for (let run = 0; run < RUNS; run++) {
    started = performance.now();
    const results = await runChecks({assignment, verdict, replay: replayInWorker(module, fonts)});
    times.push(performance.now() - started);
    if (results.some((r) => r.result !== 'equal')) throw new Error('the reference is not equal: ' + JSON.stringify(results));
}
times.sort((a, b) => a - b);
const s = (ms) => (ms / 1000).toFixed(2) + ' s';
console.log(`compile (a fresh compiler): ${s(compiled)}`);
console.log(`Check of ${assignment.checks.length} scripts, ${RUNS} runs: median ${s(times[RUNS >> 1])}, ` +
            `fastest ${s(times[0])}, slowest ${s(times[RUNS - 1])}`);
