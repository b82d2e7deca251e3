// A program's debugging information (DWARF 4 or 5 in .debug_info, as clang
// writes it for code built with -g), read once into an index of its entries
// (DIEs): each one's tag, parent, children and unit, by which the
// debugger walks functions, blocks, variables and types; an entry's
// attributes are decoded when first asked for. Also the functions with
// code by address, each unit's files, the program's global variables by
// address, and the function a function pointer (an index in the module's
// table) stands for. Nothing in the module is trusted: a malformed unit
// leaves out what it holds, never throws.
import {INFO_SECTIONS, Reader, UnitValues, entries, joinPath, leb, readAbbreviations, readForm, sections}
    from '../runtime/line_table.js';

export const TAG = {
    array: 0x01, class: 0x02, enumeration: 0x04, formal_parameter: 0x05, lexical_block: 0x0b, member: 0x0d,
    pointer: 0x0f, reference: 0x10, structure: 0x13, subroutine_type: 0x15, typedef: 0x16, union: 0x17,
    unspecified_parameters: 0x18, inheritance: 0x1c, ptr_to_member: 0x1f, subrange: 0x21, base: 0x24, const: 0x26,
    enumerator: 0x28, subprogram: 0x2e, variable: 0x34, volatile: 0x35, restrict: 0x37, namespace: 0x39,
    unspecified_type: 0x3b, rvalue_reference: 0x42, atomic: 0x47,
};

// (`completes`: a definition's link to the declaration it completes.)
export const AT = {
    location: 0x02, name: 0x03, byte_size: 0x0b, bit_offset: 0x0c, bit_size: 0x0d, stmt_list: 0x10, low_pc: 0x11,
    const_value: 0x1c, containing_type: 0x1d, upper_bound: 0x2f, abstract_origin: 0x31, artificial: 0x34, count: 0x37,
    data_member_location: 0x38, decl_file: 0x3a, decl_line: 0x3b, declaration: 0x3c, encoding: 0x3e, external: 0x3f,
    frame_base: 0x40, completes: 0x47, type: 0x49, ranges: 0x55, data_bit_offset: 0x6b, enum_class: 0x6d,
};

// The size in bytes of a form whose values all have one size, or -1.
function fixedSize(form, unit) {
    switch (form) {
    case 0x01: return unit.addressSize; // addr
    case 0x0b: case 0x0c: case 0x11: case 0x25: case 0x29: return 1; // data1, flag, ref1, strx1, addrx1
    case 0x05: case 0x12: case 0x26: case 0x2a: return 2; // data2, ref2, strx2, addrx2
    case 0x27: case 0x2b: return 3; // strx3, addrx3
    case 0x06: case 0x13: case 0x0e: case 0x17: case 0x1f: case 0x28: case 0x2c: case 0x1c: case 0x1d:
        return 4; // data4, ref4, strp, sec_offset, line_strp, strx4, addrx4, ref_sup4, strp_sup
    case 0x10: return unit.version === 2 ? unit.addressSize : 4; // ref_addr
    case 0x07: case 0x14: case 0x20: case 0x24: return 8; // data8, ref8, ref_sig8, ref_sup8
    case 0x1e: return 16; // data16
    case 0x19: case 0x21: return 0; // flag_present, implicit_const
    default: return -1;
    }
}

// Passes over one attribute's value.
function skipForm(r, form, unit) {
    const size = fixedSize(form, unit);
    if (size >= 0) return r.skip(size);
    switch (form) {
    case 0x08: // string
        while (r.u8() !== 0);
        return;
    case 0x0f: case 0x0d: case 0x15: case 0x1a: case 0x1b: case 0x22: case 0x23: case 0x1f01: case 0x1f02:
        return void r.uleb(); // udata, sdata, ref_udata, strx, addrx, loclistx, rnglistx, GNU indexes
    case 0x0a: return r.skip(r.u8()); // block1
    case 0x03: return r.skip(r.u16()); // block2
    case 0x04: return r.skip(r.u32()); // block4
    case 0x09: case 0x18: return r.skip(r.uleb()); // block, exprloc
    case 0x16: { // indirect
        const actual = r.uleb();
        if (actual === 0x16 || actual === 0x21) throw new Error('an indirect form of ' + actual);
        return skipForm(r, actual, unit);
    }
    default: throw new Error('an attribute form not known: ' + form);
    }
}

