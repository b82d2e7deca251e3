// A linked program made able to stop at the student's lines: in front of
// each statement of the student's files (a row of the line table that
// starts a statement, after its function's prologue) a call to the
// package's dovra_debug_line(statement, frame base, function) is put
// (platform/faults/debug_stops.cpp), which keeps the student's frames and
// stops the program where the debugger asks. The program's own
// instructions are left as they are; no function's index changes, since
// the called function is already in the program. The DWARF sections are
// left out of the new program (its addresses no longer hold): the
// debugger reads them from the program as linked, and `originalOffset`
// leads a place in the new program back to it.
import {leb, readLineRows} from '../runtime/line_table.js';

export const HOOK_EXPORT = 'dovra_debug_line';

function uleb(value) {
    const out = [];
    do {
        let byte = value & 0x7f;
        value = Math.floor(value / 128);
        if (value) byte |= 0x80;
        out.push(byte);
    } while (value);
    return out;
}

function sleb(value) {
    const out = [];
    for (;;) {
        const byte = value & 0x7f;
        value >>= 7;
        if ((value === 0 && (byte & 0x40) === 0) || (value === -1 && (byte & 0x40) !== 0)) {
            out.push(byte);
            return out;
        }
        out.push(byte | 0x80);
    }
}

function name(bytes, at) {
    const length = leb(bytes, at);
    return {text: new TextDecoder().decode(bytes.subarray(length.next, length.next + length.value)),
            next: length.next + length.value};
}

function sections(bytes) {
    if (bytes.length < 8 || bytes[0] !== 0 || bytes[1] !== 0x61 || bytes[2] !== 0x73 || bytes[3] !== 0x6d) {
        throw new Error('not a WebAssembly module');
    }
    const found = [];
    let at = 8;
    while (at < bytes.length) {
        const begin = at;
        const id = bytes[at++];
        const size = leb(bytes, at);
        const start = size.next;
        const end = start + size.value;
        if (end > bytes.length) throw new Error('a section past the end');
        found.push({id, begin, start, end, name: id === 0 ? name(bytes, start).text : null});
        at = end;
    }
    return found;
}

// The number of functions the module imports.
function importedFunctions(bytes, section) {
    if (!section) return 0;
    let at = section.start;
    const count = leb(bytes, at);
    at = count.next;
    let functions = 0;
    for (let i = 0; i < count.value; i++) {
        at = name(bytes, at).next;
        at = name(bytes, at).next;
        const kind = bytes[at++];
        if (kind === 0) {
            functions++;
            at = leb(bytes, at).next;
        } else if (kind === 1) { // a table: its element type and limits
            at++;
            const flags = bytes[at++];
            at = leb(bytes, at).next;
            if (flags & 1) at = leb(bytes, at).next;
        } else if (kind === 2) { // a memory's limits
            const flags = bytes[at++];
            at = leb(bytes, at).next;
            if (flags & 1) at = leb(bytes, at).next;
        } else if (kind === 3) { // a global's type and mutability
            at += 2;
        } else if (kind === 4) { // a tag
            at++;
            at = leb(bytes, at).next;
        } else {
            throw new Error('an import of an unknown kind');
        }
    }
    return functions;
}

// The index of the function exported as `wanted`, or -1.
function exportedFunction(bytes, section, wanted) {
    if (!section) return -1;
    let at = section.start;
    const count = leb(bytes, at);
    at = count.next;
    for (let i = 0; i < count.value; i++) {
        const n = name(bytes, at);
        const kind = bytes[n.next];
        const index = leb(bytes, n.next + 1);
        at = index.next;
        if (kind === 0 && n.text === wanted) return index.value;
    }
    return -1;
}

// The function bodies of the code section: [{start, end}], each the
// body's contents (after its size), as addresses (from the section's
// contents, as DWARF counts them).
function bodies(bytes, code) {
    const found = [];
    let at = code.start;
    const count = leb(bytes, at);
    at = count.next;
    for (let i = 0; i < count.value; i++) {
        const size = leb(bytes, at);
        found.push({sizeAt: at - code.start, start: size.next - code.start, end: size.next + size.value - code.start});
        at = size.next + size.value;
    }
    return found;
}

const baseName = (path) => path.replace(/^\/+/, '');

