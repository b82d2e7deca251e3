// The debugger's wiring on the page: a Run of a project with breakpoints
// is built for the debugger; its stops reach the debugger's panel
// (debugger_view.js) and mark their line in the editor, and the panel's
// commands, the frames chosen, the values opened and the breakpoints
// changed meanwhile go to the program's worker (program_runner.js).
import {DebuggerView, attachDebuggerKeys} from './debugger_view.js';

export class DebuggerLink {
    // host: where the panel goes; editor: the Editor; runner: the Runner;
    // onStop(): the student pressed Stop (the page's own Stop).
    constructor({host, editor, runner, onStop}) {
        this.editor = editor;
        this.runner = runner;
        this.active = false; // a run built for the debugger is on
        this.stoppedAt = null; // {file, line, reason} while stopped
        this.requests = new Map();
        this.nextRequest = 1;
        this.view = new DebuggerView(host, {
            onCommand: (kind) => {
                if (kind === 'stop') return onStop();
                this.runner.debugCommand({kind});
            },
            onSelectFrame: (index) => this.runner.debugCommand({kind: 'frame', index}),
            onExpand: (handle) => new Promise((resolve) => {
                const request = this.nextRequest++;
                this.requests.set(request, resolve);
                if (!this.runner.debugCommand({kind: 'expand', handle, request})) this.answer(request, []);
            }),
            onShowPlace: (file, line) => this.editor.goTo(file, line),
        });
        attachDebuggerKeys(document, this.view);
    }

    // Whether a Run of the project is built for the debugger.
    wanted() {
        return Object.values(this.editor.breakpoints()).some((lines) => lines.length > 0);
    }

    // What a run built for the debugger takes besides its program.
    runOptions(compiled, files) {
        return {...compiled.debug, files: Object.keys(files), breakpoints: this.editor.breakpoints()};
    }

    // A run starts: with `debug`, one built for the debugger.
    started(debug) {
        this.forget();
        this.active = debug;
        if (!debug) return this.view.hide();
        this.view.show();
        this.view.running();
    }

    // The breakpoints changed: a running program takes them at once.
    breakpointsChanged(all) {
        if (this.active) this.runner.debugCommand({kind: 'breakpoints', breakpoints: all});
    }

    // A message of the program's debugger.
    message(data) {
        if (data.event === 'stopped') {
            this.stoppedAt = {file: data.file, line: data.line, reason: data.reason};
            this.view.stopped(data);
            if (data.file) this.editor.showStop(data.file, data.line);
        } else if (data.event === 'running') {
            this.stoppedAt = null;
            this.view.running();
            this.editor.showStop(null);
        } else if (data.event === 'variables') {
            this.view.showVariables(data.selected, data.variables);
        } else if (data.event === 'children') {
            this.answer(data.request, data.nodes);
        }
    }

    answer(request, nodes) {
        const resolve = this.requests.get(request);
        this.requests.delete(request);
        resolve?.(Array.isArray(nodes) ? nodes : []);
    }

    // Whether the program is stopped in the debugger (Stop then ends it
    // at once: it would not hear its close box).
    get stopped() {
        return this.active && this.stoppedAt !== null;
    }

    // The run ended. After a fault the panel keeps the place and the
    // variables where it stopped (until closed()); otherwise it says the
    // program ended.
    ended() {
        if (!this.active) return;
        this.active = false;
        if (this.stoppedAt?.reason === 'fault') return;
        this.closed();
    }

    // The run is over for the debugger: stopped by the student, or its
    // fault put away.
    closed() {
        this.active = false;
        this.stoppedAt = null;
        this.view.ended();
        this.editor.showStop(null);
    }

    forget() {
        for (const request of [...this.requests.keys()]) this.answer(request, []);
        this.stoppedAt = null;
        this.editor.showStop(null);
    }
}