// Reads one attribute's value as [class, value, size, exact]: the classes
// of line_table.js's readForm, and 'block' (the bytes of a block or an
// expression); a constant of a data form is read unsigned, with its
// `size` in bytes (its sign only its use knows), and one of 8 bytes or
// of LEB128's forms with its `exact` value as a BigInt too.
function readValue(r, form, implicit, unit) {
    switch (form) {
    case 0x0b: return ['const', r.u8(), 1];
    case 0x05: return ['const', r.u16(), 2];
    case 0x06: return ['const', r.u32(), 4];
    case 0x07: { // data8: its bits kept exact besides (a double's constant)
        const low = r.u32();
        const high = r.u32();
        return ['const', low + high * 2 ** 32, 8, (BigInt(high) << 32n) | BigInt(low)];
    }
    case 0x0f: return exactLeb(r, false); // udata
    case 0x0d: return exactLeb(r, true); // sdata
    case 0x0a: return block(r, r.u8());
    case 0x03: return block(r, r.u16());
    case 0x04: return block(r, r.u32());
    case 0x09: case 0x18: return block(r, r.uleb());
    default: return readForm(r, form, implicit, unit);
    }
}

// A LEB128 constant; one too long for a number exact also as a BigInt.
function exactLeb(r, signed) {
    const start = r.at;
    const value = signed ? r.sleb() : r.uleb();
    if (r.at - start <= 7) return ['const', value];
    let exact = 0n;
    let shift = 0n;
    for (let at = start; at < r.at; at++) {
        exact |= BigInt(r.bytes[at] & 0x7f) << shift;
        shift += 7n;
    }
    if (signed && r.bytes[r.at - 1] & 0x40) exact -= 1n << shift;
    return ['const', Number(exact), undefined, exact];
}

function block(r, size) {
    const start = r.at;
    r.skip(size);
    return ['block', r.bytes.subarray(start, start + size)];
}

// The file names of the line program at `offset` of .debug_line (DWARF 2
// to 5), by the index a DIE's decl_file gives.
function lineFiles(debug, offset) {
    const r = new Reader(debug.line, offset);
    const length = r.u32();
    if (length === 0xffffffff) return [];
    const version = r.u16();
    if (version < 2 || version > 5) return [];
    if (version >= 5) r.skip(2);
    r.u32(); // header length
    r.skip(version >= 4 ? 5 : 4); // minimum length, operations, default is_stmt, line base, line range
    const opcodeBase = r.u8();
    r.skip(Math.max(0, opcodeBase - 1));
    if (version >= 5) {
        const strings = {line: debug.line_str, str: debug.str};
        const directories = entries(r, strings).map((d) => d.path);
        return entries(r, strings).map((f) => joinPath(directories[f.directory ?? 0], f.path));
    }
    const directories = [''];
    for (let d = r.string(); d !== ''; d = r.string()) directories.push(d);
    const files = [null];
    for (let f = r.string(); f !== ''; f = r.string()) {
        const directory = r.uleb();
        r.uleb();
        r.uleb();
        files.push(joinPath(directories[directory], f));
    }
    return files;
}

// A custom section's contents (after its name), or null.
function customSection(bytes, all, name) {
    const s = all.find((x) => x.id === 0 && x.name === name);
    if (!s) return null;
    const nameLength = leb(bytes, s.start);
    return bytes.subarray(nameLength.next + nameLength.value, s.end);
}

const NO_ATTRIBUTES = new Map();

