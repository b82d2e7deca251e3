// The program's worker: runs one compiled program to its end. What the
// program shows is posted to the page; input comes from the page through
// shared memory, so the program may block in its wait (and an endless loop
// blocks only this worker, which the page ends with Stop). The recording is
// posted as it is written, and mirrored in shared memory (script_mirror.js).
import {InputReader} from './input_queue.js';
import {runProgram} from './program.js';
import {ScriptMirror} from './script_mirror.js';

const CALLS = ['createWindow', 'showWindow', 'resizeWindow', 'destroyWindow', 'setMenu', 'finished'];

onmessage = ({data}) => {
    if (data.type !== 'run') return;
    const page = {};
    for (const call of CALLS) page[call] = (...args) => postMessage({type: 'call', call, args});
    page.present = (id, pixels, width, height, boxes) =>
        postMessage({type: 'call', call: 'present', args: [id, pixels, width, height, boxes]},
                    [pixels.buffer, boxes.buffer]);
    const mirror = data.mirror ? new ScriptMirror(data.mirror) : null;
    let result;
    try {
        const module = data.wasm instanceof WebAssembly.Module ? data.wasm : new WebAssembly.Module(data.wasm);
        result = runProgram({
            module, wasmBytes: data.wasm instanceof WebAssembly.Module ? null : data.wasm, fonts: data.fonts, script: data.script, files: data.files, env: data.env || [],
            input: new InputReader(data.input), page,
            onOutput: (stream, line) => postMessage({type: 'output', stream, line}),
            onScript: (bytes) => {
                mirror?.write(bytes);
                postMessage({type: 'script', bytes: bytes.slice()});
            },
            takeLoaded: () => mirror?.takeLoaded() ?? null,
        });
    } catch (e) {
        result = {trap: 'the program could not run: ' + String(e && e.message || e)};
    }
    mirror?.markEnded();
    postMessage({type: 'ended', result});
};
