// The debugger's side in the program's worker: what a program built for
// the debugger (debugger/instrument.js) does at a stop. The program's
// calls to debug_stop (platform/faults/debug_stops.cpp) land here; at a
// stop the session shows the page where the program is (its frames, the
// chosen frame's variables and the student's globals, read from its
// memory with its DWARF), answers the page's questions, and lets the
// program go on as the page says: on, a step over, into or out. After a
// fault the program's memory and its frames outlive it, so the session
// shows the place and the variables there too.
import {childrenOf, frameValues, globalValues} from './values.js';

// Why the program asks (debug_stops.cpp's Why; and after each of its
// waits, where a pause asked meanwhile stops it).
export const WHY_WAITED = -1;
export const WHY_LOOK = 0;
export const WHY_BREAKPOINT = 1;
export const WHY_STEP = 2;
const REASONS = {[WHY_BREAKPOINT]: 'breakpoint', [WHY_STEP]: 'step'};

// The stepping the program does (debug_stops.cpp's Stepping).
const STEPPING = {continue: 0, into: 1, over: 2, out: 3};

// The layout of debug_stops.cpp's DebugState: byte offsets of its fields.
const FRAMES = 0, DEPTH = 4, BREAKPOINTS = 8, LINES = 12, STEP_MODE = 16, STEP_DEPTH = 20, STEP_LINE = 24,
    STEP_STOP = 28, MAX_STOPS = 32;
const FRAME_BYTES = 12;

// A program that never stops runs no more than this between two looks
// for the page's messages, where they come as messages.
export const YIELD_EVERY_MS = 50;

export class DebugSession {
    // stops: [{address, file, line, function}] by number (instrument.js);
    // info: the program's DWARF (readDebugInfo); files: the student's file
    // names; post(message): to the page.
    constructor({stops, info, files, post, breakpoints = {}}) {
        this.stops = stops;
        this.info = info;
        this.files = files;
        this.post = post;
        this.breakpoints = breakpoints;
        this.instance = null;
        this.pauseAsked = false;
        this.lastYield = performance.now();
        this.view = null; // what the page was shown at the last stop
        this.fileNumbers = new Map();
    }

    // The program's instance, before it starts.
    attach(instance) {
        this.instance = instance;
        this.state = instance.exports.dovra_debug_state();
        const view = this.words();
        const lines = view.getUint32(this.state + LINES, true);
        const max = Math.min(view.getInt32(this.state + MAX_STOPS, true), this.stops.length);
        for (let i = 0; i < max; i++) view.setInt32(lines + 4 * i, this.lineKey(this.stops[i]), true);
        this.setBreakpoints(this.breakpoints);
    }

    words() {
        return new DataView(this.instance.exports.memory.buffer);
    }

    lineKey(stop) {
        if (!this.fileNumbers.has(stop.file)) this.fileNumbers.set(stop.file, this.fileNumbers.size + 1);
        return this.fileNumbers.get(stop.file) * 0x100000 + Math.min(stop.line, 0xfffff);
    }

    // Where breakpoints at {file: [line]} stop: on each line, or the next
    // line with code, the first statement of each function that has it.
    // Returns the lines they came to stand on, {file: [line]}.
    setBreakpoints(breakpoints) {
        this.breakpoints = breakpoints;
        if (!this.instance) return breakpoints;
        const view = this.words();
        const table = view.getUint32(this.state + BREAKPOINTS, true);
        const max = Math.min(view.getInt32(this.state + MAX_STOPS, true), this.stops.length);
        new Uint8Array(this.instance.exports.memory.buffer, table, max).fill(0);
        const placed = {};
        for (const [file, lines] of Object.entries(breakpoints || {})) {
            const here = this.stops.map((s, i) => ({...s, id: i})).filter((s) => s.file === file && s.id < max);
            for (const line of lines) {
                const next = here.filter((s) => s.line >= line).reduce((m, s) => Math.min(m, s.line), Infinity);
                if (next === Infinity) continue;
                const first = new Map(); // function -> its first statement of that line
                for (const s of here) {
                    if (s.line === next && (!first.has(s.function) || s.address < first.get(s.function).address)) {
                        first.set(s.function, s);
                    }
                }
                for (const s of first.values()) view.setUint8(table + s.id, 1);
                (placed[file] ??= []).push(next);
            }
        }
        return placed;
    }

    // The student's frames, innermost first: [{stop, base, function}].
    frames() {
        const view = this.words();
        const at = view.getUint32(this.state + FRAMES, true);
        const depth = view.getInt32(this.state + DEPTH, true);
        const found = [];
        for (let i = depth - 1; i >= 0; i--) {
            const stop = view.getInt32(at + i * FRAME_BYTES, true);
            if (stop < 0 || stop >= this.stops.length) continue;
            found.push({stop, base: view.getUint32(at + i * FRAME_BYTES + 4, true)});
        }
        return found;
    }

