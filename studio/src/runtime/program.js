// Runs one DOVRA program compiled for wasm32-wasip1 in the caller's thread
// (the studio's program worker; Node in tests): WASI from
// @bjorn3/browser_wasi_shim over an in-memory file system holding the fonts
// and the project's DOVRA.SCR, and the imports of the studio backend
// (platform/backend/studio/), which hand windows, pixels and menus to
// `page` and take input from `input` (an InputReader). The program sees
// nothing else: no page, no network, no storage.
//
// The program's wait blocks its thread: runProgram() blocks in it (input
// from memory shared with the page); runProgramSuspending() suspends the
// program there instead (WebAssembly's promise integration) and lets the
// worker take its messages meanwhile, where memory cannot be shared; and
// runProgramUnwound() runs a program made unwindable (compiler/unwind.js),
// whose wait unwinds it to its start and winds it up again, where the
// engine cannot suspend it either.
import {ConsoleStdout, Directory, File, OpenFile, PreopenDirectory, WASI, WASIProcExit} from '@bjorn3/browser_wasi_shim';
import {STACK_FRAMES, STORY_FRAMES, busyReport, faultReport} from './fault_report.js';
import {RECORD_INTS} from './input_queue.js';
import {RunHints, stackHere} from './run_hints.js';
import {WHY_WAITED} from '../debugger/session.js';

export const SCRIPT_NAME = 'DOVRA.SCR';

// A file that says when it was written (DOVRA.SCR: each recorded line is
// written and flushed as it happens, so the page can keep it at once), and
// that takes the contents the page loaded meanwhile when it is opened.
class WatchedFile extends File {
    constructor(data, onWrite, takeLoaded) {
        super(data);
        this.onWrite = onWrite;
        this.takeLoaded = takeLoaded;
    }

    path_open(oflags, rights, fdFlags) {
        const loaded = this.takeLoaded();
        if (loaded) this.data = loaded;
        const opened = super.path_open(oflags, rights, fdFlags);
        if (opened.fd_obj) {
            const file = this;
            const fd = opened.fd_obj;
            const write = fd.fd_write.bind(fd);
            fd.fd_write = (data) => {
                const result = write(data);
                file.onWrite(file.data);
                return result;
            };
            const truncate = fd.fd_filestat_set_size.bind(fd);
            fd.fd_filestat_set_size = (size) => {
                const result = truncate(size);
                file.onWrite(file.data);
                return result;
            };
            if ((oflags & 8) !== 0) file.onWrite(file.data); // O_TRUNC: emptied
        }
        return opened;
    }
}

// A program's standard output or error, handed on line by line; flush()
// hands on what is left of a line the program did not end.
function lineOutput(write) {
    const decoder = new TextDecoder('utf-8', {fatal: false});
    let pending = '';
    const console = new ConsoleStdout((bytes) => {
        pending += decoder.decode(bytes, {stream: true});
        const lines = pending.split('\n');
        pending = lines.pop();
        for (const line of lines) write(line);
    });
    const flush = () => {
        pending += decoder.decode();
        if (pending) write(pending);
        pending = '';
    };
    return {console, flush};
}

// What stopped a run, in plain words.
export function trapKind(error) {
    const message = String(error && error.message || error);
    if (/unreachable/.test(message)) return 'abort() or a failed check (a trap)';
    if (/divide by zero|remainder by zero/i.test(message)) return 'division by zero';
    if (/out of bounds|memory access/i.test(message)) return 'a memory access out of bounds';
    if (/call stack|stack overflow|too much recursion/i.test(message)) return 'the stack overflowed (recursion too deep)';
    if (/integer overflow|float unrepresentable/i.test(message)) return 'a number too large to convert';
    return message;
}

// How a run ended, as one line for the student.
export function describeTrap(error) {
    return 'the program stopped: ' + trapKind(error);
}

// Runs `module` (a WebAssembly.Module) to its end. Returns
// {exitCode} when it ended, or {trap} with a one-line reason and, given
// the module's `wasmBytes`, the places in the student's files where it
// stopped ({fault: {text, places}}; trap then names the first of them).
// `files` are more files at the root ({name: bytes}: a replay's script).
// `takeLoaded()` gives a script the page loaded while the program ran (or
// null), which DOVRA.SCR becomes when the program next opens it. `keep`
// names files at the root the program may write (a replay's list of
// drawings): `onKept(name, bytes)` hears of each write, and the result's
// `files` hands back each. `onWait(timeoutMs)` hears of each wait of the
// program, before it waits. With `onHint(hint)`, the run's hints
// (run_hints.js) are handed on as they come, the last before it ends.
export function runProgram(options) {
    const run = setUp(options);
    const instance = new WebAssembly.Instance(options.module, run.imports);
    return run.finish(() => run.wasi.start(instance), instance);
}

