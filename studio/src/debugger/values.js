// A stopped program's variables as the debugger shows them: for a frame,
// its parameters and locals (gdb's `info args` and `info locals`, in gdb's
// order), the globals of the student's files, and the parts of a value
// one level down. Each is a Node {name, value, type, handle}: `value` is
// gdb 13's one-line text for it (with libstdc++'s printers' forms for the
// C++ library's strings and vectors), except that a null pointer is
// written `nullptr`; `type` is gdb's name for its type, the library's
// written as a student knows them (`std::vector<Scoop>`); `handle` is null
// or a plain object that childrenOf takes to list the value's parts.
//
// The memory is the program's and is not trusted: a read outside it is
// written as gdb writes it (`<error: Cannot access memory at address
// 0x...>`), and what one value prints is bounded (gdb's 200 elements an
// array, its depth of 20, and a budget of elements over all of a value).
import {AT, TAG} from './debug_info.js';
import {Reader} from '../runtime/line_table.js';
import {PRINT_MAX, REPEAT_THRESHOLD, bigIntOf, charLiteral, formatFloat, printString} from './gdb_text.js';
import {printerFor, stringPlace, vectorPlace} from './libcxx.js';
import {MemoryError, evaluate} from './location.js';
import {complete, layoutOf, sizeOf, strip, typeAt, typeName} from './types.js';
import {studentTypeName, withoutInlineNamespace} from './type_names.js';

const MAX_DEPTH = 20; // gdb's max-depth
const BUDGET = 20000; // elements one value prints at most, over all its parts
const CHILDREN_PAGE = PRINT_MAX; // the elements childrenOf lists at once
const MAX_NESTING = 100; // values inside values, whatever their depth

const hex = (n) => '0x' + n.toString(16);
const errorText = (address) => '<error: Cannot access memory at address ' + hex(Math.max(0, address)) + '>';

// The program's memory, read with bounds.
class Memory {
    constructor(bytes) {
        this.bytes = bytes instanceof Uint8Array ? bytes : new Uint8Array(0);
    }

    read(address, size) {
        if (!Number.isSafeInteger(address) || !Number.isSafeInteger(size) || address < 0 || size < 0 ||
            address + size > this.bytes.length) {
            throw new MemoryError(address);
        }
        return this.bytes.subarray(address, address + size);
    }

    // How many bytes from `address` are there to read.
    readable(address) {
        if (!Number.isSafeInteger(address) || address < 0) return 0;
        return Math.max(0, this.bytes.length - address);
    }

    unsigned(address, size) {
        const bytes = this.read(address, size);
        let value = 0;
        for (let i = size - 1; i >= 0; i--) value = value * 256 + bytes[i];
        return value;
    }
}

// Little-endian bytes of an integer value.
function bytesOf(value, size) {
    const bytes = new Uint8Array(size);
    let v = BigInt.asUintN(8 * size, BigInt(value));
    for (let i = 0; i < size; i++) {
        bytes[i] = Number(v & 0xffn);
        v >>= 8n;
    }
    return bytes;
}

// Writes values of one stopped program. A value: {type (a type index),
// address (in memory) or bytes (its contents), bitOffset and bitSize (a
// bitfield's, from `address`), dim (for an array's rows: the dimension
// they start at)}.
class Printer {
    constructor(info, memory) {
        this.info = info;
        this.memory = new Memory(memory);
        this.budget = BUDGET;
        this.statics = new Set();
        this.nesting = 0;
    }

    word(address) {
        return this.memory.unsigned(address, 4);
    }

    contents(value, size) {
        if (value.bytes) {
            if (value.bytes.length >= size) return value.bytes.subarray(0, size);
            const padded = new Uint8Array(size);
            padded.set(value.bytes);
            return padded;
        }
        return this.memory.read(value.address, size);
    }

    // A part of a value: `offset` bytes in, of type `type`.
    part(value, offset, type) {
        if (value.bytes) return {type, address: null, bytes: value.bytes.subarray(Math.min(offset, value.bytes.length))};
        return {type, address: value.address + offset};
    }

    // The text of a value at the top (a variable's): its budget anew.
    top(value) {
        this.budget = BUDGET;
        this.statics = new Set();
        return this.text(value, 0, true);
    }

    // gdb's common_val_print: `recurse` the depth, `derefRef` whether a
    // reference's target is written after its address.
    text(value, recurse, derefRef) {
        // Types that refer to themselves without a level of depth between
        // (malformed information) end here rather than in the stack's end.
        if (this.nesting >= MAX_NESTING) return '...';
        this.nesting++;
        try {
            return this.inner(value, recurse, derefRef);
        } catch (e) {
            if (e instanceof MemoryError) return errorText(e.address);
            return '<error reading variable>';
        } finally {
            this.nesting--;
        }
    }