    memory() {
        return new Uint8Array(this.instance.exports.memory.buffer);
    }

    variables(frame) {
        const memory = this.memory();
        const empty = {args: [], locals: []};
        let own = empty;
        if (frame) {
            try {
                own = frameValues(this.info, memory, {address: this.stops[frame.stop].address, frameBase: frame.base});
            } catch {
                own = empty;
            }
        }
        let globals = [];
        try {
            globals = globalValues(this.info, memory, this.files);
        } catch {
            globals = [];
        }
        return {args: own.args, locals: own.locals, globals};
    }

    // What the page shows of a stop (`reason`: 'breakpoint', 'step',
    // 'pause' or 'fault').
    describe(reason, message = null) {
        const frames = this.frames();
        const shown = frames.map((f) => {
            const stop = this.stops[f.stop];
            const named = this.info?.functionAt?.(stop.address);
            return {name: named?.name || '??', file: stop.file, line: stop.line};
        });
        this.view = {frames};
        const top = shown[0] || {file: null, line: 0};
        return {type: 'debug', event: 'stopped', reason, message, file: top.file, line: top.line, frames: shown,
                selected: 0, variables: this.variables(frames[0])};
    }

    // A command of the page's; whether the program goes on after it.
    handle(command) {
        if (!command || typeof command !== 'object') return false;
        if (command.kind === 'breakpoints') {
            this.post({type: 'debug', event: 'breakpoints', placed: this.setBreakpoints(command.breakpoints)});
            return false;
        }
        if (command.kind === 'pause') {
            this.pauseAsked = true;
            return false;
        }
        if (!this.view) return false; // the rest is for a stopped program
        if (command.kind === 'frame') {
            const index = Number(command.index) | 0;
            this.post({type: 'debug', event: 'variables', selected: index,
                       variables: this.variables(this.view.frames[index])});
            return false;
        }
        if (command.kind === 'expand') {
            let nodes = [];
            try {
                nodes = childrenOf(this.info, this.memory(), command.handle);
            } catch {
                nodes = [];
            }
            this.post({type: 'debug', event: 'children', request: command.request, nodes});
            return false;
        }
        if (command.kind in STEPPING && !this.ended) {
            this.resume(command.kind);
            return true;
        }
        return false;
    }

    // The program goes on, stepping as `kind` says.
    resume(kind) {
        const view = this.words();
        const frames = this.view.frames;
        view.setInt32(this.state + STEP_MODE, STEPPING[kind], true);
        view.setInt32(this.state + STEP_DEPTH, frames.length, true);
        const top = frames[0] ? this.stops[frames[0].stop] : null;
        view.setInt32(this.state + STEP_LINE, top ? this.lineKey(top) : -1, true);
        view.setInt32(this.state + STEP_STOP, frames[0] ? frames[0].stop : -1, true);
        this.view = null;
        this.pauseAsked = false;
        this.lastYield = performance.now();
        this.post({type: 'debug', event: 'running'});
    }

    // Whether the program, at debug_stop(why), must stop for the student.
    reasonFor(why) {
        if (why > WHY_LOOK) return REASONS[why] || 'step';
        if (this.pauseAsked) return 'pause';
        return null;
    }

    // A stop where the worker may block: `commands` a CommandReader.
    stopBlocking(why, commands, showPicture) {
        if (!commands) return;
        if (commands.pauseAsked()) this.pauseAsked = true;
        for (let c = commands.take(); c; c = commands.take()) this.handle(c);
        const reason = this.reasonFor(why);
        if (!reason) return;
        showPicture();
        this.post(this.describe(reason));
        while (!this.handle(commands.take(true)));
        commands.pauseAsked(); // (a pause asked while it was stopped is over)
    }

    // Whether a debug_stop(why) must stop or let the worker take its
    // messages, where they come as messages: the promise to wait for
    // (it resolves when the program may go on), or null to go on at once.
    stopLater(why, showPicture) {
        const now = performance.now();
        if (why <= WHY_LOOK && !this.pauseAsked && (why === WHY_WAITED || now - this.lastYield < YIELD_EVERY_MS)) {
            return null;
        }
        return (async () => {
            if (why === WHY_LOOK) {
                await new Promise((resolve) => setTimeout(resolve, 0)); // the messages that came
                this.lastYield = performance.now();
            }
            const reason = this.reasonFor(why);
            if (!reason) return;
            showPicture();
            this.post(this.describe(reason));
            await new Promise((resolve) => {
                this.resumed = resolve;
            });
        })();
    }

    // A command that came as a message.
    message(command) {
        if (this.handle(command) && this.resumed) {
            const resumed = this.resumed;
            this.resumed = null;
            resumed();
        }
    }

    // The program stopped at a fault (`message` says what): its place and
    // its variables, as they were. The program cannot go on.
    faulted(message) {
        if (!this.instance) return;
        this.ended = true;
        const shown = this.describe('fault', message);
        this.post(shown);
    }
}