class DebugInfo {
    constructor(bytes) {
        this.units = [];
        // The DIEs, by their index in the order of the section: their
        // offsets (ascending), tags, units, parents, first children and
        // next siblings (-1 where none).
        this.offsets = [];
        this.tags = [];
        this.unitOf = [];
        this.parents = [];
        this.firstChild = [];
        this.nextSibling = [];
        this.attributeCache = new Map();
        this.cache = new Map(); // what other modules keep of this program, by kind (see kept())
        this.functions = [];
        this.codeStart = 0;
        this.bodies = null;
        this.table = null;
        this.globals = null;
        this.bytes = bytes instanceof Uint8Array ? bytes : new Uint8Array(0);
        let debug = null;
        try {
            this.sections = sections(this.bytes);
            const code = this.sections.find((s) => s.id === 10);
            if (code) this.codeStart = code.start;
            debug = Object.fromEntries(INFO_SECTIONS.map((n) => [n, customSection(this.bytes, this.sections, '.debug_' + n)]));
            debug.line = customSection(this.bytes, this.sections, '.debug_line');
        } catch {
            this.sections = [];
        }
        this.debug = debug;
        if (debug && debug.info && debug.abbrev) this.readUnits();
        this.readFunctions();
    }

    readUnits() {
        const info = this.debug.info;
        const r = new Reader(info);
        const abbreviationTables = new Map();
        while (r.at + 11 <= r.end) {
            const start = r.at;
            const length = r.u32();
            if (length === 0xffffffff || start + 4 + length > r.end || length < 7) break;
            const end = start + 4 + length;
            const count = this.offsets.length;
            try {
                this.readUnit(r, start, end, abbreviationTables);
            } catch {
                // The unit's DIEs are left out; the units after it stand.
                this.dropFrom(count);
                if (this.units.length && this.units[this.units.length - 1].start === start) this.units.pop();
            }
            r.at = end;
        }
    }

    dropFrom(count) {
        // A unit's DIEs link only to each other: the ones before stand as they are.
        for (const list of [this.offsets, this.tags, this.unitOf, this.parents, this.firstChild, this.nextSibling]) {
            list.length = count;
        }
        for (const index of [...this.attributeCache.keys()]) if (index >= count) this.attributeCache.delete(index);
    }

    readUnit(r, start, end, abbreviationTables) {
        const version = r.u16();
        if (version < 2 || version > 5) return;
        let abbrevOffset;
        let addressSize;
        if (version >= 5) {
            const type = r.u8();
            addressSize = r.u8();
            abbrevOffset = r.u32();
            if (type !== 1 && type !== 3) return; // only full and partial units
        } else {
            abbrevOffset = r.u32();
            addressSize = r.u8();
        }
        if (addressSize !== 4 && addressSize !== 8) return;
        const unit = {start, end, version, addressSize, index: this.units.length, values: null, files: null,
                      name: null, firstDie: -1, codes: null};
        // An abbreviation's size where all its forms have one (for the unit's address size and version).
        const key = abbrevOffset + ' ' + addressSize + ' ' + version;
        if (!abbreviationTables.has(key)) {
            const table = readAbbreviations(this.debug.abbrev, abbrevOffset);
            const codes = [];
            for (const [code, a] of table) {
                let fixed = 0;
                for (const [, form] of a.attributes) {
                    const size = fixedSize(form, unit);
                    if (size < 0 || fixed < 0) fixed = -1;
                    else fixed += size;
                }
                if (code < 1e6) codes[code] = {...a, fixed};
            }
            abbreviationTables.set(key, codes);
        }
        const codes = abbreviationTables.get(key);
        unit.codes = codes;
        this.units.push(unit);
        const u = new Reader(r.bytes, r.at, end);
        const {offsets, tags, unitOf, parents, firstChild, nextSibling} = this;
        const open = []; // the DIEs whose children are being read
        let last = -1; // the last DIE read at the current depth, or -1
        while (u.at < u.end) {
            const offset = u.at;
            const code = u.uleb();
            if (code === 0) {
                if (!open.length) continue; // padding
                last = open.pop();
                continue;
            }
            const a = codes[code];
            if (!a) throw new Error('an abbreviation not known: ' + code);
            const index = offsets.length;
            const parent = open.length ? open[open.length - 1] : -1;
            offsets.push(offset);
            tags.push(a.tag);
            unitOf.push(unit.index);
            parents.push(parent);
            firstChild.push(-1);
            nextSibling.push(-1);
            if (last >= 0) nextSibling[last] = index;
            else if (parent >= 0) firstChild[parent] = index;
            if (unit.firstDie < 0) unit.firstDie = index;
            if (a.fixed >= 0) u.skip(a.fixed);
            else for (const [, form] of a.attributes) skipForm(u, form, unit);
            if (a.children) {
                open.push(index);
                last = -1;
            } else {
                last = index;
            }
        }
        if (unit.firstDie >= 0) {
            const attributes = this.attributes(unit.firstDie);
            unit.values = new UnitValues(unit, attributes, this.debug);
            unit.name = this.text(unit.firstDie, AT.name);
        }
    }