// `bytes`: the program as linked, built at -O0 with full DWARF and the
// package's debug_stops.cpp; `files`: the student's file names;
// `frameBaseOf(address)`: the frame base of the function whose code holds
// `address`, as its DWARF says: {kind: 'local' | 'global', index}, or null.
// Returns {wasm (the new program's bytes), stops: [{address, file, line,
// function}] (by the number each call gives), offsets (what
// originalOffset needs, plain data)}.
export function instrument(bytes, files, frameBaseOf) {
    const all = sections(bytes);
    const code = all.find((s) => s.id === 10);
    if (!code) throw new Error('the program has no code');
    const hook = exportedFunction(bytes, all.find((s) => s.id === 7), HOOK_EXPORT);
    if (hook < 0) throw new Error('the program was not linked for the debugger');
    importedFunctions(bytes, all.find((s) => s.id === 2)); // (checks the imports read)
    const student = new Set(files.map(baseName));
    const {rows} = readLineRows(bytes);
    const functions = bodies(bytes, code);
    // The statements of the student's files, each function's after its
    // prologue, one at an address.
    const byFunction = new Map();
    const sorted = rows.filter((r) => !r.end && r.stmt && r.line > 0 && r.file !== null)
        .sort((a, b) => a.address - b.address);
    let f = 0;
    const prologueEnds = new Map(); // function -> the address its own code starts at
    for (const row of rows) {
        if (!row.prologueEnd) continue;
        const body = functionAt(functions, row.address);
        if (body >= 0 && !prologueEnds.has(body)) prologueEnds.set(body, row.address);
    }
    for (const row of sorted) {
        if (!student.has(baseName(row.file))) continue;
        while (f < functions.length && functions[f].end <= row.address) f++;
        if (f >= functions.length) break;
        const body = functions[f];
        if (row.address < body.start) continue;
        const from = prologueEnds.get(f);
        if (from === undefined || row.address < from || row.address >= body.end) continue;
        let list = byFunction.get(f);
        if (!list) byFunction.set(f, (list = []));
        if (list.length && list[list.length - 1].address === row.address) list.pop();
        list.push({address: row.address, file: baseName(row.file), line: row.line});
    }
    const stops = [];
    const inserts = new Map(); // function -> [{address, bytes}]
    for (const [index, all] of byFunction) {
        const list = ownLines(all);
        const base = frameBaseOf(functions[index].start) ?? frameBaseOf(list[0].address);
        if (!base || (base.kind !== 'local' && base.kind !== 'global')) continue;
        const frameless = base.kind === 'global' ? 1 : 0;
        const getBase = base.kind === 'local' ? [0x20, ...uleb(base.index)] : [0x23, ...uleb(base.index)];
        const code = [];
        for (const row of list) {
            const id = stops.length;
            stops.push({address: row.address, file: row.file, line: row.line, function: index});
            code.push({address: row.address,
                       bytes: [0x41, ...sleb(id), ...getBase, 0x41, ...sleb(index * 2 + frameless), 0x10, ...uleb(hook)]});
        }
        inserts.set(index, code);
    }
    // The new code section: each body copied, with its calls put in.
    const pieces = []; // [new offset in the section's contents, old offset, length] of each copied run
    const out = [];
    const copy = (from, to) => {
        pieces.push([out.length, from, to - from]);
        for (let i = from; i < to; i++) out.push(bytes[code.start + i]);
    };
    out.push(...uleb(functions.length));
    for (let i = 0; i < functions.length; i++) {
        const body = functions[i];
        const added = inserts.get(i) || [];
        const size = body.end - body.start + added.reduce((n, a) => n + a.bytes.length, 0);
        out.push(...uleb(size));
        let at = body.start;
        for (const a of added) {
            copy(at, a.address);
            out.push(...a.bytes);
            at = a.address;
        }
        copy(at, body.end);
    }
    const newCode = Uint8Array.from(out);
    const head = [10, ...uleb(newCode.length)];
    const parts = [bytes.subarray(0, 8)];
    let codeAt = 0; // where the new code section's contents start
    let length = 8;
    for (const s of all) {
        if (s.id === 0 && s.name.startsWith('.debug_')) continue;
        if (s.id === 10) {
            parts.push(Uint8Array.from(head), newCode);
            codeAt = length + head.length;
            length += head.length + newCode.length;
        } else {
            parts.push(bytes.subarray(s.begin, s.end));
            length += s.end - s.begin;
        }
    }
    const wasm = new Uint8Array(length);
    let at = 0;
    for (const p of parts) {
        wasm.set(p, at);
        at += p.length;
    }
    return {wasm, stops, offsets: {pieces: Int32Array.from(pieces.flat()), codeAt, codeStart: code.start}};
}

// An offset in the instrumented program (as a stack trace gives it) -> the
// same code's offset in the program as linked; an offset inside a call put
// in goes to the instruction it stands before.
export function originalOffset({pieces, codeAt, codeStart}, offset) {
    const inCode = offset - codeAt;
    let low = 0;
    let high = pieces.length / 3 - 1;
    while (low <= high) {
        const middle = (low + high) >> 1;
        const from = pieces[3 * middle], n = pieces[3 * middle + 2];
        if (inCode < from) high = middle - 1;
        else if (inCode >= from + n) low = middle + 1;
        else return codeStart + pieces[3 * middle + 1] + (inCode - from);
    }
    return 3 * low < pieces.length ? codeStart + pieces[3 * low + 1] : offset;
}

// A stack trace of the instrumented program with its offsets led back.
export function originalStack(offsets, stack) {
    return String(stack ?? '').replace(/(wasm-function\[\d+\]:0x)([0-9a-f]+)/gi,
                                       (all, head, offset) => head + originalOffset(offsets, parseInt(offset, 16)).toString(16));
}

// A function's statements that are the student's lines, as a debugger
// steps through them: those on the function's opening line before its
// first line of code are its prologue (the parameters taken in), and
// those after its closing line its epilogue (the checks' frame put
// away). A function on one line keeps its first.
function ownLines(list) {
    const opening = list[0].line;
    const first = list.findIndex((s) => s.line !== opening);
    if (first < 0) return list.slice(0, 1);
    const rest = list.slice(first);
    const closing = rest.reduce((m, s) => Math.max(m, s.line), 0);
    const last = rest.findIndex((s) => s.line === closing);
    return rest.slice(0, last + 1);
}

function functionAt(functions, address) {
    let low = 0;
    let high = functions.length - 1;
    while (low <= high) {
        const middle = (low + high) >> 1;
        if (address < functions[middle].start) high = middle - 1;
        else if (address >= functions[middle].end) low = middle + 1;
        else return middle;
    }
    return -1;
}
