// The page's input for a running program, in memory that the page and the
// program's worker share: the page appends records and wakes the worker;
// the program takes them without ever yielding (a program that polls sees
// them at once) and blocks in Atomics.wait when it waits. A record is the
// layer's input: kind, window id, x, y, virtual key, character, menu
// command, width, height. The page may also ask a busy program to stop
// where it is (a flag the program's code looks at now and then).
export const RECORD_INTS = 9;
const CAPACITY = 1024; // records; input beyond it (a flood of keys) is dropped
const WRITTEN = 0, READ = 1, STOP = 2, HEADER = 3;

export function createInputBuffer() {
    return new SharedArrayBuffer((HEADER + CAPACITY * RECORD_INTS) * 4);
}

// The page's side.
export class InputWriter {
    constructor(buffer) {
        this.ints = new Int32Array(buffer);
    }

    // Appends one record (an array of up to RECORD_INTS numbers); false
    // when the program has not taken the input before it.
    push(record) {
        const written = Atomics.load(this.ints, WRITTEN);
        if (written - Atomics.load(this.ints, READ) >= CAPACITY) return false;
        const at = HEADER + (written % CAPACITY) * RECORD_INTS;
        for (let i = 0; i < RECORD_INTS; i++) this.ints[at + i] = record[i] | 0;
        Atomics.store(this.ints, WRITTEN, written + 1);
        Atomics.notify(this.ints, WRITTEN);
        return true;
    }

    // Wakes the program where it waits for input, with none (a debugger's
    // pause stops it there).
    wake() {
        Atomics.notify(this.ints, WRITTEN);
    }

    // Asks the program to stop where it is busy.
    askToStop() {
        Atomics.store(this.ints, STOP, 1);
    }
}

// The program's side, in its worker.
export class InputReader {
    constructor(buffer) {
        this.ints = new Int32Array(buffer);
    }

    // Copies the next record into `out` (RECORD_INTS ints); false when none.
    take(out) {
        const read = Atomics.load(this.ints, READ);
        if (read === Atomics.load(this.ints, WRITTEN)) return false;
        const at = HEADER + (read % CAPACITY) * RECORD_INTS;
        for (let i = 0; i < RECORD_INTS; i++) out[i] = this.ints[at + i];
        Atomics.store(this.ints, READ, read + 1);
        return true;
    }

    // Whether the page asked the program to stop.
    stopAsked() {
        return Atomics.load(this.ints, STOP) !== 0;
    }

    // Blocks until a record is there or `timeoutMs` passed (never, when
    // negative).
    wait(timeoutMs) {
        const written = Atomics.load(this.ints, WRITTEN);
        if (written !== Atomics.load(this.ints, READ)) return;
        Atomics.wait(this.ints, WRITTEN, written, timeoutMs < 0 ? Infinity : timeoutMs);
    }
}

// The program's side where memory cannot be shared: the page posts each
// record to the worker, and the program, suspended in its wait, lets the
// worker take them (program.js, runProgramSuspending). A script the page
// loads arrives the same way.
export class MessageInput {
    constructor() {
        this.records = [];
        this.wake = null;
        this.loaded = null;
    }

    // From the worker's messages.
    push(record) {
        if (this.records.length >= CAPACITY) return;
        this.records.push(Int32Array.from(record.slice(0, RECORD_INTS)));
        this.wake?.();
    }

    load(bytes) {
        this.loaded = bytes;
    }

    takeLoaded() {
        const bytes = this.loaded;
        this.loaded = null;
        return bytes;
    }

    take(out) {
        const record = this.records.shift();
        if (!record) return false;
        out.set(record);
        return true;
    }

    // Resolves when a record is there or `timeoutMs` passed (never, when
    // negative); the worker takes its messages meanwhile.
    waitAsync(timeoutMs) {
        if (this.records.length) return Promise.resolve();
        return new Promise((resolve) => {
            const done = () => {
                clearTimeout(timer);
                this.wake = null;
                resolve();
            };
            const timer = timeoutMs < 0 ? null : setTimeout(done, timeoutMs);
            this.wake = done;
        });
    }
}
