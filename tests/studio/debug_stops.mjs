// Stops in a program of debug_programs.mjs built for the debugger as Run
// builds it (compile.js, instrument.js), with a probe() that does nothing
// (probe.cpp, as gdb_frames.mjs gives it natively), breakpoints on the
// lines that call probe(), and the debugger's own stops (debug_run.mjs):
// at each line's first stop, a copy of the program's memory and its frames
// innermost first, as the debugger reads them, for the values to be read
// there and compared with gdb's.
import {CXX_FLAGS} from '../../studio/src/compiler/clang.js';
import {readDebugInfo} from '../../studio/src/debugger/debug_info.js';
import {buildForDebugger, debugRun} from './debug_run.mjs';

// What the student's files are compiled with for the debugger (compile.js's
// flags besides its checks): for the package's sources in the benchmark.
export const DEBUG_FLAGS = [...CXX_FLAGS.filter((f) => f !== '-O2'), '-O0', '-g'];
const PROBE = {'probe.cpp': 'extern "C" void probe() {}\n'};

// Builds `files` ({name: text}) for the debugger: compileProject's result
// (its `debug.bytes` the program as linked, with its DWARF). `checks`:
// false leaves out Run's checks.
export function buildForDebugging(files, {checks = true} = {}) {
    return buildForDebugger({...files, ...PROBE}, {checks});
}

// Runs the program built; at the first stop at each of `lines`
// ('main.cpp:12'), keeps {at, memory (a copy), frames: [{name, address,
// frameBase, place}] innermost first}. Resolves to
// {stops: Map(at -> stop), info}.
export async function runToStops(compiled, lines) {
    const info = readDebugInfo(compiled.debug.bytes);
    const breakpoints = {};
    for (const at of lines) {
        const [file, line] = at.split(':');
        (breakpoints[file] ??= []).push(Number(line));
    }
    const stops = new Map();
    const files = Object.fromEntries([...new Set(compiled.debug.stops.map((s) => s.file))].map((f) => [f, '']));
    await debugRun(files, {compiled, breakpoints, answer: (stop, all, session) => {
        const at = `${stop.file}:${stop.line}`;
        if (!stops.has(at)) {
            const frames = session.frames().map((f) => {
                const where = compiled.debug.stops[f.stop];
                return {name: info.functionAt(where.address)?.name ?? '??', address: where.address, frameBase: f.base,
                        place: `${where.file}:${where.line}`};
            });
            stops.set(at, {at, memory: session.memory().slice(), frames});
        }
        return stops.size < lines.length ? {kind: 'continue'} : null;
    }});
    return {stops, info};
}