    // The index of the DIE at `offset` in .debug_info, or -1.
    indexOf(offset) {
        const offsets = this.offsets;
        let low = 0;
        let high = offsets.length - 1;
        while (low <= high) {
            const middle = (low + high) >> 1;
            if (offsets[middle] < offset) low = middle + 1;
            else if (offsets[middle] > offset) high = middle - 1;
            else return middle;
        }
        return -1;
    }

    unit(index) {
        return this.units[this.unitOf[index]];
    }

    // A DIE's attributes: attribute -> [class, value, size] (see readValue).
    attributes(index) {
        if (index < 0 || index >= this.offsets.length) return NO_ATTRIBUTES;
        let found = this.attributeCache.get(index);
        if (found) return found;
        found = new Map();
        try {
            const unit = this.unit(index);
            const r = new Reader(this.debug.info, this.offsets[index], unit.end);
            const a = unit.codes[r.uleb()];
            for (const [name, form, implicit] of a.attributes) {
                const value = readValue(r, form, implicit, unit);
                if (value && !found.has(name)) found.set(name, value);
            }
        } catch {
            // The attributes read so far stand.
        }
        this.attributeCache.set(index, found);
        return found;
    }

    has(index, name) {
        return this.attributes(index).has(name);
    }

    text(index, name) {
        const value = this.attributes(index).get(name);
        if (!value) return null;
        try {
            const text = this.unit(index).values?.text(value) ?? (value[0] === 'str' ? value[1] : null);
            return typeof text === 'string' ? text : null;
        } catch {
            return null;
        }
    }

    // A constant attribute as a number (data forms unsigned), or `otherwise`.
    number(index, name, otherwise = null) {
        const value = this.attributes(index).get(name);
        if (!value) return otherwise;
        if (value[0] === 'const' || value[0] === 'sec') {
            return Number.isFinite(value[1]) ? value[1] : otherwise;
        }
        return otherwise;
    }

    // A constant attribute as a signed number (data forms sign-extended).
    signed(index, name, otherwise = null) {
        const value = this.attributes(index).get(name);
        if (!value) return otherwise;
        if (value[0] === 'const' && value[2]) {
            const bits = value[2] * 8;
            const v = value[1];
            return v >= 2 ** (bits - 1) ? v - 2 ** bits : v;
        }
        return this.number(index, name, otherwise);
    }

    flag(index, name) {
        const value = this.attributes(index).get(name);
        return !!value && value[0] === 'const' && value[1] !== 0;
    }

    // A constant attribute's exact value as a BigInt (data forms unsigned), or null.
    exact(index, name) {
        const value = this.attributes(index).get(name);
        if (!value || value[0] !== 'const') return null;
        if (typeof value[3] === 'bigint') return value[3];
        return Number.isSafeInteger(value[1]) ? BigInt(value[1]) : null;
    }

    block(index, name) {
        const value = this.attributes(index).get(name);
        return value && value[0] === 'block' ? value[1] : null;
    }

    // The DIE an attribute refers to, or -1.
    ref(index, name) {
        const value = this.attributes(index).get(name);
        if (!value || value[0] !== 'ref') return -1;
        return this.indexOf(value[1]);
    }

    address(index, name) {
        const value = this.attributes(index).get(name);
        try {
            return this.unit(index).values?.address(value) ?? null;
        } catch {
            return null;
        }
    }

    // A DIE's address ranges: [[from, to]].
    ranges(index) {
        try {
            return this.unit(index).values?.ranges(this.attributes(index)) ?? [];
        } catch {
            return [];
        }
    }

