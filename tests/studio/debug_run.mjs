// A program built for the debugger, run in Node the way its worker runs it
// where memory is shared (the program blocks at a stop), with the page's
// side played by a script: at each stop, `answer(stop, stops, session)`
// gives the next command ({kind: 'over'} ...; null ends the run there).
// Returns what the page would have been sent: {stops: [the 'stopped'
// messages], result}.
import {compileProject} from '../../studio/src/compiler/compile.js';
import {readDebugInfo} from '../../studio/src/debugger/debug_info.js';
import {originalStack} from '../../studio/src/debugger/instrument.js';
import {DebugSession} from '../../studio/src/debugger/session.js';
import {runProgram} from '../../studio/src/runtime/program.js';
import {loadSdk} from './support.mjs';

let sdk = null;

// `checks`: false leaves out Run's checks (compileProject's).
export async function buildForDebugger(files, {checks = true} = {}) {
    sdk ??= loadSdk();
    const compiled = await compileProject(files, sdk, {debug: true, checks});
    if (!compiled.ok) throw new Error('does not compile:\n' + compiled.output);
    return compiled;
}

// Thrown to end a run from the page's side (as the page ends the worker).
class Ended extends Error {}

export async function debugRun(files, {breakpoints = {}, answer = () => ({kind: 'continue'}), pauseAfterLooks = -1,
                                       compiled = null} = {}) {
    compiled ??= await buildForDebugger(files);
    const stops = [];
    const posted = [];
    let looks = 0;
    const queue = [];
    // (declared before: a stop's answer is asked for while it is made)
    let session = null;
    session = new DebugSession({
        stops: compiled.debug.stops, info: readDebugInfo(compiled.debug.bytes), files: Object.keys(files), breakpoints,
        post: (message) => {
            posted.push(message);
            if (message.event === 'stopped') {
                stops.push(message);
                if (message.reason === 'fault') return;
                const next = answer(message, stops, session);
                queue.push(...(Array.isArray(next) ? next : [next]));
            }
        },
    });
    const commands = {
        pauseAsked: () => pauseAfterLooks >= 0 && ++looks > pauseAfterLooks && (pauseAfterLooks = -1, true),
        take(block) {
            if (!queue.length) {
                if (block) throw new Ended();
                return null;
            }
            const next = queue.shift();
            if (next === null) throw new Ended();
            return next;
        },
    };
    let result;
    try {
        result = runProgram({
            module: new WebAssembly.Module(compiled.wasm), wasmBytes: compiled.debug.bytes, fonts: {}, page: {},
            debug: {session, commands, originalStack: (stack) => originalStack(compiled.debug.offsets, stack)},
        });
    } catch (e) {
        if (!(e instanceof Ended)) throw e;
        result = {ended: true};
    }
    return {stops, posted, result, session};
}

// A stop's place and frames as text: "helper.cpp:4 [pick at helper.cpp:4, main at main.cpp:9]".
export const stopText = (stop) =>
    `${stop.file}:${stop.line} [${stop.frames.map((f) => `${f.name} at ${f.file}:${f.line}`).join(', ')}]`;

// A frame's variables as "name = value" lines.
export const valueLines = (nodes) => nodes.map((n) => `${n.name} = ${n.value}`);
