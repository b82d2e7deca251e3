// What the studio's debugger costs, in Node, by the studio's compiler and
// runtime, each figure the median of RUNS:
// - speed: a student's loops (calls, a std::vector of structs, arithmetic)
//   run as Run builds them without a breakpoint, and built for the
//   debugger to a breakpoint after the loops: the time from the program's
//   start, and their ratio;
// - a step: in a program whose frame holds a std::vector of 1000 structs
//   and a dozen locals, the time from a Step over to the next stop with its
//   frames and every value read (what the page is sent), where the worker
//   blocks (memory shared with the page);
// - a Run without breakpoints: its program is built as before (the same
//   options; compileProject's `debug` adds only to a build for the
//   debugger), and the runtime's start and run of it against the runtime
//   of another checkout (--base DIR, e.g. a `git worktree` of the commit
//   before), the two taking turns;
// - the site: the bytes of the page's scripts against another built site
//   (--base-site DIR).
//
//   node tools/measure-debugger.mjs [RUNS] [--base DIR] [--base-site DIR]
//       (RUNS default 7; needs tools/studio.sh build, or DOVRA_STUDIO_SITE=<a built site>)
import fs from 'node:fs';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {compileProject} from '../studio/src/compiler/compile.js';
import {debugRun} from '../tests/studio/debug_run.mjs';
import {SITE, loadSdk} from '../tests/studio/support.mjs';

const args = process.argv.slice(2);
const option = (name) => {
    const at = args.indexOf(name);
    return at >= 0 ? args.splice(at, 2)[1] : null;
};
const base = option('--base');
const baseSite = option('--base-site');
const RUNS = Number(args[0] || 7);
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const ms = (value) => `${value.toFixed(1)} ms`;

const LOOPS = {'main.cpp': `#include <vector>

struct Drop {
    int x;
    int y;
    int speed;
};

int fall(Drop &drop, int floor) {
    drop.y -= drop.speed;
    if (drop.y < floor)
        drop.y += 540;
    return drop.y;
}

int main() {
    std::vector<Drop> drops;
    for (int i = 0; i < 200; i++)
        drops.push_back({i * 3, i * 7 % 540, 1 + i % 5});
    long total = 0;
    for (int frame = 0; frame < 2000; frame++) {
        for (Drop &drop : drops)
            total += fall(drop, -270);
    }
    int done = total % 7;
    return done >= 0 ? 0 : 1;
}
`};
const AFTER_LOOPS = 25; // the line of `int done`

const FRAME = {'main.cpp': `#include <string>
#include <vector>

struct Scoop {
    int colour;
    int radius;
    double weight;
};

int main() {
    std::vector<Scoop> scoops;
    for (int i = 0; i < 1000; i++)
        scoops.push_back({i % 24, 10 + i % 30, i * 0.5});
    std::string name = "vanilla";
    int a = 1, b = 2, c = 3, d = 4, e = 5, f = 6, g = 7, h = 8, k = 9, m = 10;
    double sum = 0;
    for (int turn = 0; turn < 1000; turn++) {
        sum += scoops[turn].weight + a + b + c + d + e + f + g + h + k + m;
    }
    return sum > 0 ? 0 : 1;
}
`};
const IN_LOOP = 18;

const sdk = loadSdk();
const instantiate = (wasm) => new WebAssembly.Module(wasm);

// 1. Speed to the next breakpoint.
{
    const normal = await compileProject(LOOPS, sdk);
    const {runProgram} = await import('../studio/src/runtime/program.js');
    const plain = [];
    const debugged = [];
    const compiled = await compileProject(LOOPS, sdk, {debug: true});
    for (let i = 0; i < RUNS; i++) {
        let started = performance.now();
        runProgram({module: instantiate(normal.wasm), fonts: {}, page: {}});
        plain.push(performance.now() - started);
        started = performance.now();
        let reached = 0;
        await debugRun(LOOPS, {compiled, breakpoints: {'main.cpp': [AFTER_LOOPS]}, answer: () => {
            reached = performance.now();
            return null;
        }});
        debugged.push(reached - started);
    }
    console.log(`speed: the loops as Run builds them ${ms(median(plain))}, built for the debugger to a breakpoint ` +
                `after them ${ms(median(debugged))}: ${(median(plain) / median(debugged)).toFixed(2)} of the speed`);
}

// 2. A step's answer.
{
    const steps = [];
    let asked = 0;
    await debugRun(FRAME, {breakpoints: {'main.cpp': [IN_LOOP]}, answer: (stop, stops) => {
        if (asked) steps.push(performance.now() - asked);
        if (stops.length > RUNS * 10) return null;
        asked = performance.now();
        return {kind: 'over'};
    }});
    console.log(`a step over, to its stop with ${1000} structs and a dozen locals read: median ${ms(median(steps))}, ` +
                `slowest ${ms(Math.max(...steps))} (${steps.length} steps)`);
}

// 3. A Run without breakpoints, against another checkout's runtime.
if (base) {
    const normal = await compileProject(LOOPS, sdk);
    const here = (await import('../studio/src/runtime/program.js')).runProgram;
    const there = (await import(pathToFileURL(path.join(base, 'studio/src/runtime/program.js')).href)).runProgram;
    const times = {here: [], there: []};
    for (let i = 0; i < RUNS * 2; i++) {
        for (const [which, run] of i % 2 ? [['here', here], ['there', there]] : [['there', there], ['here', here]]) {
            const started = performance.now();
            run({module: instantiate(normal.wasm), fonts: {}, page: {}});
            times[which].push(performance.now() - started);
        }
    }
    console.log(`a Run without breakpoints: this runtime ${ms(median(times.here))}, ${base}'s ${ms(median(times.there))}: ` +
                `${((median(times.here) / median(times.there) - 1) * 100).toFixed(1)} %`);
}

// 4. The site's growth.
if (baseSite) {
    for (const file of ['studio.js', 'studio.css', 'program_worker.js', 'sdk.zip']) {
        const size = (dir) => fs.statSync(path.join(dir, file)).size;
        console.log(`${file}: ${size(SITE)} bytes, ${baseSite}: ${size(baseSite)} (${size(SITE) - size(baseSite) >= 0 ? '+' : ''}` +
                    `${size(SITE) - size(baseSite)})`);
    }
}
