// The program's worker: runs one compiled program to its end. What the
// program shows is posted to the page; input comes from the page through
// shared memory, so the program may block in its wait (and an endless loop
// blocks only this worker, which the page ends with Stop).
import {InputReader} from './input_queue.js';
import {runProgram} from './program.js';

const CALLS = ['createWindow', 'showWindow', 'resizeWindow', 'destroyWindow', 'setMenu', 'finished'];

onmessage = ({data}) => {
    if (data.type !== 'run') return;
    const page = {};
    for (const call of CALLS) page[call] = (...args) => postMessage({type: 'call', call, args});
    page.present = (id, pixels, width, height) =>
        postMessage({type: 'call', call: 'present', args: [id, pixels, width, height]}, [pixels.buffer]);
    let result;
    try {
        const module = new WebAssembly.Module(data.wasm);
        result = runProgram({
            module, fonts: data.fonts, script: data.script, env: data.env || [],
            input: new InputReader(data.input), page,
            onOutput: (stream, line) => postMessage({type: 'output', stream, line}),
            onScript: (bytes) => postMessage({type: 'script', bytes: bytes.slice()}),
        });
    } catch (e) {
        result = {trap: 'the program could not run: ' + String(e && e.message || e)};
    }
    postMessage({type: 'ended', result});
};
