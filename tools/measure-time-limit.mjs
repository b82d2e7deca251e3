// How the time a run takes in the studio compares with the grader's, for
// one time limit counted alike (docs/assignments.md, "One verdict"): two
// programs that only compute (a hash over a counter, loops over arrays),
// each built as the grader builds it (clang++ natively, the options of
// tools/grading/builds.py) and run; and built as the studio's Check grades
// it and as Run builds it (the checks in), run in Node by the studio's
// runtime. The builds take turns, RUNS times each; prints each one's median
// processor time (the native program's from the kernel; the studio's, the
// time its thread ran, nothing else running) and its ratio to the grader's,
// and the studio's first run apart: a module's first run goes on in the
// engine's quick first code (V8's Liftoff) for as long as its first call of
// a function lasts, and a Check's first replay is such a run.
//
//   node tools/measure-time-limit.mjs [RUNS]   (default 5; needs tools/studio.sh build, clang++)
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {compileProject} from '../studio/src/compiler/compile.js';
import {runProgram} from '../studio/src/runtime/program.js';
import {loadFonts, loadSdk, recordingPage} from '../tests/studio/support.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const RUNS = Number(process.argv[2]) || 5;
const sdk = loadSdk();
const fonts = loadFonts();

const PROGRAMS = {
    'a hash over a counter': `int main() {
    unsigned long long work = 1;
    for (unsigned i = 0; i < 400000000u; i++) work = work * 6364136223846793005ULL + (work >> 13) + i;
    volatile unsigned long long kept = work;
    (void)kept;
    return 0;
}
`,
    'loops over arrays': `int grid[64][64];
int values[1000];
int main() {
    long long total = 0;
    for (int round = 0; round < 20000; round++) {
        for (int i = 0; i < 1000; i++) values[i] = (i * 7 + round) % 1000;
        for (int i = 0; i < 1000; i++) total += values[i] / (1 + (i & 15)) + (values[i] << 2);
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) grid[y][x] = grid[(y + 1) % 64][x] + x - y;
        total += grid[round % 64][round % 64];
    }
    volatile long long kept = total;
    (void)kept;
    return 0;
}
`,
};

// The grader's options for the graded build, as builds.py has them.
const graded = JSON.parse(execFileSync('python3', ['-c', 'import builds, json; print(json.dumps(builds.GRADED))'],
                                      {cwd: path.join(ROOT, 'tools', 'grading'), encoding: 'utf8'}));

function nativeProgram(source, folder) {
    fs.writeFileSync(path.join(folder, 'main.cpp'), source);
    const program = path.join(folder, 'program');
    execFileSync('clang++', [...graded, '-o', program, path.join(folder, 'main.cpp')]);
    return () => {
        const done = spawnSync('/usr/bin/time', ['-f', '%U %S', program], {encoding: 'utf8'});
        const [user, system] = done.stderr.trim().split(/\s+/).slice(-2).map(Number);
        return (user + system) * 1000;
    };
}

async function studioProgram(source, checks) {
    const built = await compileProject({'main.cpp': source}, sdk, {checks});
    if (!built.ok) throw new Error(built.output);
    const module = new WebAssembly.Module(built.wasm);
    return () => {
        const started = performance.now();
        const ended = runProgram({module, fonts, page: recordingPage()});
        if (ended.exitCode !== 0) throw new Error(JSON.stringify(ended));
        return performance.now() - started;
    };
}

const median = (list) => [...list].sort((a, b) => a - b)[list.length >> 1];
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'time-limit-'));
try {
    console.log('| program | grader (native clang) | Check (graded build): first run | later runs | ' +
                'Run (checked build): later runs |');
    console.log('|---|---|---|---|---|');
    for (const [name, source] of Object.entries(PROGRAMS)) {
        const builds = [nativeProgram(source, folder), await studioProgram(source, false),
                        await studioProgram(source, true)];
        const times = builds.map(() => []);
        for (let run = 0; run < RUNS + 1; run++) builds.forEach((measure, i) => times[i].push(measure()));
        const [native, check, checked] = times.map((list) => median(list.slice(1)));
        const cell = (ms) => `${(ms / 1000).toFixed(2)} s (${(ms / native).toFixed(2)} x)`;
        console.log(`| ${name} | ${(native / 1000).toFixed(2)} s | ${cell(times[1][0])} | ${cell(check)} | ` +
                    `${cell(checked)} |`);
    }
} finally {
    fs.rmSync(folder, {recursive: true, force: true});
}