    // A DIE's children, in order.
    children(index) {
        const found = [];
        if (index < 0) return found;
        for (let c = this.firstChild[index]; c >= 0 && found.length < 1e6; c = this.nextSibling[c]) found.push(c);
        return found;
    }

    // The file a DIE's decl_file names, or null.
    declFile(index) {
        const number = this.number(index, AT.decl_file);
        if (number === null) return null;
        const unit = this.unit(index);
        if (unit.files === null) {
            unit.files = [];
            const lines = this.attributes(unit.firstDie).get(AT.stmt_list);
            if (lines && this.debug.line) {
                try {
                    unit.files = lineFiles(this.debug, lines[1]);
                } catch {
                    // No files known.
                }
            }
        }
        return unit.files[number] ?? null;
    }

    // Where a DIE's own name and attributes lie: itself, or the
    // declaration it completes or the function it is an instance of.
    origin(index) {
        for (let hops = 0; hops < 8 && index >= 0; hops++) {
            const next = this.ref(index, AT.completes);
            const other = next >= 0 ? next : this.ref(index, AT.abstract_origin);
            if (other < 0 || other === index) return index;
            index = other;
        }
        return index;
    }

    // A DIE's name, through the declaration it completes.
    nameOf(index) {
        for (let hops = 0; hops < 8 && index >= 0; hops++) {
            const name = this.text(index, AT.name);
            if (name !== null) return name;
            const next = this.ref(index, AT.completes);
            index = next >= 0 ? next : this.ref(index, AT.abstract_origin);
        }
        return null;
    }

    // What a module keeps of this program under `kind` (types, layouts ...): a Map.
    kept(kind) {
        let found = this.cache.get(kind);
        if (!found) {
            found = new Map();
            this.cache.set(kind, found);
        }
        return found;
    }

    // A DIE's name with the namespaces and classes it lies in, as gdb
    // names it: `add`, `Cone::draw`, `geo::origin`, `(anonymous
    // namespace)::helper`.
    qualifiedName(index) {
        const names = this.kept('qualified names');
        if (names.has(index)) return names.get(index);
        const declaration = this.origin(index);
        const name = this.nameOf(index);
        let result = name;
        if (name !== null) {
            const prefix = this.scopePrefix(this.parents[declaration], 0);
            result = prefix ? prefix + '::' + name : name;
        }
        names.set(index, result);
        return result;
    }

    // The names of the namespaces and classes a DIE lies in (`std::__2`), or ''.
    scopePrefix(index, depth) {
        if (index < 0 || depth > 32) return '';
        const tag = this.tags[index];
        if (tag === TAG.namespace) {
            const own = this.text(index, AT.name) ?? '(anonymous namespace)';
            const outer = this.scopePrefix(this.parents[index], depth + 1);
            return outer ? outer + '::' + own : own;
        }
        if (tag === TAG.enumeration && !this.flag(index, AT.enum_class)) {
            // An unscoped enumeration's enumerators belong to the scope around it.
            return this.scopePrefix(this.parents[index], depth + 1);
        }
        if (tag === TAG.structure || tag === TAG.class || tag === TAG.union || tag === TAG.enumeration) {
            const own = this.text(index, AT.name);
            if (own === null) return '';
            const outer = this.scopePrefix(this.parents[index], depth + 1);
            return outer ? outer + '::' + own : own;
        }
        return '';
    }

    readFunctions() {
        const spans = [];
        for (let i = 0; i < this.tags.length; i++) {
            if (this.tags[i] !== TAG.subprogram) continue;
            const attributes = this.attributes(i);
            if (!attributes.has(AT.low_pc) && !attributes.has(AT.ranges)) continue;
            for (const [from, to] of this.ranges(i)) spans.push({from, to, index: i});
        }
        spans.sort((a, b) => a.from - b.from || b.to - a.to);
        this.functions = spans;
    }

    // The DIE of the function whose code holds `address`, or -1.
    subprogramAt(address) {
        const spans = this.functions;
        let low = 0;
        let high = spans.length - 1;
        let found = -1;
        while (low <= high) {
            const middle = (low + high) >> 1;
            if (spans[middle].from <= address) {
                found = middle;
                low = middle + 1;
            } else {
                high = middle - 1;
            }
        }
        // The last span starting at or before the address; spans do not
        // overlap in a linked program, but a malformed one may: look back a little.
        for (let i = found; i >= 0 && i > found - 8; i--) {
            if (address >= spans[i].from && address < spans[i].to) return spans[i].index;
        }
        return -1;
    }

