// The C++ library's (libc++'s) strings and vectors, read from their members
// as its headers lay them out and written as libstdc++'s gdb printers write
// theirs: `"vanilla"`, `std::vector of length 2, capacity 2 = {1, 2}`,
// `std::vector<bool> of length 3, capacity 32 = {true, false, true}`, and
// their iterators as the element they are at.
// The layout is found by the members' names in the debugging information
// (`__rep_`'s short and long forms, `__begin_`, `__end_`, `__cap_`), not by
// fixed offsets; a type whose members are not the ones known gets no
// printer, and is written as the plain struct it is.
import {complete, layoutOf, sizeOf, strip} from './types.js';

const STRING = /^std::__\d+::basic_string<(char|wchar_t|char8_t|char16_t|char32_t),/;
const VECTOR = /^std::__\d+::vector</;
const ITERATOR = /^std::__\d+::__wrap_iter</; // a vector's or a string's iterator

// The printer for a type (typedefs, qualifiers and references looked
// through, as the printers' lookup does), or null: {kind: 'string', ...}
// | {kind: 'vector', element} | {kind: 'bits', ...} (vector<bool>) |
// {kind: 'iterator', pointer, element} (written as the element it is at).
export function printerFor(info, typeIndex) {
    const type = basicType(info, typeIndex);
    if (type.kind !== 'struct') return null;
    const printers = info.kept('printers');
    if (printers.has(type.index)) return printers.get(type.index);
    let printer = null;
    try {
        const name = info.qualifiedName(type.index) ?? '';
        if (STRING.test(name)) printer = stringPrinter(info, type);
        else if (VECTOR.test(name)) printer = vectorPrinter(info, type);
        else if (ITERATOR.test(name)) printer = iteratorPrinter(info, type);
    } catch {
        printer = null;
    }
    printers.set(type.index, printer);
    return printer;
}

// A type past typedefs, qualifiers and references, completed.
export function basicType(info, typeIndex) {
    let type = strip(info, typeIndex);
    for (let hops = 0; hops < 8 && type.kind === 'reference'; hops++) type = strip(info, type.target);
    return complete(info, type);
}

// A member found by name among a struct's fields: {type, offset, bitOffset, bitSize}.
function member(info, typeIndex, name) {
    const type = complete(info, strip(info, typeIndex));
    if (type.kind !== 'struct') return null;
    return layoutOf(info, type).fields.find((f) => f.name === name && !f.isStatic) ?? null;
}

function stringPrinter(info, type) {
    const rep = member(info, type.index, '__rep_');
    if (!rep) return null;
    const short = member(info, rep.type, '__s');
    const long = member(info, rep.type, '__l');
    if (!short || !long) return null;
    const parts = {
        isLong: member(info, short.type, '__is_long_'),
        shortSize: member(info, short.type, '__size_'),
        shortData: member(info, short.type, '__data_'),
        longData: member(info, long.type, '__data_'),
        longSize: member(info, long.type, '__size_'),
    };
    if (Object.values(parts).some((p) => !p)) return null;
    const dataType = strip(info, parts.shortData.type);
    if (dataType.kind !== 'array') return null;
    const char = strip(info, dataType.target);
    const width = sizeOf(info, dataType.target);
    if (char.kind !== 'int' || ![1, 2, 4].includes(width)) return null;
    return {kind: 'string', rep: rep.offset, short: short.offset, long: long.offset, ...parts, width,
            prefix: char.char ?? ''};
}

function vectorPrinter(info, type) {
    const begin = member(info, type.index, '__begin_');
    const end = member(info, type.index, '__end_');
    const cap = member(info, type.index, '__cap_');
    const size = member(info, type.index, '__size_');
    if (begin && size && cap) {
        // vector<bool>: bits in words; the size in bits, the capacity in words.
        const word = strip(info, strip(info, begin.type).target);
        const wordSize = sizeOf(info, word.index);
        if (word.kind !== 'int' || wordSize <= 0) return null;
        return {kind: 'bits', begin: begin.offset, size: size.offset, cap: cap.offset, wordSize};
    }
    if (!begin || !end || !cap) return null;
    const pointer = strip(info, begin.type);
    if (pointer.kind !== 'pointer') return null;
    const capType = strip(info, cap.type);
    return {kind: 'vector', begin: begin.offset, end: end.offset, cap: cap.offset,
            capIsPointer: capType.kind === 'pointer', element: pointer.target};
}

function iteratorPrinter(info, type) {
    const at = member(info, type.index, '__i_');
    if (!at) return null;
    const pointer = strip(info, at.type);
    return pointer.kind === 'pointer' ? {kind: 'iterator', pointer: at.offset, element: pointer.target} : null;
}

// A string's characters: {address, length} (length in characters).
// `readUnsigned(address, size)` reads a number, or throws where memory is not.
export function stringPlace(printer, address, readUnsigned) {
    const base = address + printer.rep;
    const bit = (field, at) => {
        const bits = readUnsigned(at + field.offset, Math.ceil(((field.bitOffset % 8) + field.bitSize) / 8));
        return Number((BigInt(bits) >> BigInt(field.bitOffset % 8)) & ((1n << BigInt(field.bitSize)) - 1n));
    };
    const field = (f, at) => (f.bitSize !== null ? bit(f, at) : readUnsigned(at + f.offset, 4));
    const shortAt = base + printer.short;
    const longAt = base + printer.long;
    if (field(printer.isLong, shortAt)) {
        return {address: readUnsigned(longAt + printer.longData.offset, 4), length: field(printer.longSize, longAt)};
    }
    return {address: shortAt + printer.shortData.offset, length: field(printer.shortSize, shortAt)};
}

// A vector's {begin, length, capacity} (length and capacity in elements,
// or in bits for vector<bool>), and the element type's index and size.
export function vectorPlace(info, printer, address, readUnsigned) {
    if (printer.kind === 'bits') {
        return {begin: readUnsigned(address + printer.begin, 4), length: readUnsigned(address + printer.size, 4),
                capacity: readUnsigned(address + printer.cap, 4) * printer.wordSize * 8, elementSize: 0};
    }
    const begin = readUnsigned(address + printer.begin, 4);
    const end = readUnsigned(address + printer.end, 4);
    const cap = readUnsigned(address + printer.cap, 4);
    const elementSize = sizeOf(info, printer.element);
    const count = (to) => (elementSize > 0 ? Math.trunc((to - begin) / elementSize) : 0);
    return {begin, length: count(end), capacity: printer.capIsPointer ? count(cap) : cap, elementSize};
}
