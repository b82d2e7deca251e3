// What the studio's fault checks cost (the compiler's undefined-behaviour
// checks and line tables on a student's code): the compile of a one-file
// program, and the run of the example programs (a drawing-heavy replay of
// each) and of a loop-heavy program, each built with and without the
// checks, in Node by the studio's compiler and runtime. The two builds take
// turns, RUNS times each; prints each case's median both ways and their ratio.
//
//   node tools/measure-checks.mjs [RUNS]   (default 5; needs tools/studio.sh build)
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {compileProject} from '../studio/src/compiler/compile.js';
import {runProgram} from '../studio/src/runtime/program.js';
import {loadFonts, loadSdk, projectFrom, recordingPage} from '../tests/studio/support.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const RUNS = Number(process.argv[2]) || 5;
const sdk = loadSdk();
const fonts = loadFonts();
const encode = (text) => new TextEncoder().encode(text);

// A student's loops: sums over arrays, divisions, shifts, a 2-D grid.
const LOOPS = `#include <cstdio>
int grid[64][64];
int values[1000];
int main() {
    long long total = 0;
    for (int round = 0; round < 3000; round++) {
        for (int i = 0; i < 1000; i++) values[i] = (i * 7 + round) % 1000;
        for (int i = 0; i < 1000; i++) total += values[i] / (1 + (i & 15)) + (values[i] << 2);
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) grid[y][x] = grid[(y + 1) % 64][x] + x - y;
        total += grid[round % 64][round % 64];
    }
    std::printf("%lld\\n", total);
    return 0;
}
`;

const CASES = [
    {name: 'cone builder, a replay (drawing)', files: projectFrom(path.join(ROOT, 'app')),
     env: ['DOVRA_REPLAY=DOVRA.SCR'], script: 'DOVRA_MOUSE(-250, 233);\nDOVRA_MOUSE(-250, 163);\nDOVRA_PERIODIC(200);\nDOVRA_KBD(113);\n'},
    {name: 'bouncing ball, a replay (drawing)', files: projectFrom(path.join(ROOT, 'examples/bouncing_ball')),
     env: ['DOVRA_REPLAY=DOVRA.SCR'], script: 'DOVRA_PERIODIC(400);\n'},
    {name: 'click shapes, a replay (drawing)', files: projectFrom(path.join(ROOT, 'examples/click_shapes')),
     env: ['DOVRA_REPLAY=DOVRA.SCR'],
     script: Array.from({length: 200}, (_, i) => `DOVRA_MOUSE(${(i * 37) % 500 - 250}, ${(i * 53) % 400 - 200});\n`).join('')},
    {name: 'loops (no drawing)', files: {'main.cpp': LOOPS}, env: [], script: ''},
];

async function build(files, checks) {
    const started = performance.now();
    // A changed first line makes each compile a fresh one (no object kept from before).
    const fresh = Object.fromEntries(Object.entries(files).map(([n, t]) => [n, `// ${Math.random()}\n${t}`]));
    const built = await compileProject(fresh, sdk, {checks});
    if (!built.ok) throw new Error(built.output);
    return {module: new WebAssembly.Module(built.wasm), ms: performance.now() - started};
}

function run(module, {env, script}) {
    const started = performance.now();
    const ended = runProgram({module, env, fonts, script: encode(script), page: recordingPage()});
    if (ended.trap || ended.exitCode) throw new Error(JSON.stringify(ended));
    return performance.now() - started;
}

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const rows = [];

// The compile of a one-file program, with and without the checks, in turn.
const hello = {'main.cpp': (await import('node:fs')).readFileSync(path.join(ROOT, 'studio/examples/hello.cpp'), 'utf8')};
await build(hello, true); // the compiler's first compile is slow: not counted
const compile = {true: [], false: []};
for (let i = 0; i < RUNS; i++) {
    for (const checks of [true, false]) compile[checks].push((await build(hello, checks)).ms);
}
rows.push(['compile and link hello.cpp', median(compile.true), median(compile.false)]);

for (const c of CASES) {
    const checked = (await build(c.files, true)).module;
    const plain = (await build(c.files, false)).module;
    run(checked, c);
    run(plain, c);
    const times = {true: [], false: []};
    for (let i = 0; i < RUNS; i++) {
        times.true.push(run(checked, c));
        times.false.push(run(plain, c));
    }
    rows.push([c.name, median(times.true), median(times.false)]);
}

console.log(['case', 'checked ms', 'unchecked ms', 'ratio'].join('\t'));
for (const [name, checked, plain] of rows) {
    console.log([name, checked.toFixed(1), plain.toFixed(1), (checked / plain).toFixed(2)].join('\t'));
}
