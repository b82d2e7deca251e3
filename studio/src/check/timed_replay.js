// Replays with the grader's time limits, each in a worker of its own: the
// worker stops a program still busy at its limit of processor time where it
// is (replay.js), and the worker is ended when the run goes on past the
// limit on the clock (time_limit.js); it is then judged with the list of
// drawings it wrote last, as the grader reads that list from its file.
//
// spawn(message, onMessage, onError) starts a worker (replay_worker.js, or
// a test's), posts `message` to it, and returns the function that ends it.
import {processorSeconds, wallSeconds} from './time_limit.js';

// Returns replay(script, {timeLimit}) for runChecks; `wasm` is the
// program's bytes.
export function timedReplay(spawn, wasm, fonts) {
    const module = new WebAssembly.Module(wasm);
    return (script, {timeLimit}) => new Promise((resolve) => {
        let drawings = null;
        let end = () => {};
        const finish = (result) => {
            clearTimeout(timer);
            end();
            resolve(result);
        };
        const wall = wallSeconds(timeLimit);
        const timer = setTimeout(() => finish({ended: {timedOut: wall}, picture: null, drawings, seconds: wall}),
                                 wall * 1000);
        end = spawn({module, wasmBytes: wasm, fonts, script, seconds: processorSeconds(timeLimit)}, (message) => {
            if (message.done) finish(message);
            else drawings = message.drawings;
        }, (error) => finish({ended: {trap: 'the program could not run: ' + error}, picture: null, drawings,
                              seconds: null}));
    });
}

// spawn() for the page: a module worker at `url`.
export function browserSpawn(url) {
    return (message, onMessage, onError) => {
        const worker = new Worker(url, {type: 'module'});
        worker.onmessage = ({data}) => onMessage(data);
        worker.onerror = (e) => {
            e.preventDefault();
            onError(e.message || 'the worker failed');
        };
        worker.postMessage(message);
        return () => worker.terminate();
    };
}