    inner(value, recurse, derefRef) {
        const info = this.info;
        if (this.budget <= 0) return '...';
        this.budget--;
        if (value.dim) return this.array(value, typeAt(info, value.type), recurse);
        const printer = printerFor(info, value.type);
        if (printer) return this.pretty(printer, this.throughReferences(value), recurse);
        const type = strip(info, value.type);
        switch (type.kind) {
        case 'int': case 'bool': case 'float': case 'enum':
            return this.scalar(value, type);
        case 'pointer':
            return this.pointer(value, type);
        case 'reference': {
            const target = Number(bigIntOf(this.contents(value, type.size || 4), false));
            if (!derefRef || value.address === null) return '@' + hex(target);
            return '@' + hex(target) + ': ' + this.text({type: type.target, address: target}, recurse, derefRef);
        }
        case 'struct': {
            const full = complete(info, type);
            if (full.declaration) return '<incomplete type>';
            if (recurse >= MAX_DEPTH) return '{...}';
            this.contents(value, full.size);
            return this.fields({...value, type: full.index}, full, recurse);
        }
        case 'array':
            return this.array(value, type, recurse);
        case 'nullptr': {
            const raw = bigIntOf(this.contents(value, type.size || 4), false);
            return raw === 0n ? 'nullptr' : hex(raw);
        }
        case 'memberPointer':
            return this.memberPointer(value, type);
        case 'function':
            return '{' + typeName(info, type.index) + '} ' + hex(value.address ?? 0);
        default:
            return '<unknown type>';
        }
    }

    // A value past its references (their targets read).
    throughReferences(value) {
        let type = strip(this.info, value.type);
        for (let hops = 0; hops < 8 && type.kind === 'reference'; hops++) {
            value = {type: type.target, address: this.word(value.address ?? -1)};
            type = strip(this.info, value.type);
        }
        return value;
    }

    // An integer's bytes (a bitfield's read from its bits), and its BigInt.
    integer(value, size, signed) {
        if (value.bitSize === undefined || value.bitSize === null) {
            const bytes = this.contents(value, size);
            return {bytes, number: bigIntOf(bytes, signed)};
        }
        const first = Math.floor(value.bitOffset / 8);
        const shift = value.bitOffset % 8;
        const span = Math.ceil((shift + value.bitSize) / 8);
        const raw = bigIntOf(this.contents(this.part(value, first, value.type), span), false);
        let number = (raw >> BigInt(shift)) & ((1n << BigInt(value.bitSize)) - 1n);
        if (signed && value.bitSize > 0 && (number >> BigInt(value.bitSize - 1)) & 1n) number -= 1n << BigInt(value.bitSize);
        return {bytes: bytesOf(number, size), number};
    }

    scalar(value, type) {
        if (type.kind === 'float') return formatFloat(this.contents(value, type.size));
        if (type.kind === 'enum') return this.enumeration(value, complete(this.info, type));
        const {bytes, number} = this.integer(value, type.size, type.kind === 'int' && type.signed);
        if (type.kind === 'bool') return number === 0n ? 'false' : number === 1n ? 'true' : number.toString();
        if (type.char !== null) return number.toString() + ' ' + charLiteral(bytes, type.size, type.char);
        return number.toString();
    }

    // gdb's enum: an enumerator's name; for a set of flags, the flags
    // and what bits are left (`(A | B | unknown: 0x8)`); else the number.
    enumeration(value, type) {
        const underlying = strip(this.info, type.target);
        const unsigned = type.unsigned || (underlying.kind === 'int' && !underlying.signed);
        let {number} = this.integer(value, type.size || 4, !unsigned);
        const named = type.enumerators.find((e) => e.value === number);
        if (named) return this.enumeratorName(type, named);
        if (!type.flag) return number.toString();
        const names = [];
        for (const e of type.enumerators) {
            const bit = e.value;
            if ((number & bit) !== 0n) {
                names.push(this.enumeratorName(type, e));
                number &= ~bit;
            }
        }
        if (number !== 0n) names.push('unknown: ' + hex(BigInt.asUintN(64, number)));
        return names.length ? '(' + names.join(' | ') + ')' : '0';
    }

    enumeratorName(type, enumerator) {
        const info = this.info;
        const scope = info.flag(type.index, AT.enum_class)
            ? info.qualifiedName(type.index)
            : info.scopePrefix(info.parents[info.origin(type.index)], 0);
        return withoutInlineNamespace(scope ? scope + '::' + enumerator.name : enumerator.name);
    }

