// The program's worker: runs one compiled program to its end. What the
// program shows is posted to the page. Input comes from the page through
// shared memory where the page has it, so the program may block in its
// wait (and an endless loop blocks only this worker, which the page ends
// with Stop); elsewhere as messages, which the worker takes while the
// program is suspended in its wait (or, made unwindable, unwound there).
// The recording is posted as it is written, and mirrored in shared memory
// where there is some (script_mirror.js).
import {InputReader, MessageInput} from './input_queue.js';
import {runProgram, runProgramSuspending, runProgramUnwound} from './program.js';
import {ScriptMirror} from './script_mirror.js';
import {CommandReader} from '../debugger/commands.js';
import {readDebugInfo} from '../debugger/debug_info.js';
import {originalStack} from '../debugger/instrument.js';
import {DebugSession} from '../debugger/session.js';

const CALLS = ['createWindow', 'showWindow', 'resizeWindow', 'destroyWindow', 'setMenu', 'finished'];
// The list of drawings (the package's own descriptions of the picture), kept
// when the page asks for it: posted when the program waits and the list has
// changed, at most every quarter of a second while it animates.
const DRAWINGS = 'drawings.txt';
const DRAWINGS_EVERY_MS = 250;
let messages = null; // the input that arrives as messages, while such a run runs
// The debugger's side of a run built for it: it outlives a fault, to
// answer questions about the place where the program stopped.
let session = null;

// What a run built for the debugger needs: {session, commands,
// originalStack}; `debug` as the page sends it ({bytes, stops, offsets,
// files, breakpoints, commands (shared memory, or none)}).
function debugging(debug) {
    session = new DebugSession({stops: debug.stops, info: readDebugInfo(debug.bytes), files: debug.files,
                                breakpoints: debug.breakpoints, post: (message) => postMessage(message)});
    return {session, commands: debug.commands ? new CommandReader(debug.commands) : null,
            originalStack: (stack) => originalStack(debug.offsets, stack)};
}

onmessage = async ({data}) => {
    if (data.type === 'input') return messages?.push(data.record);
    if (data.type === 'load') return messages?.load(data.bytes);
    if (data.type === 'debug') {
        if (data.command.kind === 'pause') messages?.wake?.();
        return session?.message(data.command);
    }
    if (data.type !== 'run') return;
    const page = {};
    for (const call of CALLS) page[call] = (...args) => postMessage({type: 'call', call, args});
    page.present = (id, pixels, width, height, boxes) =>
        postMessage({type: 'call', call: 'present', args: [id, pixels, width, height, boxes]},
                    [pixels.buffer, boxes.buffer]);
    const mirror = data.mirror ? new ScriptMirror(data.mirror) : null;
    if (!data.input) messages = new MessageInput();
    let drawings = null; // the list as last written, not posted yet
    let postedAt = -Infinity;
    const postDrawings = () => {
        postMessage({type: 'drawings', text: new TextDecoder().decode(drawings)});
        drawings = null;
        postedAt = performance.now();
    };
    let result;
    try {
        const module = data.wasm instanceof WebAssembly.Module ? data.wasm : new WebAssembly.Module(data.wasm);
        const debug = data.debug ? debugging(data.debug) : null;
        const options = {
            module, debug, wasmBytes: debug ? data.debug.bytes : data.wasm instanceof WebAssembly.Module ? null : data.wasm,
            fonts: data.fonts,
            script: data.script, files: data.files, env: data.env || [], page,
            input: messages ?? new InputReader(data.input),
            // Stop, pressed while the program is busy: it stops where it is.
            shouldStop: () => (!messages && options.input.stopAsked() ? 'asked' : null),
            onOutput: (stream, line) => postMessage({type: 'output', stream, line}),
            onScript: (bytes) => {
                mirror?.write(bytes);
                postMessage({type: 'script', bytes: bytes.slice()});
            },
            takeLoaded: () => (messages ? messages.takeLoaded() : mirror?.takeLoaded() ?? null),
            // What the page should hear of the run beside its picture (run_hints.js).
            onHint: data.hints ? (hint) => postMessage(hint) : null,
        };
        if (data.describe) {
            Object.assign(options, {
                env: [...options.env, 'DOVRA_DRAWINGS=/' + DRAWINGS], keep: [DRAWINGS],
                onKept: (name, bytes) => {
                    drawings = bytes;
                },
                onWait: (timeoutMs) => {
                    const long = timeoutMs < 0 || timeoutMs >= DRAWINGS_EVERY_MS;
                    if (drawings && (long || performance.now() - postedAt >= DRAWINGS_EVERY_MS)) postDrawings();
                },
            });
        }
        result = !messages ? runProgram(options)
            : data.unwound ? await runProgramUnwound(options) : await runProgramSuspending(options);
    } catch (e) {
        result = {trap: 'the program could not run: ' + String(e && e.message || e)};
    }
    if (drawings) postDrawings();
    delete result.files;
    mirror?.markEnded();
    postMessage({type: 'ended', result});
};