    // The function whose code holds `address` (an offset in the code
    // section's contents, as DWARF counts): {name (as gdb's backtrace
    // writes it, without arguments), low, high (past its last byte),
    // frameBase ({kind: 'local'|'global', index}: the WebAssembly local or
    // global that holds its frame base), file, line (where it is
    // defined), locals (the WebAssembly locals, by index, that hold a
    // variable of its own: a struct passed by value)}, or null where no
    // function with debugging information is.
    functionAt(address) {
        try {
            const index = this.subprogramAt(address);
            if (index < 0) return null;
            const ranges = this.ranges(index);
            const range = ranges.find(([from, to]) => address >= from && address < to) ?? ranges[0];
            const declaration = this.origin(index);
            return {
                name: this.qualifiedName(index),
                low: range[0],
                high: range[1],
                frameBase: this.frameBase(index),
                file: this.declFile(index) ?? this.declFile(declaration),
                line: this.number(index, AT.decl_line) ?? this.number(declaration, AT.decl_line),
                locals: this.wasmLocals(index),
            };
        } catch {
            return null;
        }
    }

    // The WebAssembly locals a function's variables' locations read (DW_OP_WASM_location 0x0 N).
    wasmLocals(index) {
        const found = new Set();
        const visit = (scope, depth) => {
            for (const c of this.children(scope)) {
                const tag = this.tags[c];
                if (tag === TAG.lexical_block && depth < 64) visit(c, depth + 1);
                if (tag !== TAG.variable && tag !== TAG.formal_parameter) continue;
                const expression = this.block(c, AT.location);
                if (!expression || expression.length < 3 || expression[0] !== 0xed || expression[1] !== 0) continue;
                try {
                    found.add(new Reader(expression, 2).uleb());
                } catch {
                    // Not one.
                }
            }
        };
        visit(index, 0);
        return [...found].sort((a, b) => a - b);
    }

    // Where a function's frame base lives: {kind: 'local'|'global', index}, or null.
    frameBase(index) {
        const expression = this.block(index, AT.frame_base);
        if (!expression || expression[0] !== 0xed) return null; // DW_OP_WASM_location
        try {
            const r = new Reader(expression, 1);
            const kind = r.u8();
            if (kind === 0) return {kind: 'local', index: r.uleb()};
            if (kind === 1) return {kind: 'global', index: r.uleb()};
            if (kind === 3) return {kind: 'global', index: r.u32()};
        } catch {
            // Not one.
        }
        return null;
    }

    // The program's global and static variables with an address (every
    // unit's): [{name, address, size, index}] sorted by address; a
    // class's virtual table is one too (`vtable for Circle`).
    globalVariables(sizeOf) {
        if (this.globals) return this.globals;
        const found = [];
        for (let i = 0; i < this.tags.length; i++) {
            if (this.tags[i] !== TAG.variable) continue;
            const expression = this.block(i, AT.location);
            if (!expression || expression[0] !== 0x03 || expression.length !== 1 + this.unit(i).addressSize) continue;
            const addressSize = this.unit(i).addressSize;
            const address = new Reader(expression, 1).sized(addressSize);
            if (address === 2 ** (8 * addressSize) - 1) continue; // left out by the linker
            const declaration = this.origin(i);
            const type = this.ref(i, AT.type) >= 0 ? this.ref(i, AT.type) : this.ref(declaration, AT.type);
            if (this.nameOf(i) === '_vtable$' && this.flag(declaration, AT.artificial)) {
                // A class's virtual table (clang names it so): sized below, to the next variable.
                const owner = this.qualifiedName(this.parents[declaration]);
                if (owner) found.push({name: 'vtable for ' + owner, address, size: null, index: i});
                continue;
            }
            const name = this.staticName(i);
            if (name === null) continue;
            found.push({name, address, size: sizeOf(type), index: i});
        }
        found.sort((a, b) => a.address - b.address);
        for (let i = 0; i < found.length; i++) {
            if (found[i].size !== null) continue;
            const next = i + 1 < found.length ? found[i + 1].address : found[i].address + 4096;
            found[i].size = Math.min(next - found[i].address, 4096);
        }
        this.globals = found;
        return found;
    }