    pointer(value, type) {
        const raw = Number(bigIntOf(this.contents(value, type.size || 4), false));
        if (raw === 0) return 'nullptr';
        const target = strip(this.info, type.target);
        if (target.kind === 'function') return hex(raw) + this.functionSymbol(raw);
        let text = hex(raw) + this.dataSymbol(raw);
        if (target.kind === 'int' && target.char !== null) text += ' ' + this.cString(raw, target);
        return text;
    }

    // A pointer to a data member: `&Point::y` (the member at its offset),
    // `NULL` (-1), else the offset.
    memberPointer(value, type) {
        const info = this.info;
        const raw = bigIntOf(this.contents(value, type.size || 4), true);
        if (raw === -1n) return 'NULL';
        if (strip(info, type.target).kind === 'function') return hex(BigInt.asUintN(32, raw));
        const find = (owner, offset, depth) => {
            const full = complete(info, strip(info, owner));
            if (full.kind !== 'struct' || depth > 16) return null;
            const layout = layoutOf(info, full);
            const field = layout.fields.find((f) => !f.isStatic && f.bitSize === null && f.offset === offset && f.name);
            if (field) return {owner: full, field};
            for (const base of layout.bases) {
                if (base.offset === null) continue;
                const found = find(base.type, offset - base.offset, depth + 1);
                if (found) return found;
            }
            return null;
        };
        const found = find(type.container, Number(raw), 0);
        if (!found) return raw.toString();
        return '&' + withoutInlineNamespace(typeName(info, found.owner.index)) + '::' + found.field.name;
    }

    // ` <name+offset>` for an address inside a global variable, or ''.
    dataSymbol(address) {
        const globals = this.info.globalVariables((t) => sizeOf(this.info, t));
        let low = 0;
        let high = globals.length - 1;
        let found = -1;
        while (low <= high) {
            const middle = (low + high) >> 1;
            if (globals[middle].address <= address) {
                found = middle;
                low = middle + 1;
            } else {
                high = middle - 1;
            }
        }
        if (found < 0) return '';
        const g = globals[found];
        if (address >= g.address + Math.max(g.size, 1)) return '';
        const offset = address - g.address;
        return ' <' + withoutInlineNamespace(g.name) + (offset ? '+' + offset : '') + '>';
    }

    // ` <add(int, int)>` for a function pointer (an index in the module's table), or ''.
    functionSymbol(tableIndex) {
        const info = this.info;
        const index = info.functionAtTableIndex(tableIndex);
        if (index < 0) return '';
        const name = info.qualifiedName(index);
        if (!name) return '';
        const parameters = [];
        let constant = false;
        for (const c of info.children(index)) {
            if (info.tags[c] !== TAG.formal_parameter) continue;
            const type = info.ref(c, AT.type) >= 0 ? info.ref(c, AT.type) : info.ref(info.origin(c), AT.type);
            if (info.flag(c, AT.artificial) || info.flag(info.origin(c), AT.artificial)) {
                const self = typeAt(info, type);
                constant = self.kind === 'pointer' && typeAt(info, self.target).kind === 'const';
                continue;
            }
            parameters.push(typeName(info, type));
        }
        return ' <' + withoutInlineNamespace(name) + '(' + parameters.join(', ') + ')' + (constant ? ' const' : '') + '>';
    }

    // A C string at `address` (gdb's val_print_string): up to PRINT_MAX
    // characters to a NUL, `...` where it goes on, and the error where
    // memory ends.
    cString(address, charType) {
        const width = charType.size;
        const readable = Math.floor(this.memory.readable(address) / width);
        const limit = Math.min(PRINT_MAX, readable);
        const bytes = this.memory.bytes;
        let count = 0;
        let foundNul = false;
        while (count < limit) {
            let zero = true;
            for (let k = 0; k < width; k++) if (bytes[address + count * width + k] !== 0) zero = false;
            count++;
            if (zero) {
                foundNul = true;
                break;
            }
        }
        const failed = count < PRINT_MAX && !foundNul && count >= readable;
        let force = false;
        if (!foundNul && !failed && readable > count) {
            for (let k = 0; k < width; k++) if (bytes[address + count * width + k] !== 0) force = true;
        }
        let text = '';
        if (!failed || count > 0) {
            text = printString(bytes.subarray(address, address + count * width), width, charType.char, force);
        }
        if (failed) text += errorText(address + count * width);
        return text;
    }

