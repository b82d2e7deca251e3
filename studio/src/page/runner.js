// Compiling and running, for the studio's page: the compiler's worker
// (loaded once, kept) beside the runs of ProgramRunner. The page hears what
// happens through `events`.
import {WAIT_UNWOUND} from './capabilities.js';
import {ProgramRunner} from './program_runner.js';

export class Runner extends ProgramRunner {
    // events: progress(done, total), loaded(ms), compiled(result), and
    // ProgramRunner's: call(name, args), output(stream, line), script(bytes), ended(result)
    constructor(events) {
        super(events);
        this.compiler = new Worker(new URL('toolchain/compiler_worker.js', document.baseURI), {type: 'module'});
        this.pending = new Map();
        this.nextId = 1;
        this.compiler.onmessage = ({data}) => this.fromCompiler(data);
        // A compiler worker that fails outside a compile's own handling
        // (an error it did not catch) fails the compiles under way, which
        // would otherwise wait for ever.
        this.compiler.onerror = (event) => {
            event.preventDefault();
            const message = 'the compiler stopped: ' + (event.message || 'its worker failed') + '; press Run again';
            for (const [id, resolve] of this.pending) resolve({type: 'failed', id, message});
            this.pending.clear();
        };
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

    // Compiles `files`; the program is made unwindable when this page's
    // programs wait that way, unless `unwind` says otherwise (a Check's
    // headless replays never wait).
    compile(files, {unwind = this.route === WAIT_UNWOUND} = {}) {
        const id = this.nextId++;
        return new Promise((resolve) => {
            this.pending.set(id, resolve);
            this.compiler.postMessage({type: 'compile', id, files, unwind});
        });
    }
}
