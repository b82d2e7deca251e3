// The package's calls in WebAssembly against native: bench/drawing_calls_timing
// built by the studio's compiler (the flags every page is built with) and run
// in Node by the studio's runtime, then the linux build's native one, one
// after the other, five times each in turn; prints each case's median both
// ways (the median of the five runs' medians) and their ratio.
//
//   node tools/measure-wasm.mjs [NATIVE-BUILD]   (default build/linux; needs
//                                                 tools/studio.sh build)
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {CXX_FLAGS, LINK_FLAGS, clang} from '../studio/src/compiler/clang.js';
import {runProgram} from '../studio/src/runtime/program.js';
import {loadFonts, loadSdk, recordingPage} from '../tests/studio/support.mjs';
import {readTree} from '../studio/tools/tree.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const native = path.resolve(process.argv[2] || path.join(ROOT, 'build', 'linux'), 'bench', 'drawing_calls_timing');

// The benchmark, the cone builder's parts it uses, and the package's
// headers (the benchmark looks inside the package) as the compiler's tree.
const tree = {
    bench: readTree(path.join(ROOT, 'bench'), /^(drawing_calls_timing\.cpp|package_cases\.h)$/),
    app: readTree(path.join(ROOT, 'app'), /^(cone_model|main_loop|scene)\.(cpp|h)$/),
    sdk: loadSdk(),
};
const sources = ['bench/drawing_calls_timing.cpp', 'app/cone_model.cpp', 'app/main_loop.cpp', 'app/scene.cpp'];
const objects = {};
for (const source of sources) {
    const object = source.replace(/\W/g, '_') + '.o';
    const built = await clang(['clang++', ...CXX_FLAGS, '-I.', '-Isdk/include', '-c', source, '-o', object], tree);
    if (!built.ok) throw new Error(source + ':\n' + built.messages);
    objects[object] = built.files[object];
}
const linked = await clang(['clang++', ...LINK_FLAGS, ...Object.keys(objects), 'sdk/lib/libdovra.a', '-o', 'timing.wasm'],
                          {...objects, sdk: {lib: tree.sdk.lib}});
if (!linked.ok) throw new Error(linked.messages);

// "name  median ns ..." lines of a run.
const medians = (text) => Object.fromEntries(text.map((l) => /^(\S+)\s+([\d.]+)/.exec(l)).filter(Boolean)
    .map((m) => [m[1], Number(m[2])]));
const module = new WebAssembly.Module(linked.files['timing.wasm']);
function runWasm() {
    const lines = [];
    const result = runProgram({module, fonts: loadFonts(), page: recordingPage(),
                               onOutput: (stream, line) => lines.push(line)});
    if (result.trap || result.exitCode) throw new Error(`the WebAssembly run ended: ${JSON.stringify(result)}\n${lines.join('\n')}`);
    return medians(lines);
}
function runNative() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'measure-wasm-'));
    try {
        return medians(execFileSync(native, [], {cwd: dir, encoding: 'utf8'}).split('\n'));
    } finally {
        fs.rmSync(dir, {recursive: true, force: true});
    }
}

// The two take turns, RUNS times each, so that a busy spell of the machine
// weighs on both; each case's figure is the median of its runs' medians.
const RUNS = 5;
const wasmRuns = [], hostRuns = [];
for (let i = 0; i < RUNS; i++) {
    wasmRuns.push(runWasm());
    hostRuns.push(runNative());
}
const middle = (runs, name) => {
    const values = runs.map((r) => r[name]).sort((a, b) => a - b);
    return values[values.length >> 1];
};
const host = Object.fromEntries(Object.keys(hostRuns[0]).map((name) => [name, middle(hostRuns, name)]));
const wasm = Object.fromEntries(Object.keys(wasmRuns[0]).map((name) => [name, middle(wasmRuns, name)]));
console.log(['case', 'WebAssembly', 'native', 'ratio'].join('\t'));
for (const name of Object.keys(host)) {
    if (wasm[name] === undefined) continue;
    console.log([name, wasm[name], host[name], (wasm[name] / host[name]).toFixed(2)].join('\t'));
}