    // A struct's bases and fields, as gdb's cp_print_value_fields.
    fields(value, type, recurse) {
        const info = this.info;
        const layout = layoutOf(info, type);
        let text = '{';
        for (const base of layout.bases) {
            const name = withoutInlineNamespace(typeName(info, base.type));
            text += '<' + name + '> = ';
            try {
                const at = this.baseAddress(value, base);
                const baseValue = at === null ? this.part(value, base.offset ?? 0, base.type) : {type: base.type, address: at};
                const printer = printerFor(info, base.type);
                const baseType = complete(info, strip(info, base.type));
                if (recurse + 1 >= MAX_DEPTH) text += '{...}';
                else if (printer) text += this.pretty(printer, baseValue, recurse + 1);
                else if (baseType.kind !== 'struct') text += '<unknown type>';
                else text += this.fields({...baseValue, type: baseType.index}, baseType, recurse + 1);
            } catch (e) {
                if (!(e instanceof MemoryError)) throw e;
                text += errorText(e.address);
            }
            text += ', ';
        }
        const parts = [];
        for (const field of layout.fields) {
            if (this.budget <= 0) {
                parts.push('...');
                break;
            }
            parts.push(this.field(value, type, field, recurse));
        }
        return text + (parts.length ? parts.join(', ') : '<No data fields>') + '}';
    }

    baseAddress(value, base) {
        if (base.offset !== null || value.address === null) return null;
        const found = evaluate(base.location, {start: [value.address], readWord: (a) => this.word(a)});
        if (!found || found.address === undefined) throw new MemoryError(value.address);
        return found.address;
    }

    field(value, type, field, recurse) {
        const info = this.info;
        if (field.isStatic) return 'static ' + field.name + ' = ' + this.staticField(type, field, recurse + 1);
        if (field.name.startsWith('_vptr$') || field.name.startsWith('_vptr.')) {
            // The virtual table pointer, named as g++ names it.
            const name = '_vptr.' + field.name.slice(6);
            try {
                const raw = Number(bigIntOf(this.contents(this.part(value, field.offset, field.type), 4), false));
                return name + ' = ' + (raw === 0 ? 'nullptr' : hex(raw) + this.dataSymbol(raw));
            } catch (e) {
                if (e instanceof MemoryError) return name + ' = ' + errorText(e.address);
                throw e;
            }
        }
        const part = field.bitSize !== null
            ? {type: field.type, address: value.address, bytes: value.bytes, bitOffset: field.bitOffset, bitSize: field.bitSize}
            : this.part(value, field.offset, field.type);
        if (!field.name) return this.text(part, recurse, false); // an anonymous union or struct
        return field.name + ' = ' + this.text(part, recurse + 1, false);
    }

    // A static member's value: its definition found by name, or the
    // constant the class gives it.
    staticField(type, field, recurse) {
        const value = staticValue(this.info, type, field);
        if (!value) return '<optimized out>';
        const info = this.info;
        const real = complete(info, strip(info, field.type));
        if (real.kind === 'struct' && value.address !== null) {
            if (this.statics.has(value.address)) return '<same as static member of an already seen type>';
            this.statics.add(value.address);
            try {
                if (real.declaration) return '<incomplete type>';
                this.contents(value, real.size);
                return this.fields({...value, type: real.index}, real, recurse);
            } catch (e) {
                if (e instanceof MemoryError) return errorText(e.address);
                throw e;
            }
        }
        return this.text(value, recurse, false);
    }

    // An array, or the rows of one from dimension `value.dim`.
    array(value, type, recurse) {
        const info = this.info;
        const dim = value.dim ?? 0;
        const counts = type.counts.slice(dim);
        const count = counts[0];
        const rows = counts.length > 1;
        const elementSize = sizeOf(info, type.target) * counts.slice(1).reduce((n, c) => n * (c ?? 0), 1);
        if (!count || count < 0 || elementSize <= 0) {
            return value.address === null ? '0x0' : hex(value.address) + this.dataSymbol(value.address);
        }
        const element = strip(info, type.target);
        if (!rows && element.kind === 'int' && element.char !== null) {
            return printString(this.contents(value, count * elementSize), element.size, element.char);
        }
        if (recurse >= MAX_DEPTH) return '{...}';
        const bytes = this.contents(value, count * elementSize);
        const at = (i) => rows
            ? {type: type.index, dim: dim + 1, address: value.address === null ? null : value.address + i * elementSize,
               bytes: value.bytes ? value.bytes.subarray(i * elementSize) : null}
            : this.part(value, i * elementSize, type.target);
        const items = [];
        let printed = 0;
        let i = 0;
        for (; i < count && printed < PRINT_MAX; i++) {
            if (this.budget <= 0) break;
            let reps = 1;
            while (i + reps < count && sameBytes(bytes, i * elementSize, (i + reps) * elementSize, elementSize)) reps++;
            let text = this.text(at(i), recurse + 1, false);
            if (reps > REPEAT_THRESHOLD) {
                text += ' <repeats ' + reps + ' times>';
                i += reps - 1;
                printed += REPEAT_THRESHOLD;
            } else {
                printed++;
            }
            items.push(text);
        }
        return '{' + items.join(', ') + (i < count ? '...' : '') + '}';
    }

