// What a running program does wrong that its picture alone does not say,
// found by the runtime and told to the page beside the picture, each at the
// student's line: a program that ends without ever waiting for an event
// (where main returns), one that runs 2 seconds without waiting (where it
// is busy: the picture shows only at a wait), each repair the package makes
// of a bad argument and the first drawing wholly outside the window (the
// package tells them through OutputDebugStringA; the call's place is the
// first of the student's frames on the stack at that moment). Each hint is
// posted as {type: 'hint', id, kind, file, line, text, count}: again, with
// its new count, when it happens again at the same place.
import {fileName, functionNames, isStudents, shortName, studentPlacer, wasmFrames} from './fault_report.js';
import {leb, readLineRows, sections} from './line_table.js';

// How long a program may run without waiting before it is told.
export const BUSY_MS = 2000;
// Hints a run gets at most; past them one more says there are more.
export const MOST_HINTS = 20;
// Stacks taken for debug strings at most in a run: a loop that repairs a
// call millions of times stops paying for its places (its counts then stop).
export const MOST_STACKS = 100000;
// Counts go to the page at most this often while the program runs.
const COUNTS_EVERY_MS = 250;
// Frames a debug string's stack keeps: past the runtime's import and the
// package's calls, to the student's own.
const HINT_FRAMES = 32;
// The client area's coordinates, as the package gives them in the studio.
const WINDOW = 'x from -297 to 297, y from -247 to 248';
// The longest description of a drawing quoted.
const MOST_QUOTED = 80;

export const EVENT_LOOP = 'while (DOVRA_next_event(&x, &y, &key) != DOVRA_EXIT) { ... }';

// The package's debug strings (after "DOVRA: "), each as a kind and words.
const TOLD = [
    [/^Illegal color (-?\d+); using RED\.$/, 'colour',
     (m) => `Colour ${m[1]} is not one of the 24 colours (0 to 23), so it was drawn red.`],
    [/^Radius of (-?\d+) not possible, using radius (\d+)$/, 'radius',
     (m) => `A radius of ${m[1]} is not possible, so the circle was drawn with radius ${m[2]}.`],
    [/^Width of (-?\d+) not possible, using width (\d+)$/, 'width',
     (m) => `A line width of ${m[1]} is not possible, so width ${m[2]} was used.`],
    [/^ptsize of (-\d+) not possible, using ptsize (\d+)$/, 'size',
     (m) => `A text size of ${m[1]} is not possible, so size ${m[2]} was used.`],
    [/^ptsize of (\d+) not possible, using ptsize (\d+)$/, 'size too large',
     (m) => `A text size of ${m[1]} is too large (127 at most), so size ${m[2]} was used.`],
    [/^Text of (\d+) characters cut to (\d+) by DOVRA_draw_printf$/, 'text cut',
     (m) => `The text has ${m[1]} characters, but DOVRA_draw_printf draws at most ${m[2]}: the rest was left out.`],
    [/^Drawn wholly outside the window: ([\s\S]*)$/, 'outside',
     (m) => `The ${quoted(m[1])} is wholly outside the window (${WINDOW}), so it does not show.`],
];

// A drawing's description, one line, cut to be read at a glance.
function quoted(description) {
    const line = description.replace(/\s+/g, ' ').trim();
    return line.length > MOST_QUOTED ? line.slice(0, MOST_QUOTED - 1) + '…' : line;
}

// A debug string as {kind, text}: the package's in plain words; any other
// (the student's own OutputDebugStringA) as it is.
export function toldText(text) {
    const line = text.replace(/\r?\n$/, '');
    const words = line.startsWith('DOVRA: ') ? line.slice(7) : null;
    for (const [pattern, kind, say] of words === null ? [] : TOLD) {
        const m = pattern.exec(words);
        if (m) return {kind, text: say(m)};
    }
    return {kind: 'message', text: `The program says: ${quoted(line)}`};
}

// Where each function's code lies in the module: [from, to) by function
// index (the imported functions come first and have none).
function functionBodies(bytes) {
    const bodies = new Map();
    try {
        const all = sections(bytes);
        let index = 0;
        const imports = all.find((s) => s.id === 2);
        if (imports) {
            let at = imports.start;
            const count = leb(bytes, at);
            at = count.next;
            for (let i = 0; i < count.value; i++) {
                for (let name = 0; name < 2; name++) {
                    const length = leb(bytes, at);
                    at = length.next + length.value;
                }
                const kind = bytes[at++];
                if (kind === 0) index++;
                // What is imported: a function's type, a table, a memory or a global.
                if (kind === 0) at = leb(bytes, at).next;
                else if (kind === 1) at = limits(bytes, at + 1);
                else if (kind === 2) at = limits(bytes, at);
                else if (kind === 3) at += 2;
                else return bodies; // (a kind this reader does not know)
            }
        }
        const code = all.find((s) => s.id === 10);
        if (!code) return bodies;
        const count = leb(bytes, code.start);
        let at = count.next;
        for (let i = 0; i < count.value && at < code.end; i++, index++) {
            const size = leb(bytes, at);
            bodies.set(index, [size.next, size.next + size.value]);
            at = size.next + size.value;
        }
    } catch {
        // What was read so far stands.
    }
    return bodies;
}

// Past a table's or a memory's limits at `at`.
function limits(bytes, at) {
    const flags = bytes[at++];
    at = leb(bytes, at).next;
    return flags & 1 ? leb(bytes, at).next : at;
}

