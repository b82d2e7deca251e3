// The types of a program's debugging information: each type DIE read into
// a plain description (its kind, size, target, enumerators, members ...),
// kept in the info's cache, and named as gdb names it (`const char *`,
// `int (*)[3]`, `std::__2::vector<int, std::__2::allocator<int> >`). A
// type's index is its DIE's index in the info; -1 stands for void. Types
// that refer to themselves, or to nothing, end in 'unknown' or void,
// never in a loop.
import {AT, TAG} from './debug_info.js';

const ENCODING = {boolean: 0x02, float: 0x04, signed: 0x05, signedChar: 0x06, unsigned: 0x07, unsignedChar: 0x08,
                  utf: 0x10};
const MAX_HOPS = 32;

// The description of the type at `index`: {index, kind, name, size, ...}.
// Kinds: 'void', 'int' (signed, char: the prefix of a character type's
// literal or null), 'bool', 'float', 'enum' (enumerators [{name, value
// (a BigInt)}], flag, unsigned), 'pointer', 'reference' (rvalue), 'struct' (keyword, declaration),
// 'array' (counts: one per dimension, null where not known), 'function'
// (parameters, variadic), 'typedef', 'const', 'volatile', 'memberPointer'
// (container), 'nullptr', 'unknown'. `target`: the index of the type it is
// made of (pointee, element, aliased, returned).
export function typeAt(info, index) {
    if (index < 0 || index >= info.tags.length) return VOID;
    const types = info.kept('types');
    let type = types.get(index);
    if (!type) {
        try {
            type = describe(info, index);
        } catch {
            type = {index, kind: 'unknown', name: null, size: 0, target: -1};
        }
        types.set(index, type);
    }
    return type;
}

const VOID = Object.freeze({index: -1, kind: 'void', name: 'void', size: 1, target: -1});

function describe(info, index) {
    const tag = info.tags[index];
    const target = info.ref(index, AT.type);
    const name = info.text(index, AT.name);
    const size = info.number(index, AT.byte_size);
    const base = {index, name, size: size ?? 0, target};
    switch (tag) {
    case TAG.base: {
        const encoding = info.number(index, AT.encoding);
        if (encoding === ENCODING.boolean) return {...base, kind: 'bool'};
        if (encoding === ENCODING.float) return {...base, kind: 'float'};
        const signed = encoding === ENCODING.signed || encoding === ENCODING.signedChar;
        const char = encoding === ENCODING.signedChar || encoding === ENCODING.unsignedChar ||
            encoding === ENCODING.utf || base.size === 1 || ['wchar_t', 'char16_t', 'char32_t'].includes(name);
        return {...base, kind: 'int', signed, char: char ? charPrefix(name) : null};
    }
    case TAG.enumeration:
        return {...base, kind: 'enum', declaration: info.flag(index, AT.declaration), ...enumerators(info, index)};
    case TAG.pointer:
        return {...base, kind: 'pointer', size: size ?? info.unit(index).addressSize};
    case TAG.reference: case TAG.rvalue_reference:
        return {...base, kind: 'reference', rvalue: tag === TAG.rvalue_reference,
                size: size ?? info.unit(index).addressSize};
    case TAG.structure: case TAG.class: case TAG.union:
        return {...base, kind: 'struct', keyword: tag === TAG.class ? 'class' : tag === TAG.union ? 'union' : 'struct',
                declaration: info.flag(index, AT.declaration)};
    case TAG.array:
        return {...base, kind: 'array', counts: arrayCounts(info, index)};
    case TAG.subroutine_type: case TAG.subprogram: {
        const parameters = [];
        let variadic = false;
        for (const c of info.children(index)) {
            if (info.tags[c] === TAG.formal_parameter) parameters.push(info.ref(c, AT.type));
            if (info.tags[c] === TAG.unspecified_parameters) variadic = true;
        }
        return {...base, kind: 'function', parameters, variadic};
    }
    case TAG.typedef:
        return {...base, kind: 'typedef'};
    case TAG.const: case TAG.volatile: case TAG.restrict: case TAG.atomic:
        return {...base, kind: tag === TAG.const ? 'const' : tag === TAG.volatile ? 'volatile' : 'qualifier'};
    case TAG.ptr_to_member:
        return {...base, kind: 'memberPointer', container: info.ref(index, AT.containing_type),
                size: size ?? info.unit(index).addressSize};
    case TAG.unspecified_type:
        return {...base, kind: 'nullptr', size: size ?? info.unit(index).addressSize};
    default:
        return {...base, kind: 'unknown'};
    }
}

function charPrefix(name) {
    if (name === 'wchar_t') return 'L';
    if (name === 'char16_t') return 'u';
    if (name === 'char32_t') return 'U';
    return '';
}