    // The library's string or vector, as libstdc++'s printers write theirs.
    pretty(printer, value, recurse) {
        const read = (address, size) => this.memory.unsigned(address, size);
        if (value.address === null) return '<optimized out>';
        if (printer.kind === 'iterator') {
            const at = this.word(value.address + printer.pointer);
            if (at === 0) return 'non-dereferenceable iterator for std::vector';
            return this.text({type: printer.element, address: at}, recurse, false);
        }
        if (printer.kind === 'string') {
            const place = stringPlace(printer, value.address, read);
            return this.countedString(place.address, place.length, printer.width, printer.prefix);
        }
        const place = vectorPlace(this.info, printer, value.address, read);
        const bits = printer.kind === 'bits';
        let text = (bits ? 'std::vector<bool>' : 'std::vector') + ' of length ' + place.length + ', capacity ' + place.capacity;
        if (place.length <= 0) return text;
        text += ' = ';
        if (recurse >= MAX_DEPTH) return text + '{...}';
        const items = [];
        const shown = Math.min(place.length, PRINT_MAX);
        for (let i = 0; i < shown && this.budget > 0; i++) {
            if (bits) {
                const word = this.memory.unsigned(place.begin + Math.floor(i / (printer.wordSize * 8)) * printer.wordSize,
                                                  printer.wordSize);
                items.push(Math.floor(word / 2 ** (i % (printer.wordSize * 8))) % 2 ? 'true' : 'false');
                this.budget--;
            } else {
                items.push(this.text({type: printer.element, address: place.begin + i * place.elementSize}, recurse + 1, false));
            }
        }
        return text + '{' + items.join(', ') + (place.length >= PRINT_MAX || items.length < shown ? '...' : '') + '}';
    }

    // A string of known length (gdb's val_print_string with a length).
    countedString(address, length, width, prefix) {
        const wanted = length >= 2 ** 31 ? PRINT_MAX : Math.min(length, PRINT_MAX);
        const readable = Math.floor(this.memory.readable(address) / width);
        const count = Math.min(wanted, readable);
        const failed = count < wanted;
        let text = '';
        if (!failed || count > 0) {
            text = printString(this.memory.bytes.subarray(address, address + count * width), width, prefix,
                               failed || length > count);
        }
        if (failed) text += errorText(address + count * width);
        return text;
    }
}

function sameBytes(bytes, a, b, size) {
    for (let k = 0; k < size; k++) if (bytes[a + k] !== bytes[b + k]) return false;
    return true;
}

// A static member's value {type, address} or {type, bytes}, or null.
function staticValue(info, type, field) {
    const owner = info.qualifiedName(type.index);
    if (owner) {
        const name = owner + '::' + field.name;
        const byName = info.kept('globals by name');
        if (!byName.size) {
            for (const g of info.globalVariables((t) => sizeOf(info, t))) if (!byName.has(g.name)) byName.set(g.name, g);
            if (!byName.size) byName.set(null, null); // read: there are none
        }
        const g = byName.get(name);
        if (g) return {type: field.type, address: g.address};
    }
    return constantValue(info, field.die, field.type);
}

// A DIE's DW_AT_const_value as a value of `type`, or null.
function constantValue(info, die, type) {
    const constant = info.attributes(die).get(AT.const_value);
    if (!constant) return null;
    const size = Math.max(1, sizeOf(info, type));
    if (constant[0] === 'block') return {type, address: null, bytes: constant[1]};
    if (constant[0] === 'str' || constant[0] === 'strp' || constant[0] === 'strx') {
        const text = info.text(die, AT.const_value) ?? '';
        return {type, address: null, bytes: new TextEncoder().encode(text + '\0')};
    }
    if (constant[0] === 'const') {
        if (typeof constant[3] === 'bigint') return {type, address: null, bytes: bytesOf(constant[3], size)};
        const number = constant[2] ? info.signed(die, AT.const_value, 0) : constant[1];
        return {type, address: null, bytes: bytesOf(Math.trunc(number), size)};
    }
    return null;
}

// Where a variable (a parameter, a local, a global) is for a frame:
// a value, null where it was optimized out; throws MemoryError where
// its location reads memory that is not there.
function locate(info, printer, die, frameBase, locals = null) {
    const type = info.ref(die, AT.type) >= 0 ? info.ref(die, AT.type) : info.ref(info.origin(die), AT.type);
    const expression = info.block(die, AT.location);
    if (expression) {
        const found = evaluate(expression, {frameBase, locals, readWord: (a) => printer.word(a),
                                            addressSize: info.unit(die).addressSize});
        if (!found) return {type, missing: true};
        if (found.value !== undefined) {
            return {type, address: null, bytes: bytesOf(Math.trunc(found.value), Math.max(1, sizeOf(info, type)))};
        }
        return {type, address: found.address};
    }
    return constantValue(info, die, type) ?? {type, missing: true};
}

