// Compiling and running, for the studio's page: the compiler's worker
// (loaded once, kept) beside the runs of ProgramRunner. The page hears what
// happens through `events`.
import {WAIT_UNWOUND, missingCapability} from './capabilities.js';
import {keepProgram, keptProgram} from './program_cache.js';
import {ProgramRunner} from './program_runner.js';

// Starts the compiler's worker loading; what it says is kept until a
// Runner takes it.
function startCompiler() {
    const worker = new Worker(new URL('toolchain/compiler_worker.js', document.baseURI), {type: 'module'});
    const heard = [];
    worker.onmessage = ({data}) => heard.push(data);
    // The worker's fetches pass through the page's service worker when it
    // serves this page (a later visit, or a first one after its reload).
    worker.postMessage({type: 'load', viaServiceWorker: !!navigator.serviceWorker?.controller});
    return {worker, heard, created: performance.now()};
}

// The compiler loads while the page opens: its worker starts as this module
// loads, when the page is isolated already (it will not reload to be) and
// can run programs; otherwise the Runner starts it.
let early = globalThis.crossOriginIsolated && globalThis.document && !missingCapability() ? startCompiler() : null;

export class Runner extends ProgramRunner {
    // events: progress(done, total), loaded(ms), compiled(result), and
    // ProgramRunner's: call(name, args), output(stream, line), script(bytes), ended(result)
    constructor(events) {
        super(events);
        const started = early ?? startCompiler();
        early = null;
        this.compiler = started.worker;
        // For the figures: when the compiler was started (in the page's
        // time), the parts of its load, and its warm-up once it ends: {ms,
        // steps, files, ok, stopped (it gave way to a compile)}; see
        // compiler_worker.js.
        this.created = started.created;
        this.loadParts = null;
        this.warmUp = null;
        this.pending = new Map();
        this.checks = new Map();
        this.nextId = 1;
        this.compiler.onmessage = ({data}) => this.fromCompiler(data);
        // A compiler worker that fails outside a compile's own handling
        // (an error it did not catch) fails the compiles under way, which
        // would otherwise wait for ever.
        this.compiler.onerror = (event) => {
            event.preventDefault();
            const message = 'the compiler stopped: ' + (event.message || 'its worker failed') + '; press Run again';
            for (const [id, resolve] of [...this.pending, ...this.checks]) resolve({type: 'failed', id, message});
            this.pending.clear();
            this.checks.clear();
        };
        // What the worker said before: heard once the page has its Runner.
        queueMicrotask(() => started.heard.forEach((data) => this.fromCompiler(data)));
    }

    fromCompiler(data) {
        if (data.type === 'progress') {
            this.events.progress(data.done, data.total);
        } else if (data.type === 'loaded') {
            this.loadParts = data.parts;
            this.events.loaded(data.ms);
        } else if (data.type === 'warmed') {
            const {type, ...figures} = data;
            this.warmUp = figures;
        } else if (data.type === 'checked' || (data.type === 'failed' && this.checks.has(data.id))) {
            const resolve = this.checks.get(data.id);
            this.checks.delete(data.id);
            resolve?.(data);
        } else if (data.type === 'compiled' || data.type === 'failed') {
            const resolve = this.pending.get(data.id);
            this.pending.delete(data.id);
            if (resolve) resolve(data);
            else if (data.type === 'failed') this.events.loaded(null, data.message);
        }
    }

    // Checks `files` as a Run would compile them, after any compile asked
    // for (compiler_worker.js): {type: 'checked', ok, stopped, output,
    // diagnostics}, or {type: 'failed', message}.
    check(files) {
        const id = this.nextId++;
        return new Promise((resolve) => {
            this.checks.set(id, resolve);
            this.compiler.postMessage({type: 'check', id, files});
        });
    }

    // Compiles `files`; the program is made unwindable when this page's
    // programs wait that way, unless `unwind` says otherwise (a Check's
    // headless replays never wait); with `checks` (as Run builds it) the
    // student's code stops at a fault, without them it is the build the
    // grader grades.
    // A project built before, unchanged, is not compiled again: its program
    // comes from the browser's keeping (program_cache.js), with `kept` set.
    // With `debug`, the program is built for the debugger (compile.js),
    // and not kept: a debugging session builds it again.
    async compile(files, {unwind = this.route === WAIT_UNWOUND, checks = true, debug = false} = {}) {
        const started = performance.now();
        const form = {unwind, checks};
        const kept = debug ? null : await keptProgram(files, form);
        if (kept) return {type: 'compiled', ms: performance.now() - started, ...kept};
        const id = this.nextId++;
        const compiled = await new Promise((resolve) => {
            this.pending.set(id, resolve);
            this.compiler.postMessage({type: 'compile', id, files, unwind, checks, debug});
        });
        if (compiled.type === 'compiled' && compiled.ok && !debug) keepProgram(files, form, compiled);
        return compiled;
    }
}