    // A static variable's name as its symbol says it: `g`, `Base::count`,
    // `main::counter` (a function's static).
    staticName(index) {
        const name = this.qualifiedName(index);
        if (name === null) return null;
        let scope = this.parents[this.origin(index)];
        while (scope >= 0 && this.tags[scope] === TAG.lexical_block) scope = this.parents[scope];
        if (scope >= 0 && this.tags[scope] === TAG.subprogram) {
            const outer = this.qualifiedName(scope);
            return outer ? outer + '::' + name : name;
        }
        return name;
    }

    // The DIE of the function a function pointer (an index in the
    // module's table) stands for, or -1.
    functionAtTableIndex(value) {
        if (this.table === null) this.readTable();
        const functionIndex = this.table.get(value);
        if (functionIndex === undefined) return -1;
        const body = this.bodies[functionIndex - this.importedFunctions];
        return body === undefined ? -1 : this.subprogramAt(body);
    }

    // The module's table (index -> function index) and where each
    // function's body starts in the code section's contents.
    readTable() {
        this.table = new Map();
        this.bodies = [];
        this.importedFunctions = 0;
        try {
            const bytes = this.bytes;
            for (const s of this.sections) {
                if (s.id === 2) { // imports
                    const r = new Reader(bytes, s.start, s.end);
                    for (let n = r.uleb(); n > 0; n--) {
                        r.skip(r.uleb());
                        r.skip(r.uleb());
                        const kind = r.u8();
                        if (kind === 0) {
                            r.uleb();
                            this.importedFunctions++;
                        } else if (kind === 1) {
                            r.u8();
                            if (r.u8() & 1) r.uleb(), r.uleb();
                            else r.uleb();
                        } else if (kind === 2) {
                            const flags = r.u8();
                            r.uleb();
                            if (flags & 1) r.uleb();
                        } else if (kind === 3) {
                            r.u8();
                            r.u8();
                        } else {
                            r.u8();
                            r.uleb();
                        }
                    }
                } else if (s.id === 10) { // code
                    const r = new Reader(bytes, s.start, s.end);
                    for (let n = r.uleb(); n > 0 && this.bodies.length < 1e7; n--) {
                        const size = r.uleb();
                        this.bodies.push(r.at - s.start);
                        r.skip(size);
                    }
                } else if (s.id === 9) { // elements
                    const r = new Reader(bytes, s.start, s.end);
                    for (let n = r.uleb(); n > 0; n--) {
                        const flags = r.uleb();
                        if (flags !== 0 && flags !== 2) break; // only the plain forms
                        if (flags === 2) r.uleb();
                        if (r.u8() !== 0x41) break; // i32.const
                        let at = r.sleb();
                        if (r.u8() !== 0x0b) break;
                        if (flags === 2 && r.u8() !== 0) break; // funcref
                        for (let count = r.uleb(); count > 0 && this.table.size < 1e7; count--) this.table.set(at++, r.uleb());
                    }
                }
            }
        } catch {
            // What was read stands.
        }
    }
}

// An info for a module without debugging information, or one that could
// not be read at all: it knows nothing.
function emptyInfo() {
    return Object.assign(Object.create(DebugInfo.prototype), {
        units: [], offsets: [], tags: [], unitOf: [], parents: [], firstChild: [], nextSibling: [],
        attributeCache: new Map(), cache: new Map(), functions: [], codeStart: 0, bodies: [], table: new Map(),
        globals: [], bytes: new Uint8Array(0), sections: [], debug: null, importedFunctions: 0,
    });
}

// The debugging information of a linked program's bytes (see DebugInfo).
// Never throws: a module without it gives an info that knows nothing.
export function readDebugInfo(bytes) {
    try {
        return new DebugInfo(bytes);
    } catch {
        return emptyInfo();
    }
}