// The handle childrenOf takes for a value's parts, or null where it has none.
function handleOf(printer, value, name) {
    const info = printer.info;
    if (!value || value.address === null || value.address === undefined || value.missing) return null;
    if (value.dim) return {type: info.offsets[value.type], address: value.address, dim: value.dim};
    let v = value;
    let type = strip(info, v.type);
    for (let hops = 0; hops < 8 && type.kind === 'reference'; hops++) {
        v = {type: type.target, address: printer.word(v.address)};
        type = strip(info, v.type);
    }
    const library = printerFor(info, v.type);
    if (library) {
        if (library.kind !== 'vector' && library.kind !== 'bits') return null;
        const place = vectorPlace(info, library, v.address, (a, s) => printer.memory.unsigned(a, s));
        return place.length > 0 ? {type: info.offsets[v.type], address: v.address} : null;
    }
    if (type.kind === 'struct') {
        const full = complete(info, type);
        if (full.declaration) return null;
        printer.memory.read(v.address, full.size); // no parts where there is no memory
        const layout = layoutOf(info, full);
        return layout.bases.length || layout.fields.length ? {type: info.offsets[full.index], address: v.address} : null;
    }
    if (type.kind === 'array') {
        if (!(type.counts[0] > 0)) return null;
        printer.memory.read(v.address, sizeOf(info, type.index));
        return {type: info.offsets[type.index], address: v.address};
    }
    if (type.kind === 'pointer') {
        const raw = printer.word(v.address);
        const target = strip(info, type.target);
        if (raw === 0 || ['void', 'function', 'unknown'].includes(target.kind)) return null;
        if (target.kind === 'struct' && complete(info, target).declaration) return null;
        return {type: info.offsets[type.target], address: raw, deref: name};
    }
    return null;
}

// A Node for a value named `name`.
function node(printer, name, value) {
    const info = printer.info;
    let text;
    let handle = null;
    if (!value || value.missing) {
        text = '<optimized out>';
    } else {
        text = printer.top(value);
        try {
            handle = handleOf(printer, value, name);
        } catch {
            handle = null;
        }
    }
    let type = '';
    try {
        if (value && value.type !== undefined) type = studentTypeName(typeName(info, value.type));
        if (value && value.dim) {
            const array = typeAt(info, value.type);
            type = studentTypeName(typeName(info, array.target)) + ' ' +
                array.counts.slice(value.dim).map((c) => '[' + (c ?? '') + ']').join('');
        }
    } catch {
        type = '';
    }
    return {name, value: text, type, handle};
}

// A variable's name as gdb shows it for g++'s build: clang's hidden
// variables of a range-for loop (`__range1`, `__begin1`, `__end1`) as
// g++ names its own (`__for_range` ...).
function variableName(info, die) {
    const name = info.nameOf(die) ?? '';
    const hidden = /^__(range|begin|end)\d+$/.exec(name);
    return hidden && info.flag(die, AT.artificial) ? '__for_' + hidden[1] : name;
}

function variableNode(printer, die, frameBase, name = variableName(printer.info, die), locals = null) {
    const info = printer.info;
    try {
        return node(printer, name, locate(info, printer, die, frameBase, locals));
    } catch (e) {
        const type = info.ref(die, AT.type);
        return {name, value: e instanceof MemoryError ? errorText(e.address) : '<error reading variable>',
                type: type >= 0 ? studentTypeName(typeName(info, type)) : '', handle: null};
    }
}

// gdb's hash of a name in a block's dictionary (cp_search_name_hash).
function nameHash(name) {
    let hash = 0;
    for (let i = 0; i < name.length; i++) {
        const c = name.charCodeAt(i);
        if (c === 0x20) continue;
        if (c === 0x28) break; // '('
        const lower = c >= 0x41 && c <= 0x5a ? c + 32 : c;
        hash = (Math.imul(hash, 67) + lower - 113) >>> 0;
    }
    return hash;
}

// The symbols of a block as gdb keeps them: a function's own block in the
// order declared, an inner block in its hash table's order (a bucket for
// about every five names, each bucket in the order declared).
function blockOrder(variables, symbolCount, isFunction, nameOf) {
    if (isFunction) return variables;
    const buckets = Math.floor(symbolCount / 5) + 1;
    return variables
        .map((die, position) => ({die, position, bucket: nameHash(nameOf(die)) % buckets}))
        .sort((a, b) => a.bucket - b.bucket || a.position - b.position)
        .map((x) => x.die);
}

const TYPE_TAGS = new Set([TAG.structure, TAG.class, TAG.union, TAG.enumeration, TAG.typedef]);