// The exit code of a run that `start()` (a promise) makes of `instance`,
// as WASI.start() gives it of a run it makes itself.
async function exitCodeOf(wasi, instance, start) {
    wasi.inst = instance;
    try {
        await start();
        return 0;
    } catch (e) {
        if (e instanceof WASIProcExit) return e.code;
        throw e;
    }
}

// As runProgram, for input that arrives as messages to this thread: the
// program is suspended in its wait (`input.waitAsync(timeoutMs)`, a
// promise) and resumed after it. Resolves to what runProgram returns.
export async function runProgramSuspending(options) {
    const run = setUp(options);
    run.imports.dovra_studio.wait = new WebAssembly.Suspending((timeoutMs) => {
        run.onWait(timeoutMs);
        return options.input.waitAsync(timeoutMs).then(() => run.stopLater(WHY_WAITED));
    });
    run.imports.dovra_studio.debug_stop = new WebAssembly.Suspending((why) => run.stopLater(why) ?? undefined);
    const instance = new WebAssembly.Instance(options.module, run.imports);
    const start = WebAssembly.promising(instance.exports._start);
    return run.finish(() => exitCodeOf(run.wasi, instance, start), instance);
}

// The states of a program made unwindable (binaryen's Asyncify) besides
// running as usual (0).
const UNWINDING = 1, REWINDING = 2;

// As runProgramSuspending, for a program made unwindable: its wait unwinds
// it (its frames kept in the room the studio backend keeps for them), the
// worker takes its messages while `input.waitAsync` waits, and the program
// is wound up again to go on from its wait.
export async function runProgramUnwound(options) {
    const waits = WebAssembly.Module.imports(options.module)
        .some((i) => i.module === 'dovra_studio' && (i.name === 'wait' || i.name === 'debug_stop'));
    if (!waits) return runProgram(options); // nothing in it can wait (a program that never opens a window)
    const run = setUp(options);
    let instance = null;
    let waiting = null;
    // The program unwinds to wait for `promise` (a function giving it),
    // and is wound up again at this import once it has come.
    const unwindFor = (promise) => {
        const program = instance.exports;
        if (program.asyncify_get_state() === REWINDING) {
            program.asyncify_stop_rewind(); // back in the wait, which is over
            return;
        }
        const until = promise();
        if (!until) return;
        const room = program.dovra_studio_unwind_room();
        const view = new DataView(program.memory.buffer);
        view.setUint32(room, room + 8, true); // where the frames go, and where their room ends
        view.setUint32(room + 4, room + program.dovra_studio_unwind_room_bytes(), true);
        waiting = until;
        program.asyncify_start_unwind(room);
    };
    run.imports.dovra_studio.wait = (timeoutMs) => unwindFor(() => {
        run.onWait(timeoutMs);
        return options.input.waitAsync(timeoutMs).then(() => run.stopLater(WHY_WAITED));
    });
    run.imports.dovra_studio.debug_stop = (why) => unwindFor(() => run.stopLater(why));
    instance = new WebAssembly.Instance(options.module, run.imports);
    const program = instance.exports;
    if (typeof program.asyncify_start_unwind !== 'function' || typeof program.dovra_studio_unwind_room !== 'function') {
        throw new Error('this program was not made to unwind at its wait');
    }
    return run.finish(() => exitCodeOf(run.wasi, instance, async () => {
        for (;;) {
            program._start();
            if (program.asyncify_get_state() !== UNWINDING) return;
            program.asyncify_stop_unwind();
            await waiting;
            program.asyncify_start_rewind(program.dovra_studio_unwind_room());
        }
    }), instance);
}

