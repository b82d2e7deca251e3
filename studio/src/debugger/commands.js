// The debugger's commands from the page to a program's worker (continue,
// step, pause, the variables of another frame, a value's parts, new
// breakpoints). Where the worker may block in the program (memory shared
// with the page), a command cannot come as a message, which the worker
// takes only between runs of its program: it is written into shared
// memory instead, one at a time, and the worker takes it when it looks
// (at a stop, and now and then while the program runs). Elsewhere
// commands come as messages.

const WRITTEN = 0; // the number of commands written
const TAKEN = 1; // the number taken
const PAUSE = 2; // nonzero: the student asked the program to pause
const LENGTH = 3; // the bytes of the command written last
const HEAD_BYTES = 16;
export const COMMAND_BYTES = 64 * 1024;

export function sharedCommandsBuffer() {
    return new SharedArrayBuffer(HEAD_BYTES + COMMAND_BYTES);
}

// The page's side: send(command) writes a command when the worker has
// taken the one before, else keeps it until then (commands keep their
// order); pause() asks at once.
export class CommandWriter {
    constructor(buffer) {
        this.words = new Int32Array(buffer, 0, 4);
        this.bytes = new Uint8Array(buffer, HEAD_BYTES);
        this.queue = [];
        this.timer = null;
    }

    send(command) {
        if (command.kind === 'pause') {
            Atomics.store(this.words, PAUSE, 1);
            Atomics.notify(this.words, WRITTEN);
        }
        this.queue.push(command);
        this.flush();
    }

    flush() {
        while (this.queue.length && Atomics.load(this.words, TAKEN) === Atomics.load(this.words, WRITTEN)) {
            const text = new TextEncoder().encode(JSON.stringify(this.queue.shift()));
            if (text.length > this.bytes.length) continue; // (no command is so long)
            this.bytes.set(text);
            Atomics.store(this.words, LENGTH, text.length);
            Atomics.add(this.words, WRITTEN, 1);
            Atomics.notify(this.words, WRITTEN);
        }
        if (this.queue.length && this.timer === null) {
            this.timer = setTimeout(() => {
                this.timer = null;
                this.flush();
            }, 5);
        }
    }

    close() {
        clearTimeout(this.timer);
        this.queue = [];
    }
}

// The worker's side.
export class CommandReader {
    constructor(buffer) {
        this.words = new Int32Array(buffer, 0, 4);
        this.bytes = new Uint8Array(buffer, HEAD_BYTES);
    }

    // Whether a pause was asked (the question clears it).
    pauseAsked() {
        return Atomics.exchange(this.words, PAUSE, 0) !== 0;
    }

    // The next command, or null when none has come; with `block`, waits
    // for one.
    take(block = false) {
        for (;;) {
            const written = Atomics.load(this.words, WRITTEN);
            if (written !== Atomics.load(this.words, TAKEN)) {
                const length = Atomics.load(this.words, LENGTH);
                let command = null;
                try {
                    command = JSON.parse(new TextDecoder().decode(this.bytes.slice(0, length)));
                } catch {
                    // (the page writes only whole commands)
                }
                Atomics.store(this.words, TAKEN, written);
                if (command) return command;
                continue;
            }
            if (!block) return null;
            Atomics.wait(this.words, WRITTEN, written);
        }
    }
}