// A block's variables and how many names gdb keeps for it: its own, and
// those of blocks inside it that have no addresses of their own (gdb
// takes those as the block's).
function blockSymbols(info, block) {
    const variables = [];
    let count = 0;
    const visit = (scope, depth) => {
        for (const c of info.children(scope)) {
            const tag = info.tags[c];
            if (tag === TAG.variable && info.nameOf(c) !== null) {
                variables.push(c);
                count++;
            } else if (TYPE_TAGS.has(tag) && info.has(c, AT.name)) {
                count++;
            } else if (tag === TAG.lexical_block && depth < 32 && !info.has(c, AT.low_pc) && !info.has(c, AT.ranges)) {
                visit(c, depth + 1);
            }
        }
    };
    visit(block, 0);
    return {variables, count};
}

// A frame's parameters and locals: {args: [Node], locals: [Node]} in
// gdb's order (`info args`; `info locals`: the innermost block holding
// `address` first, out to the function's). `address`: where the frame
// is (an offset in the code section's contents, as DWARF counts);
// `frameBase`: the value of the function's frame base; `wasmLocals`
// (where known): the values of the frame's WebAssembly locals that hold
// variables (functionAt(address).locals names them: a struct passed by
// value is where its local says), by index; without them such a
// variable is written `<optimized out>`.
export function frameValues(info, memory, {address, frameBase, wasmLocals = null} = {}) {
    const result = {args: [], locals: []};
    try {
        const sub = info.subprogramAt(address);
        if (sub < 0) return result;
        const printer = new Printer(info, memory);
        const base = Number.isSafeInteger(frameBase) ? frameBase : null;
        for (const c of info.children(sub)) {
            if (info.tags[c] === TAG.formal_parameter && info.nameOf(c) !== null) {
                result.args.push(variableNode(printer, c, base, variableName(info, c), wasmLocals));
            }
        }
        const chain = [sub];
        for (let scope = sub; chain.length < 64;) {
            const inner = info.children(scope).find((c) => info.tags[c] === TAG.lexical_block &&
                info.ranges(c).some(([from, to]) => address >= from && address < to));
            if (inner === undefined) break;
            chain.push(inner);
            scope = inner;
        }
        for (const block of chain.reverse()) {
            const {variables, count} = blockSymbols(info, block);
            const ordered = blockOrder(variables, count, block === sub, (d) => variableName(info, d));
            for (const die of ordered) result.locals.push(variableNode(printer, die, base, variableName(info, die), wasmLocals));
        }
    } catch {
        // What was found stands.
    }
    return result;
}

const baseName = (path) => (typeof path === 'string' ? path.slice(path.lastIndexOf('/') + 1) : '');

// The name of a unit's variable DIE that is one of the student's globals
// (defined: at an address the linker kept, or a constant; declared in one
// of the `wanted` files or the unit's own), or null.
function globalName(info, unit, die, wanted) {
    try {
        const expression = info.block(die, AT.location);
        if (expression) {
            if (expression[0] !== 0x03) return null;
            const size = info.unit(die).addressSize;
            if (new Reader(expression, 1).sized(size) === 2 ** (8 * size) - 1) return null; // left out by the linker
        } else if (!info.has(die, AT.const_value) || info.flag(die, AT.declaration)) {
            return null;
        }
        const file = info.declFile(die) ?? info.declFile(info.origin(die));
        if (file !== null && !wanted.has(baseName(file)) && baseName(file) !== baseName(unit.name)) return null;
        if (info.flag(info.origin(die), AT.artificial)) return null;
        return info.qualifiedName(die);
    } catch {
        return null;
    }
}

// The global and static variables (static members and a file's statics
// too) defined in the units of the student's `files` (their names:
// ['main.cpp', 'cone.h']) and declared in one of those files (or in the
// unit's own file), as [Node] named as gdb names them (`g`, `Base::count`,
// `geo::origin`): the units in the order of `files`, each unit's in the
// order declared.
export function globalValues(info, memory, files = []) {
    const found = [];
    try {
        const wanted = new Set((Array.isArray(files) ? files : []).map(baseName));
        const order = (unit) => [...wanted].indexOf(baseName(unit.name));
        const units = info.units.filter((u) => u.firstDie >= 0 && wanted.has(baseName(u.name)))
            .sort((a, b) => order(a) - order(b));
        const printer = new Printer(info, memory);
        const seen = new Set();
        for (const unit of units) {
            const visit = (scope, depth) => {
                for (const c of info.children(scope)) {
                    const tag = info.tags[c];
                    if (tag === TAG.namespace && depth < 32) {
                        visit(c, depth + 1);
                        continue;
                    }
                    if (tag === TAG.variable) {
                        const name = globalName(info, unit, c, wanted);
                        if (name === null || seen.has(name)) continue;
                        seen.add(name);
                        found.push(variableNode(printer, c, null, name));
                    }
                }
            };
            visit(unit.firstDie, 0);
        }
    } catch {
        // What was found stands.
    }
    return found;
}

