// Where a WebAssembly program's code came from: the line table that the
// compiler writes for code built with line tables (-gline-tables-only; a
// DWARF .debug_line section, versions 2 to 5), read into a lookup from a
// byte offset in the module (as the browser's stack traces give it) to
// {file, line, column}. Code built without line tables (the package) has
// no place. Nothing in the module is trusted: a malformed table gives no
// places, never an exception.

// The module's sections: [{id, name (custom sections), start, end}].
function sections(bytes) {
    const found = [];
    let at = 8;
    while (at < bytes.length) {
        const id = bytes[at++];
        const size = leb(bytes, at);
        at = size.next;
        const start = at;
        const end = start + size.value;
        if (end > bytes.length) break;
        let name = null;
        if (id === 0) {
            const length = leb(bytes, at);
            name = new TextDecoder().decode(bytes.subarray(length.next, length.next + length.value));
        }
        found.push({id, name, start, end});
        at = end;
    }
    return found;
}

function leb(bytes, at) {
    let value = 0;
    let shift = 0;
    for (;;) {
        if (at >= bytes.length) throw new Error('past the end');
        const byte = bytes[at++];
        value += (byte & 0x7f) * 2 ** shift;
        shift += 7;
        if ((byte & 0x80) === 0) return {value, next: at};
    }
}

// A reader over one section's bytes.
class Reader {
    constructor(bytes, at = 0, end = bytes.length) {
        this.bytes = bytes;
        this.at = at;
        this.end = end;
    }

    u8() {
        if (this.at >= this.end) throw new Error('past the end');
        return this.bytes[this.at++];
    }

    u16() {
        return this.u8() | (this.u8() << 8);
    }

    u32() {
        return (this.u16() | (this.u16() << 16)) >>> 0;
    }

    uleb() {
        const r = leb(this.bytes, this.at);
        if (r.next > this.end) throw new Error('past the end');
        this.at = r.next;
        return r.value;
    }

    sleb() {
        let value = 0;
        let shift = 0;
        let byte;
        do {
            byte = this.u8();
            value += (byte & 0x7f) * 2 ** shift;
            shift += 7;
        } while (byte & 0x80);
        return byte & 0x40 ? value - 2 ** shift : value;
    }

    string() {
        let end = this.at;
        while (end < this.end && this.bytes[end] !== 0) end++;
        if (end >= this.end) throw new Error('past the end');
        const text = new TextDecoder().decode(this.bytes.subarray(this.at, end));
        this.at = end + 1;
        return text;
    }

    skip(count) {
        if (this.at + count > this.end) throw new Error('past the end');
        this.at += count;
    }
}

// A string at `offset` of a string section (.debug_line_str, .debug_str).
function stringAt(section, offset) {
    if (!section) return '';
    return new Reader(section, offset).string();
}

// Reads one value of a DWARF 5 entry format; strings as text, numbers as numbers.
function formValue(r, form, strings) {
    switch (form) {
    case 0x08: return r.string(); // string
    case 0x1f: return stringAt(strings.line, r.u32()); // line_strp
    case 0x0e: return stringAt(strings.str, r.u32()); // strp
    case 0x0b: return r.u8(); // data1
    case 0x05: return r.u16(); // data2
    case 0x06: return r.u32(); // data4
    case 0x07: r.skip(8); return 0; // data8
    case 0x1e: r.skip(16); return 0; // data16 (an MD5)
    case 0x0f: return r.uleb(); // udata
    case 0x09: r.skip(r.uleb()); return 0; // block
    default: throw new Error('an entry form not known: ' + form);
    }
}

function entries(r, strings) {
    const formats = [];
    for (let n = r.u8(); n > 0; n--) formats.push([r.uleb(), r.uleb()]);
    const list = [];
    for (let n = r.uleb(); n > 0; n--) {
        const entry = {};
        for (const [kind, form] of formats) {
            const value = formValue(r, form, strings);
            if (kind === 1) entry.path = value; // DW_LNCT_path
            if (kind === 2) entry.directory = value; // DW_LNCT_directory_index
        }
        list.push(entry);
    }
    return list;
}

const joinPath = (directory, name) =>
    !directory || name.startsWith('/') ? name : directory.replace(/\/$/, '') + '/' + name;

