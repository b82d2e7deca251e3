// Compiling and running, for the page: the compiler's worker (loaded once,
// kept), and one worker per run of a program, ended by Stop at once however
// the program is busy. The page hears what happens through `events`.
import {InputWriter, createInputBuffer} from '../runtime/input_queue.js';

export class Runner {
    // events: progress(done, total), loaded(ms), compiled(result), call(name, args),
    // output(stream, line), script(bytes), ended(result)
    constructor(events) {
        this.events = events;
        this.compiler = new Worker(new URL('toolchain/compiler_worker.js', document.baseURI), {type: 'module'});
        this.pending = new Map();
        this.nextId = 1;
        this.program = null;
        this.compiler.onmessage = ({data}) => this.fromCompiler(data);
        this.compiler.postMessage({type: 'load'});
    }

    fromCompiler(data) {
        if (data.type === 'progress') this.events.progress(data.done, data.total);
        else if (data.type === 'loaded') this.events.loaded(data.ms);
        else if (data.type === 'compiled' || data.type === 'failed') {
            const resolve = this.pending.get(data.id);
            this.pending.delete(data.id);
            if (resolve) resolve(data);
            else if (data.type === 'failed') this.events.loaded(null, data.message);
        }
    }

    compile(files) {
        const id = this.nextId++;
        return new Promise((resolve) => {
            this.pending.set(id, resolve);
            this.compiler.postMessage({type: 'compile', id, files});
        });
    }

    get running() {
        return this.program !== null;
    }

    // Starts `wasm`; input goes to it through send(record).
    run(wasm, {fonts, script}) {
        this.stop();
        const buffer = createInputBuffer();
        const input = new InputWriter(buffer);
        const worker = new Worker(new URL('program_worker.js', document.baseURI), {type: 'module'});
        const run = {worker, input, started: performance.now()};
        this.program = run;
        worker.onmessage = ({data}) => {
            if (this.program !== run) return;
            if (data.type === 'call') this.events.call(data.call, data.args);
            else if (data.type === 'output') this.events.output(data.stream, data.line);
            else if (data.type === 'script') this.events.script(data.bytes);
            else if (data.type === 'ended') {
                this.program = null;
                worker.terminate();
                this.events.ended(data.result);
            }
        };
        worker.onerror = (e) => {
            if (this.program !== run) return;
            this.program = null;
            worker.terminate();
            this.events.ended({trap: 'the program could not run: ' + e.message});
        };
        worker.postMessage({type: 'run', wasm, fonts, script, input: buffer});
    }

    send(record) {
        if (this.program) this.program.input.push(record);
    }

    // Ends the running program at once; true when one was running.
    stop() {
        if (!this.program) return false;
        this.program.worker.terminate();
        this.program = null;
        return true;
    }
}