// A value's parts, one level down: a struct's bases (`<Base>`) and fields
// (an anonymous union's as `<anonymous union>`), an array's or a
// vector's elements (`[0]` ...; at most 200 at once, then a node `[200...]`
// whose handle lists the next ones), what a pointer points to (`*p`). A
// reference's handle is its target's: its parts are the target's parts.
export function childrenOf(info, memory, handle) {
    const found = [];
    try {
        if (!handle || typeof handle !== 'object') return found;
        const type = info.indexOf(handle.type);
        const address = handle.address;
        if (type < 0 || !Number.isSafeInteger(address)) return found;
        const printer = new Printer(info, memory);
        if (typeof handle.deref === 'string') return [node(printer, '*' + handle.deref, {type, address})];
        const from = Number.isSafeInteger(handle.from) && handle.from > 0 ? handle.from : 0;
        const elements = (count, at, more) => {
            const to = Math.min(count, from + CHILDREN_PAGE);
            for (let i = from; i < to; i++) found.push(node(printer, '[' + i + ']', at(i)));
            if (to < count) {
                found.push({name: '[' + to + '...]', value: (count - to) + ' more', type: '',
                            handle: {...more, from: to}});
            }
        };
        const dim = Number.isSafeInteger(handle.dim) && handle.dim > 0 ? handle.dim : 0;
        const library = dim ? null : printerFor(info, type);
        if (library) {
            if (library.kind !== 'vector' && library.kind !== 'bits') return found;
            const place = vectorPlace(info, library, address, (a, s) => printer.memory.unsigned(a, s));
            if (library.kind === 'bits') {
                const bitsPerWord = library.wordSize * 8;
                const to = Math.min(Math.max(0, place.length), from + CHILDREN_PAGE);
                for (let i = from; i < to; i++) {
                    let value;
                    try {
                        const word = printer.memory.unsigned(place.begin + Math.floor(i / bitsPerWord) * library.wordSize,
                                                             library.wordSize);
                        value = Math.floor(word / 2 ** (i % bitsPerWord)) % 2 ? 'true' : 'false';
                    } catch (e) {
                        value = e instanceof MemoryError ? errorText(e.address) : '<error reading variable>';
                    }
                    found.push({name: '[' + i + ']', value, type: 'bool', handle: null});
                }
                if (to < place.length) {
                    found.push({name: '[' + to + '...]', value: (place.length - to) + ' more', type: '',
                                handle: {type: handle.type, address, from: to}});
                }
                return found;
            }
            elements(Math.max(0, place.length), (i) => ({type: library.element, address: place.begin + i * place.elementSize}),
                     {type: handle.type, address});
            return found;
        }
        const stripped = strip(info, type);
        if (stripped.kind === 'array') {
            const counts = stripped.counts.slice(dim);
            const rows = counts.length > 1;
            const size = sizeOf(info, stripped.target) * counts.slice(1).reduce((n, c) => n * (c ?? 0), 1);
            elements(Math.max(0, counts[0] ?? 0), (i) => (rows
                ? {type: stripped.index, dim: dim + 1, address: address + i * size}
                : {type: stripped.target, address: address + i * size}), {type: handle.type, address, dim});
            return found;
        }
        const full = complete(info, stripped);
        if (full.kind !== 'struct' || full.declaration) return found;
        const layout = layoutOf(info, full);
        for (const base of layout.bases) {
            let at = null;
            try {
                at = base.offset !== null ? address + base.offset : printer.baseAddress({type: full.index, address}, base);
            } catch {
                at = null;
            }
            const name = '<' + withoutInlineNamespace(typeName(info, base.type)) + '>';
            found.push(at === null ? {name, value: errorText(address), type: '', handle: null}
                : node(printer, name, {type: base.type, address: at}));
        }
        for (const field of layout.fields) {
            if (field.isStatic) {
                found.push(node(printer, field.name, staticValue(info, full, field) ?? {type: field.type, missing: true}));
            } else if (field.bitSize !== null) {
                const bits = {bitOffset: field.bitOffset, bitSize: field.bitSize};
                found.push(node(printer, field.name, {type: field.type, address, ...bits}));
            } else {
                const kind = complete(info, strip(info, field.type));
                const name = field.name ||
                    '<anonymous ' + (kind.kind === 'struct' ? kind.keyword : 'member') + '>';
                found.push(node(printer, field.name.startsWith('_vptr$') ? '_vptr.' + field.name.slice(6) : name,
                                {type: field.type, address: address + field.offset}));
            }
        }
    } catch {
        // What was found stands.
    }
    return found;
}