// The rows of one unit's line program: [{address, file, line, column, end}].
function readUnit(r, strings, rows) {
    let length = r.u32();
    if (length === 0xffffffff) throw new Error('64-bit DWARF');
    const unitEnd = r.at + length;
    const version = r.u16();
    if (version < 2 || version > 5) {
        r.at = unitEnd;
        return;
    }
    if (version >= 5) r.skip(2); // address and segment selector sizes
    const headerLength = r.u32();
    const programStart = r.at + headerLength;
    const minLength = r.u8();
    if (version >= 4) r.u8(); // operations per instruction
    r.u8(); // default is_stmt
    const lineBase = (r.u8() << 24) >> 24;
    const lineRange = r.u8();
    const opcodeBase = r.u8();
    const standardLengths = [];
    for (let i = 1; i < opcodeBase; i++) standardLengths[i] = r.u8();
    let files;
    if (version >= 5) {
        const directories = entries(r, strings).map((d) => d.path);
        files = entries(r, strings).map((f) => joinPath(directories[f.directory ?? 0], f.path));
    } else {
        const directories = [''];
        for (let d = r.string(); d !== ''; d = r.string()) directories.push(d);
        files = [null];
        for (let f = r.string(); f !== ''; f = r.string()) {
            const directory = r.uleb();
            r.uleb();
            r.uleb();
            files.push(joinPath(directories[directory], f));
        }
    }
    if (lineRange === 0) throw new Error('a line range of 0');
    r.at = programStart;
    let state;
    const reset = () => (state = {address: 0, file: 1, line: 1, column: 0});
    reset();
    const row = (end = false) =>
        rows.push({address: state.address, file: files[state.file] ?? null, line: state.line, column: state.column, end});
    while (r.at < unitEnd) {
        const opcode = r.u8();
        if (opcode >= opcodeBase) {
            const adjusted = opcode - opcodeBase;
            state.address += Math.floor(adjusted / lineRange) * minLength;
            state.line += lineBase + (adjusted % lineRange);
            row();
        } else if (opcode === 0) {
            const size = r.uleb();
            const next = r.at + size;
            const sub = r.u8();
            if (sub === 1) {
                row(true);
                reset();
            } else if (sub === 2) {
                state.address = r.u32();
            }
            r.at = next;
        } else if (opcode === 1) {
            row();
        } else if (opcode === 2) {
            state.address += r.uleb() * minLength;
        } else if (opcode === 3) {
            state.line += r.sleb();
        } else if (opcode === 4) {
            state.file = r.uleb();
        } else if (opcode === 5) {
            state.column = r.uleb();
        } else if (opcode === 8) {
            state.address += Math.floor((255 - opcodeBase) / lineRange) * minLength;
        } else if (opcode === 9) {
            state.address += r.u16();
        } else {
            for (let n = standardLengths[opcode] || 0; n > 0; n--) r.uleb();
        }
    }
    r.at = unitEnd;
}

// A lookup for a module's bytes: place(moduleOffset) gives {file, line,
// column} of the code at that offset, or null where the code has no line
// table.
export function readLineTable(bytes) {
    const rows = [];
    let codeStart = 0;
    try {
        const all = sections(bytes);
        const custom = (name) => {
            const s = all.find((x) => x.id === 0 && x.name === name);
            if (!s) return null;
            const nameLength = leb(bytes, s.start);
            return bytes.subarray(nameLength.next + nameLength.value, s.end);
        };
        const code = all.find((s) => s.id === 10);
        const lines = custom('.debug_line');
        if (code && lines) {
            codeStart = code.start;
            const strings = {line: custom('.debug_line_str'), str: custom('.debug_str')};
            const r = new Reader(lines);
            while (r.at < r.end) readUnit(r, strings, rows);
        }
    } catch {
        // What was read so far stands; the rest has no places.
    }
    // Each row covers the code from its address to the next row's.
    const spans = [];
    for (let i = 0; i + 1 < rows.length; i++) {
        const row = rows[i];
        if (row.end || rows[i + 1].address <= row.address || row.file === null) continue;
        spans.push({from: row.address, to: rows[i + 1].address, file: row.file, line: row.line, column: row.column});
    }
    spans.sort((a, b) => a.from - b.from);
    return {
        place(moduleOffset) {
            const address = moduleOffset - codeStart;
            let low = 0;
            let high = spans.length - 1;
            while (low <= high) {
                const middle = (low + high) >> 1;
                const span = spans[middle];
                if (address < span.from) high = middle - 1;
                else if (address >= span.to) low = middle + 1;
                else return span.line > 0 ? {file: span.file, line: span.line, column: span.column} : null;
            }
            return null;
        },
    };
}
