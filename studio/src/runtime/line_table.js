// Where a WebAssembly program's code came from: the line table that the
// compiler writes for code built with line tables (-gline-tables-only; a
// DWARF .debug_line section, versions 2 to 5), read into a lookup from a
// byte offset in the module (as the browser's stack traces give it) to
// {file, line, column}; and the functions inlined into others (.debug_info's
// inlined subroutines), by which a place inside code inlined from a header
// leads out to the line that called it, as `addr2line -f -i` does. Code
// built without line tables (the package) has no place. Nothing in the
// module is trusted: a malformed table gives fewer places or none, never an
// exception.

// The module's sections: [{id, name (custom sections), start, end}].
export function sections(bytes) {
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

export function leb(bytes, at) {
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
export class Reader {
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

    u64() {
        return this.u32() + this.u32() * 2 ** 32;
    }

    // An unsigned number of `size` bytes (1, 2, 3, 4 or 8).
    sized(size) {
        if (size === 8) return this.u64();
        let value = 0;
        for (let i = 0; i < size; i++) value += this.u8() * 2 ** (8 * i);
        return value;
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

export function entries(r, strings) {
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

export const joinPath = (directory, name) =>
    !directory || name.startsWith('/') ? name : directory.replace(/\/$/, '') + '/' + name;

// The rows of one unit's line program: [{address, file, line, column, end,
// stmt (a statement starts there), prologueEnd (the function's own code
// starts there)}];
// its files (by the index a row or a call site names them) go in
// `filesAt` under the unit's offset in the section.
function readUnit(r, strings, rows, filesAt) {
    const unitStart = r.at;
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
    const defaultStmt = r.u8() !== 0;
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
    filesAt.set(unitStart, files);
    if (lineRange === 0) throw new Error('a line range of 0');
    r.at = programStart;
    let state;
    const reset = () => (state = {address: 0, file: 1, line: 1, column: 0, stmt: defaultStmt, prologueEnd: false});
    reset();
    const row = (end = false) => {
        rows.push({address: state.address, file: files[state.file] ?? null, line: state.line, column: state.column, end,
                   stmt: state.stmt, prologueEnd: state.prologueEnd});
        state.prologueEnd = false;
    };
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
        } else if (opcode === 6) {
            state.stmt = !state.stmt;
        } else if (opcode === 10) {
            state.prologueEnd = true;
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

// The functions inlined into others, from .debug_info: a tree for each
// function with code (DW_TAG_subprogram with addresses), whose nodes are
// the calls inlined into it (DW_TAG_inlined_subroutine), each with its
// address ranges, the place of the call, and the function called.

const TAG_SUBPROGRAM = 0x2e;
const TAG_INLINED = 0x1d;
const AT_NAME = 0x03;
const AT_STMT_LIST = 0x10;
const AT_LOW_PC = 0x11;
const AT_HIGH_PC = 0x12;
const AT_ABSTRACT_ORIGIN = 0x31;
const AT_COMPLETES = 0x47; // a definition's link to the declaration it completes
const AT_RANGES = 0x55;
const AT_CALL_COLUMN = 0x57;
const AT_CALL_FILE = 0x58;
const AT_CALL_LINE = 0x59;
const AT_LINKAGE_NAME = 0x6e;
const AT_STR_OFFSETS_BASE = 0x72;
const AT_ADDR_BASE = 0x73;
const AT_RNGLISTS_BASE = 0x74;
const AT_MIPS_LINKAGE_NAME = 0x2007;
const WANTED = new Set([AT_NAME, AT_STMT_LIST, AT_LOW_PC, AT_HIGH_PC, AT_ABSTRACT_ORIGIN, AT_COMPLETES,
                        AT_RANGES, AT_CALL_COLUMN, AT_CALL_FILE, AT_CALL_LINE, AT_LINKAGE_NAME,
                        AT_STR_OFFSETS_BASE, AT_ADDR_BASE, AT_RNGLISTS_BASE, AT_MIPS_LINKAGE_NAME]);

// A unit's abbreviations: code -> {tag, children, attributes: [[name, form, implicit]]}.
export function readAbbreviations(section, offset) {
    const r = new Reader(section, offset);
    const table = new Map();
    for (let code = r.uleb(); code !== 0; code = r.uleb()) {
        const tag = r.uleb();
        const children = r.u8() === 1;
        const attributes = [];
        for (;;) {
            const name = r.uleb();
            const form = r.uleb();
            if (name === 0 && form === 0) break;
            attributes.push([name, form, form === 0x21 ? r.sleb() : 0]); // implicit_const
        }
        table.set(code, {tag, children, attributes});
    }
    return table;
}

// Reads one attribute's value as [class, value]: 'addr', 'addrx', 'str'
// (text), 'strp', 'line_strp', 'strx', 'const', 'ref' (an offset in
// .debug_info), 'sec' (an offset in another section), 'rnglistx', or
// null for a value nothing here uses.
export function readForm(r, form, implicit, unit) {
    switch (form) {
    case 0x01: return ['addr', r.sized(unit.addressSize)];
    case 0x1b: return ['addrx', r.uleb()];
    case 0x29: return ['addrx', r.u8()];
    case 0x2a: return ['addrx', r.u16()];
    case 0x2b: return ['addrx', r.sized(3)];
    case 0x2c: return ['addrx', r.u32()];
    case 0x08: return ['str', r.string()];
    case 0x0e: return ['strp', r.u32()];
    case 0x1f: return ['line_strp', r.u32()];
    case 0x1a: return ['strx', r.uleb()];
    case 0x25: return ['strx', r.u8()];
    case 0x26: return ['strx', r.u16()];
    case 0x27: return ['strx', r.sized(3)];
    case 0x28: return ['strx', r.u32()];
    case 0x0b: case 0x0c: return ['const', r.u8()]; // data1, flag
    case 0x05: return ['const', r.u16()];
    case 0x06: return ['const', r.u32()];
    case 0x07: return ['const', r.u64()];
    case 0x0f: return ['const', r.uleb()];
    case 0x0d: return ['const', r.sleb()];
    case 0x21: return ['const', implicit];
    case 0x19: return ['const', 1]; // flag_present
    case 0x17: return ['sec', r.u32()];
    case 0x11: return ['ref', unit.start + r.u8()];
    case 0x12: return ['ref', unit.start + r.u16()];
    case 0x13: return ['ref', unit.start + r.u32()];
    case 0x14: return ['ref', unit.start + r.u64()];
    case 0x15: return ['ref', unit.start + r.uleb()];
    case 0x10: return ['ref', unit.version === 2 ? r.sized(unit.addressSize) : r.u32()]; // ref_addr
    case 0x23: return ['rnglistx', r.uleb()];
    case 0x22: r.uleb(); return null; // loclistx
    case 0x0a: r.skip(r.u8()); return null; // block1
    case 0x03: r.skip(r.u16()); return null; // block2
    case 0x04: r.skip(r.u32()); return null; // block4
    case 0x09: case 0x18: r.skip(r.uleb()); return null; // block, exprloc
    case 0x1e: r.skip(16); return null; // data16
    case 0x20: case 0x24: r.skip(8); return null; // ref_sig8, ref_sup8
    case 0x1c: case 0x1d: r.skip(4); return null; // ref_sup4, strp_sup
    case 0x16: { // indirect: the form comes first
        const actual = r.uleb();
        if (actual === 0x16 || actual === 0x21) throw new Error('an indirect form of ' + actual);
        return readForm(r, actual, 0, unit);
    }
    case 0x1f01: return ['addrx', r.uleb()]; // GNU_addr_index
    case 0x1f02: return ['strx', r.uleb()]; // GNU_str_index
    case 0x1f20: case 0x1f21: r.skip(4); return null; // GNU_ref_alt, GNU_strp_alt
    default: throw new Error('an attribute form not known: ' + form);
    }
}

// The sections .debug_info refers to, by their names without ".debug_".
export const INFO_SECTIONS = ['info', 'abbrev', 'str', 'line_str', 'str_offsets', 'addr', 'ranges', 'rnglists'];

// Adds [from, to] to a list of ranges, where it is one.
function addRange(found, from, to) {
    if (Number.isSafeInteger(from) && Number.isSafeInteger(to) && to > from) found.push([from, to]);
}

// One unit's text, address and address ranges, read from its sections.
export class UnitValues {
    constructor(unit, attributes, debug) {
        this.unit = unit;
        this.debug = debug;
        const number = (name, otherwise) => {
            const value = attributes.get(name);
            return value && (value[0] === 'sec' || value[0] === 'const') ? value[1] : otherwise;
        };
        // Where the unit's lists of strings, addresses and ranges start (past their headers).
        this.strOffsetsBase = number(AT_STR_OFFSETS_BASE, 8);
        this.addrBase = number(AT_ADDR_BASE, 8);
        this.rnglistsBase = number(AT_RNGLISTS_BASE, 12);
        // Where the unit's range lists count from (DWARF 4's, and DWARF 5's offset pairs).
        this.base = 0;
        try {
            this.base = this.address(attributes.get(AT_LOW_PC)) ?? 0;
        } catch {
            // A base not found: from 0.
        }
    }

    text(value) {
        if (!value) return null;
        const [kind, v] = value;
        const debug = this.debug;
        if (kind === 'str') return v;
        if (kind === 'strp') return stringAt(debug.str, v);
        if (kind === 'line_strp') return stringAt(debug.line_str, v);
        if (kind === 'strx' && debug.str_offsets) {
            return stringAt(debug.str, new Reader(debug.str_offsets, this.strOffsetsBase + 4 * v).u32());
        }
        return null;
    }

    address(value) {
        if (!value) return null;
        const [kind, v] = value;
        if (kind === 'addr') return v;
        if (kind === 'addrx' && this.debug.addr) {
            const size = this.unit.addressSize;
            return new Reader(this.debug.addr, this.addrBase + size * v).sized(size);
        }
        return null;
    }

    // A DIE's address ranges: [[from, to]], `to` past the last byte.
    ranges(attributes) {
        const found = [];
        const ranges = attributes.get(AT_RANGES);
        if (ranges) {
            const [kind, v] = ranges;
            if (this.unit.version >= 5) {
                let offset = v;
                if (kind === 'rnglistx') {
                    if (!this.debug.rnglists) return found;
                    offset = this.rnglistsBase + new Reader(this.debug.rnglists, this.rnglistsBase + 4 * v).u32();
                } else if (kind !== 'sec' && kind !== 'const') {
                    return found;
                }
                this.rangeList(offset, found);
            } else if (kind === 'sec' || kind === 'const') {
                this.oldRangeList(v, found);
            }
            return found;
        }
        const low = this.address(attributes.get(AT_LOW_PC));
        const high = attributes.get(AT_HIGH_PC);
        if (low === null || !high) return found;
        addRange(found, low, high[0] === 'const' ? low + high[1] : this.address(high));
        return found;
    }

    // A list of .debug_ranges (DWARF 2 to 4).
    oldRangeList(offset, found) {
        if (!this.debug.ranges) return;
        const size = this.unit.addressSize;
        const largest = 2 ** (8 * size) - 1;
        const r = new Reader(this.debug.ranges, offset);
        let base = this.base;
        for (;;) {
            const from = r.sized(size);
            const to = r.sized(size);
            if (from === 0 && to === 0) return;
            if (from === largest) base = to;
            else addRange(found, base + from, base + to);
        }
    }

    // A list of .debug_rnglists (DWARF 5).
    rangeList(offset, found) {
        if (!this.debug.rnglists) return;
        const size = this.unit.addressSize;
        const r = new Reader(this.debug.rnglists, offset);
        const indexed = (index) => this.address(['addrx', index]);
        const add = (from, to) => addRange(found, from, to);
        let base = this.base;
        for (;;) {
            const kind = r.u8();
            if (kind === 0) return; // end_of_list
            if (kind === 1) base = indexed(r.uleb()) ?? base; // base_addressx
            else if (kind === 2) add(indexed(r.uleb()), indexed(r.uleb())); // startx_endx
            else if (kind === 3) { // startx_length
                const from = indexed(r.uleb());
                const length = r.uleb();
                add(from, from === null ? null : from + length);
            } else if (kind === 4) { // offset_pair
                const from = r.uleb();
                add(base + from, base + r.uleb());
            } else if (kind === 5) base = r.sized(size); // base_address
            else if (kind === 6) add(r.sized(size), r.sized(size)); // start_end
            else if (kind === 7) { // start_length
                const from = r.sized(size);
                add(from, from + r.uleb());
            } else throw new Error('a range list entry not known: ' + kind);
        }
    }
}

// Reads one unit of .debug_info from `r`, adding its functions with code
// to `functions` and the names of its functions to `names` (by their
// offsets: {name, origin}).
function readInfoUnit(r, debug, filesAt, functions, names) {
    const start = r.at;
    const length = r.u32();
    if (length === 0xffffffff) throw new Error('64-bit DWARF');
    const end = r.at + length;
    if (end > r.end) throw new Error('past the end');
    const next = () => {
        r.at = end;
    };
    const version = r.u16();
    if (version < 2 || version > 5) return next();
    let abbrevOffset;
    let addressSize;
    if (version >= 5) {
        const type = r.u8();
        addressSize = r.u8();
        abbrevOffset = r.u32();
        if (type !== 1 && type !== 3) return next(); // only full and partial units hold code
    } else {
        abbrevOffset = r.u32();
        addressSize = r.u8();
    }
    if (addressSize !== 4 && addressSize !== 8) return next();
    const unit = {start, version, addressSize};
    const abbreviations = readAbbreviations(debug.abbrev, abbrevOffset);
    const u = new Reader(r.bytes, r.at, end);
    let values = null;
    let files = [];
    // The DIEs read, their attributes kept until the unit's own are known.
    const pending = [];
    // The scope (a function with code, or a call inlined) each open DIE lies in.
    const open = [];
    while (u.at < u.end) {
        const dieOffset = u.at;
        const code = u.uleb();
        if (code === 0) {
            open.pop();
            continue;
        }
        const abbreviation = abbreviations.get(code);
        if (!abbreviation) throw new Error('an abbreviation not known: ' + code);
        const attributes = new Map();
        for (const [name, form, implicit] of abbreviation.attributes) {
            const value = readForm(u, form, implicit, unit);
            if (value && WANTED.has(name)) attributes.set(name, value);
        }
        const outer = open.length ? open[open.length - 1] : null;
        let scope = outer;
        if (values === null) {
            // The unit's own DIE comes first: its bases, its line table.
            values = new UnitValues(unit, attributes, debug);
            const lines = attributes.get(AT_STMT_LIST);
            if (lines) files = filesAt.get(lines[1]) ?? [];
        } else if (abbreviation.tag === TAG_SUBPROGRAM || abbreviation.tag === TAG_INLINED) {
            const node = {offset: dieOffset, attributes, ranges: [], calls: [], call: null, subprogram: false};
            pending.push(node);
            if (abbreviation.tag === TAG_SUBPROGRAM) {
                node.subprogram = true;
                scope = node;
            } else if (outer) {
                outer.calls.push(node);
                scope = node;
            }
        }
        if (abbreviation.children) open.push(scope);
    }
    // Only a unit read to its end counts: its DIEs' names, ranges and calls.
    for (const node of pending) {
        const attributes = node.attributes;
        const origin = attributes.get(AT_ABSTRACT_ORIGIN) ?? attributes.get(AT_COMPLETES);
        const text = (name) => {
            try {
                return values.text(attributes.get(name));
            } catch {
                return null;
            }
        };
        names.set(node.offset, {name: text(AT_NAME) || text(AT_LINKAGE_NAME) || text(AT_MIPS_LINKAGE_NAME),
                                origin: origin && origin[0] === 'ref' ? origin[1] : null});
        try {
            node.ranges = values.ranges(attributes);
        } catch {
            node.ranges = [];
        }
        const number = (name) => {
            const value = attributes.get(name);
            return value && value[0] === 'const' && Number.isSafeInteger(value[1]) ? value[1] : 0;
        };
        const file = files[number(AT_CALL_FILE)];
        if (file) node.call = {file, line: number(AT_CALL_LINE), column: number(AT_CALL_COLUMN)};
        delete node.attributes;
        if (node.subprogram) functions.push(node);
    }
    r.at = end;
}

// The name of the function a DIE stands for, through its abstract origin
// or the declaration it completes.
function functionName(names, offset) {
    for (let hops = 0; hops < 16 && offset !== null; hops++) {
        const entry = names.get(offset);
        if (!entry) return null;
        if (entry.name) return entry.name;
        offset = entry.origin;
    }
    return null;
}

// The functions with code of a module's .debug_info, sorted by where
// their code starts: [{from, to, node}], and their names.
function readFunctions(debug, filesAt) {
    const functions = [];
    const names = new Map();
    if (debug.info && debug.abbrev) {
        const r = new Reader(debug.info);
        while (r.at < r.end) {
            const start = r.at;
            try {
                readInfoUnit(r, debug, filesAt, functions, names);
            } catch {
                // This unit is not one: the units before it stand, and the
                // ones after it when its length was read.
                if (r.at <= start) break;
                if (start + 4 > r.end) break;
                const length = new Reader(r.bytes, start).u32();
                if (length === 0xffffffff || start + 4 + length > r.end) break;
                r.at = start + 4 + length;
            }
        }
    }
    const spans = [];
    for (const node of functions) for (const [from, to] of node.ranges) spans.push({from, to, node});
    spans.sort((a, b) => a.from - b.from);
    return {spans, names};
}

// The rows of a module's line table and where its code section's contents
// start in the module (the rows' addresses count from there):
// {rows, codeStart}; no rows where there is no line table.
export function readLineRows(bytes) {
    const rows = [];
    let codeStart = 0;
    try {
        const all = sections(bytes);
        const code = all.find((s) => s.id === 10);
        const lines = customSection(bytes, all, '.debug_line');
        if (code && lines) {
            codeStart = code.start;
            const strings = {line: customSection(bytes, all, '.debug_line_str'), str: customSection(bytes, all, '.debug_str')};
            const r = new Reader(lines);
            while (r.at < r.end) readUnit(r, strings, rows, new Map());
        }
    } catch {
        // What was read so far stands.
    }
    return {rows, codeStart};
}

// A custom section's contents (after its name), or null.
function customSection(bytes, all, name) {
    const s = all.find((x) => x.id === 0 && x.name === name);
    if (!s) return null;
    const nameLength = leb(bytes, s.start);
    return bytes.subarray(nameLength.next + nameLength.value, s.end);
}

// A lookup for a module's bytes: place(moduleOffset) gives {file, line,
// column} of the code at that offset, or null where the code has no line
// table; places(moduleOffset) gives, innermost first, that place and then
// the place of each call inlined that the code lies in, each with the
// function it lies in: [{file, line, column, function}] (the function
// null where not known), or [] where the code has no line table.
export function readLineTable(bytes) {
    const rows = [];
    const filesAt = new Map();
    let codeStart = 0;
    let debug = null;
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
            debug = Object.fromEntries(INFO_SECTIONS.map((name) => [name, custom('.debug_' + name)]));
            const r = new Reader(lines);
            while (r.at < r.end) readUnit(r, strings, rows, filesAt);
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
    // The code's span of the line table, or null.
    const spanAt = (address) => {
        let low = 0;
        let high = spans.length - 1;
        while (low <= high) {
            const middle = (low + high) >> 1;
            const span = spans[middle];
            if (address < span.from) high = middle - 1;
            else if (address >= span.to) low = middle + 1;
            else return span;
        }
        return null;
    };
    const place = (moduleOffset) => {
        const span = spanAt(moduleOffset - codeStart);
        return span && span.line > 0 ? {file: span.file, line: span.line, column: span.column} : null;
    };
    // The inlined calls are read the first time they are asked for.
    let functions = null;
    const inlined = () => {
        if (functions === null) {
            functions = {spans: [], names: new Map()};
            if (debug) {
                try {
                    functions = readFunctions(debug, filesAt);
                } catch {
                    // No inlined calls known: places stand without them.
                }
            }
        }
        return functions;
    };
    const within = (ranges, address) => ranges.some(([from, to]) => address >= from && address < to);
    return {
        place,
        places(moduleOffset) {
            const first = place(moduleOffset);
            const address = moduleOffset - codeStart;
            const {spans: code, names} = inlined();
            // The function the code lies in, then each call inlined there
            // that holds it, outermost first.
            const chain = [];
            for (const span of code) {
                if (span.from > address) break;
                if (address < span.to) {
                    chain.push(span.node);
                    break;
                }
            }
            for (let node = chain[0]; node;) {
                node = node.calls.find((call) => within(call.ranges, address));
                if (node) chain.push(node);
            }
            const name = (node) => (node ? functionName(names, node.offset) : null);
            const found = [];
            if (first) found.push({...first, function: name(chain[chain.length - 1])});
            for (let i = chain.length - 1; i > 0; i--) {
                const call = chain[i].call;
                if (call && call.line > 0) {
                    found.push({file: call.file, line: call.line, column: call.column, function: name(chain[i - 1])});
                }
            }
            return found;
        },
    };
}
