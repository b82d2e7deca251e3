// The program's recording (DOVRA.SCR) in memory that the page and the
// program's worker share, both ways, so that neither waits for a message
// the other cannot take:
// - the mirror: the recording as the program last wrote it, and whether
//   the run has ended, which a page being left reads at once (no message
//   reaches a page that is going);
// - the inbox: a script the page loads while the program runs, which the
//   program's DOVRA.SCR becomes the next time the program opens it (the
//   program may be blocked in its wait, where no message reaches it).
export const LARGEST_SCRIPT = 16 * 1024 * 1024;
const LENGTH = 0, ENDED = 1, INBOX_LENGTH = 2, INBOX_SERIAL = 3, HEADER_BYTES = 16;
const OVERFLOW = -1;

export function createScriptMirror() {
    return new SharedArrayBuffer(HEADER_BYTES + 2 * LARGEST_SCRIPT);
}

export class ScriptMirror {
    constructor(buffer) {
        this.ints = new Int32Array(buffer, 0, HEADER_BYTES / 4);
        this.mirror = new Uint8Array(buffer, HEADER_BYTES, LARGEST_SCRIPT);
        this.inbox = new Uint8Array(buffer, HEADER_BYTES + LARGEST_SCRIPT, LARGEST_SCRIPT);
        this.taken = 0; // the worker's: the last inbox serial taken
    }

    // ---- The worker's side ----

    // The whole recording after each write.
    write(data) {
        if (data.length > this.mirror.length) {
            Atomics.store(this.ints, LENGTH, OVERFLOW);
            return;
        }
        this.mirror.set(data);
        Atomics.store(this.ints, LENGTH, data.length);
    }

    markEnded() {
        Atomics.store(this.ints, ENDED, 1);
    }

    // A script the page loaded since the last call, or null.
    takeLoaded() {
        const serial = Atomics.load(this.ints, INBOX_SERIAL);
        if (serial === this.taken) return null;
        this.taken = serial;
        return this.inbox.slice(0, Atomics.load(this.ints, INBOX_LENGTH));
    }

    // ---- The page's side ----

    ended() {
        return Atomics.load(this.ints, ENDED) === 1;
    }

    // The recording (bytes), or null when none was written or it did not fit.
    read() {
        const length = Atomics.load(this.ints, LENGTH);
        return length > 0 ? this.mirror.slice(0, length) : null;
    }

    // Puts `bytes` (at most LARGEST_SCRIPT) in the inbox.
    load(bytes) {
        this.inbox.set(bytes);
        Atomics.store(this.ints, INBOX_LENGTH, bytes.length);
        Atomics.add(this.ints, INBOX_SERIAL, 1);
    }
}