// A program's file system, WASI and imports, and how its run ends.
function setUp({wasmBytes = null, args = ['program'], env = [], fonts, script, files = {}, input, page,
                onOutput = () => {}, onScript = () => {}, takeLoaded = () => null, keep = [], onKept = () => {},
                onWait = () => {}, shouldStop = () => null, debug = null, onHint = null}) {
    const fontFiles = new Directory(
        Object.entries(fonts).map(([name, bytes]) => [name, new File(bytes, {readonly: true})]));
    const scriptFile = new WatchedFile(script || new Uint8Array(0), (data) => onScript(data), takeLoaded);
    const more = Object.entries(files).map(([name, bytes]) => [name, new File(bytes)]);
    const watched = keep.map((name) => [name, new WatchedFile(new Uint8Array(0), (data) => onKept(name, data), () => null)]);
    const root = new PreopenDirectory('/', [[SCRIPT_NAME, scriptFile], ['fonts', fontFiles], ...more, ...watched]);
    const out = lineOutput((line) => onOutput('out', line));
    const err = lineOutput((line) => onOutput('err', line));
    const wasi = new WASI(args, env, [new OpenFile(new File(new Uint8Array(0))), out.console, err.console, root],
                          {debug: false});
    let memory = null;
    const bytes = (at, length) => new Uint8Array(memory.buffer, at, length);
    const cString = (at) => {
        const all = new Uint8Array(memory.buffer);
        let end = at;
        while (end < all.length && all[end] !== 0) end++;
        return all.slice(at, end);
    };
    // The pixels of the boxes that changed (x, y, width, height each), one
    // box after the other, row by row; null for boxes outside the picture.
    const changedPixels = (at, width, height, boxesAt, count) => {
        if (count <= 0 || count > 1024 || at % 4 !== 0 || boxesAt % 4 !== 0) return null;
        const boxes = new Int32Array(memory.buffer, boxesAt, count * 4).slice();
        let total = 0;
        for (let i = 0; i < boxes.length; i += 4) {
            const x = boxes[i], y = boxes[i + 1], w = boxes[i + 2], h = boxes[i + 3];
            if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width || y + h > height) return null;
            total += w * h;
        }
        const all = new Uint32Array(memory.buffer, at, width * height);
        const out = new Uint32Array(total);
        let o = 0;
        for (let i = 0; i < boxes.length; i += 4) {
            const x = boxes[i], y = boxes[i + 1], w = boxes[i + 2], h = boxes[i + 3];
            for (let row = y; row < y + h; row++, o += w) out.set(all.subarray(row * width + x, row * width + x + w), o);
        }
        return {pixels: out, boxes};
    };
    const latin1 = (raw) => String.fromCharCode(...raw);
    const record = new Int32Array(RECORD_INTS);
    const studio = {
        create_window: (id, title, w, h) => {
            hints?.windowMade();
            page.createWindow(id, latin1(cString(title)), w, h);
        },
        show_window: (id, visible) => page.showWindow(id, visible !== 0),
        resize_window: (id, w, h) => page.resizeWindow(id, w, h),
        destroy_window: (id) => page.destroyWindow(id),
        present: (id, pixels, w, h, boxesAt, count) => {
            const changed = changedPixels(pixels, w, h, boxesAt, count);
            if (changed) page.present(id, changed.pixels, w, h, changed.boxes);
        },
        set_menu: (id, json) => page.setMenu(id, new TextDecoder().decode(cString(json))),
        next_input: (at) => {
            hints?.lookedForInput();
            if (!input || !input.take(record)) return 0;
            new Int32Array(memory.buffer, at, RECORD_INTS).set(record);
            return 1;
        },
        wait: (timeoutMs) => {
            waited(timeoutMs);
            if (input) input.wait(timeoutMs);
            // A pause asked while it waited stops it at the student's line that waits.
            debug?.session.stopBlocking(WHY_WAITED, debug.commands, showPicture);
        },
        now_ms: () => performance.now(),
        screen_width: () => page.screenWidth?.() ?? 1024,
        screen_height: () => page.screenHeight?.() ?? 768,
        finished: (code) => {
            finished = true;
            page.finished?.(code);
        },
        // A check compiled into the student's code failed (the program
        // stops right after): what, where, and the calls that led there.
        fault: (message, file, line, column) => {
            const text = (at) => new TextDecoder().decode(cString(at));
            check = {kind: text(message), file: text(file), line, column, stack: original(new Error().stack)};
        },
        // A program built with the memory checks (memory_checks.cpp) notes
        // where each block was made and freed, for the story of a fault.
        memory_made: () => {
            const id = nextStory++;
            stories.set(id, {made: storyStack(), freed: null});
            if (nextStory > 0xffffffff) nextStory = 1;
            return id;
        },
        memory_freed: (id) => {
            const story = stories.get(id);
            if (story) story.freed = storyStack();
        },
        memory_forget: (id) => stories.delete(id),
        memory_fault: (words, id) => {
            const story = stories.get(id);
            check = {kind: new TextDecoder().decode(cString(words)), file: '', line: 0, column: 0,
                     stack: original(new Error().stack),
                     story: story ? {made: original(story.made.stack), freed: story.freed && original(story.freed.stack)} : null};
        },
        // A program built for the debugger asks at its statements whether
        // to stop there (debug_stops.cpp); here where the worker may block.
        debug_stop: (why) => {
            hints?.alive();
            return debug?.session.stopBlocking(why, debug.commands, showPicture);
        },
        // The student's code asks whether to stop, and stops (busy_stop.cpp);
        // a program busy too long without waiting hears why it shows nothing.
        should_stop: () => {
            hints?.busyCheck(stackHere);
            return (stop.why = shouldStop() || null) ? 1 : 0;
        },
        stopped_here: () => {
            stop.stack = original(new Error().stack);
        },
        // OutputDebugStringA: the package tells its repairs so (run_hints.js).
        debug_string: (at) => hints?.debugString(new TextDecoder().decode(cString(at)), stackHere),
    };
    let finished = false;
    let check = null;
    // The notes of the blocks not yet reused: the calls that made each and
    // freed it, taken as they happened (their text is written only when a
    // fault needs it).
    const stories = new Map();
    let nextStory = 1;
    const storyStack = () => {
        const frames = Error.stackTraceLimit;
        Error.stackTraceLimit = STORY_FRAMES;
        const taken = new Error();
        Error.stackTraceLimit = frames;
        return taken;
    };
    let instance = null;
    const stop = {why: null, stack: null};
    // At a debugger's stop the page sees the picture so far.
    const showPicture = () => instance?.exports.dovra_debug_show_picture?.();
    // A program built for the debugger: the places in its stack traces led
    // back to the program as linked, whose line table `wasmBytes` is.
    const original = (stack) => (debug ? debug.originalStack(stack) : stack);
    const hints = onHint ? new RunHints({bytes: wasmBytes, post: onHint, original}) : null;
    // Each wait of the program, in whichever way it waits.
    const waited = (timeoutMs) => {
        hints?.waited();
        onWait(timeoutMs);
    };
    const kept = (ended) => {
        if (!keep.length) return ended;
        const found = {};
        for (const [name, file] of watched) found[name] = file.data.slice();
        return {...ended, files: found};
    };
    const failed = (e) => {
        hints?.ended(null);
        if (stop.stack !== null && e instanceof WebAssembly.RuntimeError) {
            return kept({stopped: stop.why, busy: busyReport({bytes: wasmBytes, stack: stop.stack})});
        }
        if (e instanceof WebAssembly.RuntimeError || e instanceof RangeError) {
            // What the program wrote and the C library still holds is shown
            // above the fault: the program's memory outlives its trap.
            try {
                instance?.exports.fflush?.(0);
            } catch {
                // A program too broken to flush: what reached the page stands.
            }
            const kind = check ? check.kind : trapKind(e);
            const fault = faultReport({kind, bytes: wasmBytes, stack: original(e.stack), check});
            // The debugger shows where it stopped, and the variables there.
            debug?.session.faulted(fault.kind);
            return kept(fault.places.length ? {trap: 'the program stopped: ' + fault.text, fault}
                                            : {trap: 'the program stopped: ' + fault.kind});
        }
        throw e;
    };
    // Runs start() (the program's start, to its exit code, or a promise
    // of it) and gives how the run ended.
    const finish = (start, started) => {
        instance = started;
        memory = instance.exports.memory;
        debug?.session.attach(instance);
        const frames = Error.stackTraceLimit;
        Error.stackTraceLimit = Math.max(frames ?? 0, STACK_FRAMES);
        const ended = (exitCode) => {
            // Ended through exit() without the layer's finish (a replay
            // stopped by a line it cannot play): its last pictures stay.
            if (!finished) instance.exports.dovra_studio_ended?.();
            hints?.ended(exitCode);
            return kept({exitCode});
        };
        const after = () => {
            Error.stackTraceLimit = frames;
            // A last line without its newline (written before a fault) is shown too.
            out.flush();
            err.flush();
        };
        let exitCode;
        try {
            // An exit() anywhere ends here too, with its code.
            exitCode = start();
            if (!(exitCode instanceof Promise)) return ended(exitCode);
        } catch (e) {
            return failed(e);
        } finally {
            if (!(exitCode instanceof Promise)) after();
        }
        return exitCode.then(ended, failed).finally(after);
    };
    // Where the program waits as a promise: what it waits for at a
    // debugger's question (a promise), or null to go on at once.
    const stopLater = (why) => {
        hints?.alive();
        return debug?.session.stopLater(why, showPicture) ?? null;
    };
    return {wasi, imports: {wasi_snapshot_preview1: wasi.wasiImport, dovra_studio: studio}, finish, onWait: waited,
            stopLater};
}
