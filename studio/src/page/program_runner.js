// Running finished programs, for a page: one worker per run, ended at once
// by stop() however busy the program is, or asked to close first (its close
// box) and ended after a grace. What the run shows and records reaches the
// page through `events`. Where the page may share memory with the worker,
// input goes through it and the recording is mirrored in it, so that a page
// being left can still keep the lines the program writes as it closes (no
// message reaches a page that is going); elsewhere input goes as messages,
// which the worker takes while the program is suspended, or unwound, in
// its wait (capabilities.js says which way this browser takes).
import {InputWriter, createInputBuffer} from '../runtime/input_queue.js';
import {LARGEST_SCRIPT, ScriptMirror, createScriptMirror} from '../runtime/script_mirror.js';
import {WAIT_SHARED, WAIT_UNWOUND, waitRoute} from './capabilities.js';
import {CommandWriter, sharedCommandsBuffer} from '../debugger/commands.js';

const CLOSE = 4; // the layer's close-box input (BackendInput::Kind)
// How long a program asked to close (as its close box does) has to end by
// itself before it is ended: time to write a recording's last run of ticks.
export const CLOSE_GRACE_MS = 250;

export class ProgramRunner {
    // events: call(name, args), output(stream, line), script(bytes), ended(result);
    // with hint(hint), the runs' hints (runtime/run_hints.js) as they come
    constructor(events, workerUrl = new URL('program_worker.js', document.baseURI)) {
        this.events = events;
        this.workerUrl = workerUrl;
        this.program = null;
        this.route = waitRoute();
    }

    get running() {
        return this.program !== null;
    }

    // Starts `wasm` (bytes or a WebAssembly.Module; made unwindable where
    // the route is WAIT_UNWOUND); input goes to it
    // through send(record). `files` are more files for its file system
    // ({name: bytes}), `env` its environment (['NAME=value']); with
    // `describe`, events.drawings(text) hears the picture's list of drawings.
    // `debug`: a program built for the debugger, what its debugger needs
    // ({bytes, stops, offsets} as compiled, the student's `files` names,
    // `breakpoints`); events.debug(message) hears its stops, and
    // debugCommand() answers them.
    run(wasm, {fonts, script, files = {}, env = [], describe = false, debug = null}) {
        this.stop();
        const shared = this.route === WAIT_SHARED;
        const buffer = shared ? createInputBuffer() : null;
        const mirror = shared ? createScriptMirror() : null;
        const commands = shared && debug ? sharedCommandsBuffer() : null;
        const worker = new Worker(this.workerUrl, {type: 'module'});
        const input = shared ? new InputWriter(buffer) : {push: (record) => worker.postMessage({type: 'input', record})};
        const run = {worker, input, mirror: shared ? new ScriptMirror(mirror) : null, closeTimer: null,
                     commands: commands ? new CommandWriter(commands) : null, debug: !!debug};
        this.program = run;
        worker.onmessage = ({data}) => {
            if (this.program !== run && this.debugged !== run) return;
            if (data.type === 'call') this.events.call(data.call, data.args);
            else if (data.type === 'output') this.events.output?.(data.stream, data.line);
            else if (data.type === 'script') this.events.script?.(data.bytes);
            else if (data.type === 'drawings') this.events.drawings?.(data.text);
            else if (data.type === 'hint') this.events.hint?.(data);
            else if (data.type === 'debug') this.events.debug?.(data);
            else if (data.type === 'ended') this.end(run, data.result);
        };
        worker.onerror = (e) => {
            if (this.program === run) this.end(run, {trap: 'the program could not run: ' + e.message});
        };
        worker.postMessage({type: 'run', wasm, fonts, script, files, env, input: buffer, mirror,
                            unwound: this.route === WAIT_UNWOUND, describe, hints: !!this.events.hint,
                            debug: debug && {...debug, commands}});
    }

    end(run, result) {
        clearTimeout(run.closeTimer);
        this.program = null;
        run.commands?.close();
        // A run built for the debugger that stopped at a fault keeps its
        // worker, which still answers about the place where it stopped,
        // until the next run.
        if (run.debug && result.trap) this.debugged = run;
        else run.worker.terminate();
        this.events.ended(result);
    }

    // A command for the debugger of the running program (or of the one
    // that stopped at a fault): {kind: 'continue' | 'over' | 'into' | 'out'
    // | 'pause' | 'frame' | 'expand' | 'breakpoints', ...}.
    debugCommand(command) {
        const run = this.program ?? this.debugged;
        if (!run || !run.debug) return false;
        if (this.program === run && run.commands) {
            run.commands.send(command);
            if (command.kind === 'pause') run.input.wake();
        } else {
            run.worker.postMessage({type: 'debug', command});
        }
        return true;
    }

    // The worker of a run that ended, kept for its debugger, ended.
    forgetDebugged() {
        this.debugged?.worker.terminate();
        this.debugged = null;
    }

    send(record) {
        if (this.program) this.program.input.push(record);
    }

    // Makes `bytes` the running program's DOVRA.SCR when it next opens it
    // (Ctrl+P plays it); false when no program runs or it is too large.
    loadScript(bytes) {
        if (!this.program || bytes.length > LARGEST_SCRIPT) return false;
        if (this.program.mirror) this.program.mirror.load(bytes);
        else this.program.worker.postMessage({type: 'load', bytes});
        return true;
    }

    // Asks the running program to stop where it is busy, which names the
    // place; false where it cannot be asked (no shared memory: it is then
    // ended by stop()).
    interrupt() {
        if (!this.program || !(this.program.input instanceof InputWriter)) return false;
        this.program.input.askToStop();
        return true;
    }

    // Ends the running program at once; true when one was running.
    stop() {
        this.forgetDebugged();
        if (!this.program) return false;
        clearTimeout(this.program.closeTimer);
        this.program.commands?.close();
        this.program.worker.terminate();
        this.program = null;
        return true;
    }

    // Sends the close box to window `id` and ends the program after the
    // grace, unless it ended before.
    close(id = 0) {
        const run = this.program;
        if (!run || run.closeTimer !== null) return;
        this.send([CLOSE, id, 0, 0, 0, 0, 0, 0, 0]);
        run.closeTimer = setTimeout(() => {
            if (this.program === run) this.stop();
        }, CLOSE_GRACE_MS);
    }

    // For a page that is going: sends the close box and waits here (no
    // message can arrive now) until the program has ended or the grace has
    // passed; returns the recording as the program left it, or null when
    // it wrote none (or more than the mirror holds). Without shared memory
    // nothing more can reach the page: the lines posted before are what it has.
    closeNow(id = 0) {
        const run = this.program;
        if (!run) return null;
        this.send([CLOSE, id, 0, 0, 0, 0, 0, 0, 0]);
        if (!run.mirror) {
            this.stop();
            return null;
        }
        const until = performance.now() + CLOSE_GRACE_MS;
        while (!run.mirror.ended() && performance.now() < until) {
            // The page's thread may not sleep; the worker runs meanwhile.
        }
        const script = run.mirror.read();
        this.stop();
        return script;
    }
}