// Where main (or WinMain) ends in the student's files: the last line of
// its code in the line table. {file, line} or null.
export function mainEnd(bytes) {
    if (!bytes) return null;
    const bodies = functionBodies(bytes);
    const mains = [...functionNames(bytes)].filter(([, name]) => ['main', 'WinMain'].includes(shortName(name)))
        .map(([index]) => bodies.get(index)).filter(Boolean);
    const {rows, codeStart} = readLineRows(bytes);
    let end = null;
    for (const row of rows) {
        const at = codeStart + row.address;
        if (row.end || !isStudents(row.file) || row.line <= 0 || (end && row.line <= end.line)) continue;
        if (mains.some(([from, to]) => at >= from && at < to)) end = {file: fileName(row.file), line: row.line};
    }
    return end;
}

export class RunHints {
    // `bytes`: the program as linked (its line table); `post(hint)` hands
    // each hint on; `original(stack)` leads a stack trace back to `bytes`
    // (a program built for the debugger); `now()` the clock.
    constructor({bytes, post, original = (stack) => stack, now = () => performance.now()}) {
        this.bytes = bytes;
        this.post = post;
        this.original = original;
        this.now = now;
        this.placer = studentPlacer(bytes);
        this.hints = new Map(); // kind and place -> hint
        this.byStack = new Map(); // kind and wasm frames -> hint
        this.changed = new Set(); // hints whose count the page has not heard yet
        this.countsAt = -Infinity;
        this.stacks = 0;
        this.more = false;
        this.windows = false;
        this.waits = 0;
        this.looked = false; // for input: DOVRA_next_event always does
        this.pumped = false;
        this.busySince = now();
    }

    // ---- What the runtime hears of the program ----

    windowMade() {
        this.windows = true;
    }

    // The program waits for an event (or a timer's tick).
    waited() {
        this.waits++;
        this.pumped = true;
        if (this.changed.size && this.now() - this.countsAt >= COUNTS_EVERY_MS) this.postCounts();
    }

    // The program looked for input (each message it takes, and each
    // DOVRA_next_event, does): it is not busy without end. Called often: it
    // only notes it.
    lookedForInput() {
        this.looked = true;
        this.pumped = true;
    }

    // The program stopped in the debugger: its time there is not busy time.
    alive() {
        this.pumped = true;
    }

    // Now and then from the student's busy code (busy_stop.cpp asks there
    // whether to stop): a program with a window that has not waited for
    // BUSY_MS is told where it is busy. `stack()` gives the stack trace here.
    busyCheck(stack) {
        if (this.pumped) {
            this.pumped = false;
            this.busySince = this.now();
            return;
        }
        if (!this.windows || this.now() - this.busySince < BUSY_MS) return;
        this.busySince = this.now(); // looked at again after another while
        const place = this.placer(this.original(stack()))[0];
        this.tell('busy', place, `The program has run ${BUSY_MS / 1000} seconds without waiting for an event, ` +
                  'and the picture shows only when it waits (in DOVRA_next_event).', false);
    }

    // A text given to OutputDebugStringA; `stack()` gives the stack trace
    // at the call.
    debugString(text, stack) {
        if (this.stacks >= MOST_STACKS) return;
        this.stacks++;
        const {kind, text: words} = toldText(text);
        const trace = this.original(stack());
        const key = kind + ' ' + wasmFrames(trace).map((f) => f.index + ':' + f.offset).join(' ');
        const known = this.byStack.get(key);
        if (known) {
            this.again(known);
            return;
        }
        const hint = this.tell(kind, this.placer(trace)[0], words, true);
        if (hint && this.byStack.size < 4 * MOST_HINTS * MOST_HINTS) this.byStack.set(key, hint);
    }

    // The run is over; `exitCode` when it ended by itself (not at a fault,
    // nor stopped).
    ended(exitCode) {
        if (exitCode !== undefined && exitCode !== null && this.windows && this.waits === 0 && !this.looked) {
            // (placed where main ends)
            this.tell('no event loop', mainEnd(this.bytes),
                      'The program ended without ever waiting for an event: the picture shows only when it waits, ' +
                      `and its window closes when it ends. To keep it open, end main with the event loop: ${EVENT_LOOP}`,
                      false);
        }
        if (this.changed.size) this.postCounts();
    }

    // ---- Hints ----

    // A hint of `kind` at `place` ({file, line}, or none known): new, or
    // counted again where one of its kind is there already. Gives the hint,
    // or null when there are too many.
    tell(kind, place, text, counted) {
        const at = place ? `${place.file}:${place.line}` : '';
        const key = kind + ' ' + at;
        const known = this.hints.get(key);
        if (known) {
            if (counted) this.again(known);
            return known;
        }
        if (this.hints.size >= MOST_HINTS) {
            if (!this.more) {
                this.more = true;
                this.post({type: 'hint', id: MOST_HINTS + 1, kind: 'more', file: null, line: null, count: 1,
                           text: `There are more than ${MOST_HINTS} of these: the log window lists every repair.`});
            }
            return null;
        }
        const hint = {type: 'hint', id: this.hints.size + 1, kind, file: place ? place.file : null,
                      line: place ? place.line : null, text, count: 1};
        this.hints.set(key, hint);
        this.post({...hint});
        return hint;
    }

    again(hint) {
        hint.count++;
        this.changed.add(hint);
        if (this.now() - this.countsAt >= COUNTS_EVERY_MS) this.postCounts();
    }

    postCounts() {
        for (const hint of this.changed) this.post({...hint});
        this.changed.clear();
        this.countsAt = this.now();
    }
}

// A stack trace of the calls that led here, `frames` deep at most.
export function stackHere(frames = HINT_FRAMES) {
    const limit = Error.stackTraceLimit;
    Error.stackTraceLimit = frames;
    const taken = new Error().stack;
    Error.stackTraceLimit = limit;
    return taken;
}