// An enumeration's enumerators, and whether gdb takes it for a set of
// flags: every value 0 or a single bit, no bit twice, none negative.
function enumerators(info, index) {
    const list = [];
    let flag = true;
    let mask = 0n;
    let unsigned = true;
    for (const c of info.children(index)) {
        if (info.tags[c] !== TAG.enumerator) continue;
        const value = info.exact(c, AT.const_value) ?? 0n;
        list.push({name: info.text(c, AT.name) ?? '', value});
        if (value < 0n) {
            unsigned = false;
            flag = false;
            continue;
        }
        if (bitCount(value) >= 2 || (mask & value) !== 0n) flag = false;
        else mask |= value;
    }
    return {enumerators: list, flag, unsigned};
}

function bitCount(value) {
    let count = 0;
    for (let v = value; v > 0n; v >>= 1n) count += Number(v & 1n);
    return count;
}

// An array's element counts, one per dimension (null where not known).
function arrayCounts(info, index) {
    const counts = [];
    for (const c of info.children(index)) {
        if (info.tags[c] !== TAG.subrange) continue;
        const count = info.number(c, AT.count);
        const upper = info.signed(c, AT.upper_bound);
        if (count !== null) counts.push(count);
        else if (upper !== null) counts.push(upper + 1);
        else counts.push(null);
    }
    return counts.length ? counts : [null];
}

// The type a type stands for, past typedefs and qualifiers.
export function strip(info, index) {
    let type = typeAt(info, index);
    for (let hops = 0; hops < MAX_HOPS; hops++) {
        if (!['typedef', 'const', 'volatile', 'qualifier'].includes(type.kind)) return type;
        type = typeAt(info, type.target);
    }
    return {index: -1, kind: 'unknown', name: null, size: 0, target: -1};
}

// A struct's or enum's full definition, where `type` only declares it
// (the definition is found by name, in any unit).
export function complete(info, type) {
    if ((type.kind !== 'struct' && type.kind !== 'enum') || !type.declaration) return type;
    const name = info.qualifiedName(type.index);
    if (!name) return type;
    const definitions = info.kept('definitions');
    if (!definitions.size) {
        for (let i = 0; i < info.tags.length; i++) {
            const tag = info.tags[i];
            if (tag !== TAG.structure && tag !== TAG.class && tag !== TAG.union && tag !== TAG.enumeration) continue;
            if (info.flag(i, AT.declaration) || !info.has(i, AT.name)) continue;
            const full = info.qualifiedName(i);
            if (full && !definitions.has(full)) definitions.set(full, i);
        }
        if (!definitions.size) definitions.set(null, -1); // read: there are none
    }
    const found = definitions.get(name);
    return found === undefined ? type : typeAt(info, found);
}

// A type's size in bytes (arrays: their elements').
export function sizeOf(info, index, hops = 0) {
    const type = typeAt(info, index);
    if (hops > MAX_HOPS) return 0;
    switch (type.kind) {
    case 'typedef': case 'const': case 'volatile': case 'qualifier':
        return sizeOf(info, type.target, hops + 1);
    case 'array': {
        const element = sizeOf(info, type.target, hops + 1);
        return type.counts.reduce((n, c) => n * (c ?? 0), element);
    }
    case 'struct': case 'enum': {
        const full = complete(info, type);
        return full.size;
    }
    case 'void': return 1;
    default: return type.size;
    }
}

// A struct's parts: {bases: [{type, offset, location}], fields: [{name,
// type, offset, bitSize, bitOffset, isStatic, die}]} in the order
// declared. `offset`: bytes from the struct's start (null where an
// expression gives it: a virtual base's `location`); a bitfield's
// `bitOffset` counts from the struct's start.
export function layoutOf(info, type) {
    const full = complete(info, type);
    const layouts = info.kept('layouts');
    let layout = layouts.get(full.index);
    if (layout) return layout;
    layout = {bases: [], fields: []};
    // A lambda's closure (a class without a name, with an operator()):
    // its captures named as g++ names them, `__` before the variable's name.
    const closure = info.tags[full.index] === TAG.class && !info.has(full.index, AT.name) &&
        info.children(full.index).some((c) => info.tags[c] === TAG.subprogram && info.text(c, AT.name) === 'operator()');
    for (const c of info.children(full.index)) {
        const tag = info.tags[c];
        if (tag === TAG.inheritance) {
            const location = info.block(c, AT.data_member_location);
            layout.bases.push({type: info.ref(c, AT.type), offset: location ? null : info.number(c, AT.data_member_location, 0),
                               location});
        } else if (tag === TAG.member || (tag === TAG.variable && full.kind === 'struct')) {
            const isStatic = tag === TAG.variable || (info.flag(c, AT.declaration) && info.flag(c, AT.external)) ||
                (info.flag(c, AT.declaration) && !info.has(c, AT.data_member_location));
            // clang's own static member for a class's virtual table: no member in C++.
            if (isStatic && info.flag(c, AT.artificial)) continue;
            const bitSize = info.number(c, AT.bit_size);
            let offset = info.number(c, AT.data_member_location, 0);
            let bitOffset = null;
            if (bitSize !== null) {
                const dataBitOffset = info.number(c, AT.data_bit_offset);
                if (dataBitOffset !== null) {
                    bitOffset = dataBitOffset;
                } else {
                    // DWARF 2's form: bits from the top of a storage unit of byte_size.
                    const storage = info.number(c, AT.byte_size) ?? sizeOf(info, info.ref(c, AT.type));
                    bitOffset = offset * 8 + storage * 8 - (info.number(c, AT.bit_offset, 0) + bitSize);
                }
                offset = Math.floor(bitOffset / 8);
            }
            const name = info.text(c, AT.name) ?? '';
            layout.fields.push({name: closure && name && !isStatic ? '__' + name : name, type: info.ref(c, AT.type), offset,
                                bitSize, bitOffset, isStatic, die: c});
        }
    }
    layouts.set(full.index, layout);
    return layout;
}

// gdb's name for a type: `int`, `const char *`, `int (*)(int, int)`,
// `Scoop [3]`, `std::__2::string`.
export function typeName(info, index) {
    try {
        return declarator(info, index, '', 0);
    } catch {
        return '?';
    }
}

// The name of a struct, enum or typedef with its scopes, or gdb's words
// for one without a name (`struct {...}`).
function ownName(info, type) {
    if (type.kind === 'void') return 'void';
    if (type.kind === 'nullptr') return type.name ?? 'decltype(nullptr)';
    if (type.kind === 'int' || type.kind === 'bool' || type.kind === 'float') return type.name ?? '?';
    const name = info.qualifiedName(type.index);
    if (name) return name;
    if (type.kind === 'struct') return type.keyword + ' {...}';
    if (type.kind === 'enum') return 'enum {...}';
    return '?';
}

// gdb's C declarator: the type's name around `inner` (what the type
// applies to: '' at the top, `*` for a pointer to it ...).
function declarator(info, index, inner, depth) {
    const type = typeAt(info, index);
    const around = (text) => (inner ? text + ' ' + inner : text);
    if (depth > MAX_HOPS) return around('?');
    switch (type.kind) {
    case 'const': case 'volatile': case 'qualifier': {
        // Qualifiers gather, then go before a name or after a pointer's star.
        const qualifiers = [];
        let t = type;
        for (let hops = 0; hops < MAX_HOPS && ['const', 'volatile', 'qualifier'].includes(t.kind); hops++) {
            if (t.kind !== 'qualifier' && !qualifiers.includes(t.kind)) qualifiers.push(t.kind);
            t = typeAt(info, t.target);
        }
        const words = qualifiers.join(' ');
        if (t.kind === 'pointer' || t.kind === 'reference' || t.kind === 'memberPointer') {
            return declarator(info, t.index, inner ? words + ' ' + inner : words, depth + 1, true);
        }
        if (t.kind === 'array' || t.kind === 'function') return words + ' ' + declarator(info, t.index, inner, depth + 1);
        return around(words + ' ' + ownName(info, t));
    }
    case 'pointer': case 'reference': case 'memberPointer': {
        let mark = type.kind === 'pointer' ? '*' : type.kind === 'reference' ? (type.rvalue ? '&&' : '&') : '::*';
        if (type.kind === 'memberPointer') mark = ownName(info, typeAt(info, type.container)) + '::*';
        let next = mark;
        if (inner) next = /^(const|volatile)\b/.test(inner) ? mark + ' ' + inner : mark + inner;
        const target = typeAt(info, type.target);
        const bare = stripQualifiers(info, target);
        if (bare.kind === 'array' || bare.kind === 'function') next = '(' + next + ')';
        return declarator(info, type.target, next, depth + 1);
    }
    case 'array': {
        const dims = type.counts.map((c) => '[' + (c === null ? '' : c) + ']').join('');
        return declarator(info, type.target, inner + dims, depth + 1);
    }
    case 'function': {
        const list = type.parameters.map((p) => declarator(info, p, '', depth + 1));
        if (type.variadic) list.push('...');
        const parameters = '(' + (list.length ? list.join(', ') : 'void') + ')';
        return declarator(info, type.target, inner + parameters, depth + 1);
    }
    default:
        return around(ownName(info, type));
    }
}

function stripQualifiers(info, type) {
    for (let hops = 0; hops < MAX_HOPS && ['const', 'volatile', 'qualifier'].includes(type.kind); hops++) {
        type = typeAt(info, type.target);
    }
    return type;
}
