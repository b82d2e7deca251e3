// A fault inside code the compiler inlined into the student's function (the
// C++ library's vector::at or operator[], built with the library's checks on,
// or a helper of the student's that is always inlined) is placed at the
// student's line that called it, in the student's function, as
// `addr2line -f -i` places it: the runs below trap in helper.cpp and the
// report names helper.cpp's line. The lookup reads the calls inlined from
// .debug_info as the studio's compiler writes them (DWARF 4 line tables,
// DWARF 5's indexed forms, full debug information), and debug information
// that is not one gives fewer places, never an exception.
import assert from 'node:assert/strict';
import {test} from 'node:test';
import {LINK_FLAGS, clang} from '../../studio/src/compiler/clang.js';
import {PROGRAM_FLAGS} from '../../studio/src/compiler/compile.js';
import {readLineTable} from '../../studio/src/runtime/line_table.js';
import {runProgram} from '../../studio/src/runtime/program.js';
import {loadFonts, loadSdk, recordingPage} from './support.mjs';

const sdk = loadSdk();
const fonts = loadFonts();

// The library's checks of an index, which stop the program with a message
// (its "enforce" semantic is one of the library's experimental features).
const HARDENED = ['-D_LIBCPP_HARDENING_MODE=_LIBCPP_HARDENING_MODE_FAST',
                  '-D_LIBCPP_ASSERTION_SEMANTIC=_LIBCPP_ASSERTION_SEMANTIC_ENFORCE', '-fexperimental-library'];
const STUDIO = [...PROGRAM_FLAGS, ...HARDENED];
// The studio's build inlines only what must be (-fno-inline-functions); a
// build that inlines as -O2 does puts the library's code into the helpers.
const INLINING = STUDIO.filter((f) => f !== '-fno-inline-functions');
const BUILDS = {
    studio: STUDIO,
    inlining: INLINING,
    'inlining, DWARF 5': INLINING.map((f) => (f === '-gline-tables-only' ? ['-gdwarf-5', f] : f)).flat(),
    'inlining, full debug information': [...INLINING.filter((f) => f !== '-gline-tables-only'), '-g'],
};

const HELPER = [
    '#include <string>',
    '#include <vector>',
    '[[gnu::always_inline]] inline int doubled(const std::vector<int> &v, int i) {',
    '    return v.at(i) * 2;',
    '}',
    'int value_at(const std::vector<int> &v, int i) {',
    '    int x = 1;',
    '    x += v.at(i);',
    '    return x;',
    '}',
    'int value_in(const std::vector<int> &v, int i) {',
    '    int x = 1;',
    '    x += v[i];',
    '    return x;',
    '}',
    'char letter_at(const std::string &s, int i) {',
    '    char c = \'a\';',
    '    c += s[i];',
    '    return c;',
    '}',
    'int twice_at(const std::vector<int> &v, int i) {',
    '    int x = 1;',
    '    x += doubled(v, i);',
    '    return x;',
    '}',
];
const lineOf = (text) => HELPER.indexOf(text) + 1;
// Each helper's line that calls into the library (or into doubled).
const CALLS = {
    doubled: lineOf('    return v.at(i) * 2;'),
    value_at: lineOf('    x += v.at(i);'),
    value_in: lineOf('    x += v[i];'),
    letter_at: lineOf('    c += s[i];'),
    twice_at: lineOf('    x += doubled(v, i);'),
};

// main.cpp calling one helper past the end of its vector or string (or,
// with `all`, calling each helper within it, so that each stays linked).
const mainFor = (call) => '#include <string>\n#include <vector>\n' +
    'int value_at(const std::vector<int> &, int);\nint value_in(const std::vector<int> &, int);\n' +
    'char letter_at(const std::string &, int);\nint twice_at(const std::vector<int> &, int);\n' +
    'int main(int argc, char **) {\n    std::vector<int> v(3);\n    std::string s = "abc";\n' +
    (call === 'all'
        ? '    return value_at(v, argc) + value_in(v, argc) + letter_at(s, argc) + twice_at(v, argc);\n}\n'
        : `    return ${call}(${call === 'letter_at' ? 's' : 'v'}, argc + 9);\n}\n`);
const MAIN_CALL_LINE = 10;

async function compile(name, text, flags) {
    const object = name.replace('.cpp', '.o');
    const r = await clang(['clang++', ...flags, '-c', name, '-o', object], {[name]: text});
    assert.ok(r.ok && r.files[object], r.messages);
    return r.files[object];
}

// Programs built, by their build and main's call.
const built = new Map();
async function program(build, call) {
    const key = build + '\n' + call;
    if (!built.has(key)) {
        built.set(key, (async () => {
            const helper = await compile('helper.cpp', HELPER.join('\n') + '\n', BUILDS[build]);
            const main = await compile('main.cpp', mainFor(call), STUDIO);
            const link = await clang(['clang++', ...LINK_FLAGS, 'helper.o', 'main.o', 'libdovra.a',
                                      '-o', 'p.wasm'], {'helper.o': helper, 'main.o': main, ...sdk.lib});
            assert.ok(link.ok && link.files['p.wasm'], link.messages);
            return link.files['p.wasm'];
        })());
    }
    return built.get(key);
}

// The module's code section's body, {start, end}: a stack trace's offsets
// count from the module's start.
function codeSection(bytes) {
    let at = 8;
    while (at < bytes.length) {
        const id = bytes[at++];
        let size = 0;
        for (let shift = 0, byte = 0x80; byte & 0x80; shift += 7) {
            byte = bytes[at++];
            size += (byte & 0x7f) * 2 ** shift;
        }
        if (id === 10) return {start: at, end: at + size};
        at += size;
    }
    throw new Error('no code section');
}

test('a fault in the library\'s code inlined into a helper names the helper\'s line, in both builds', async () => {
    // [main calls, the student's places before main's call]
    const cases = [
        ['value_at', [['value_at', CALLS.value_at]]],
        ['value_in', [['value_in', CALLS.value_in]]],
        ['letter_at', [['letter_at', CALLS.letter_at]]],
        // The student's own inlined function is a place of its own, by its own name.
        ['twice_at', [['doubled', CALLS.doubled], ['twice_at', CALLS.twice_at]]],
    ];
    for (const build of ['studio', 'inlining']) {
        for (const [call, places] of cases) {
            const wasm = await program(build, call);
            const ended = runProgram({module: new WebAssembly.Module(wasm), wasmBytes: wasm, fonts,
                                      page: recordingPage(), onOutput: () => {}});
            const what = `${build}: ${call}: ${JSON.stringify(ended)}`;
            assert.ok(ended.fault, what);
            const expected = [...places.map(([f, line]) => [f, 'helper.cpp', line]),
                              ['main', 'main.cpp', MAIN_CALL_LINE]];
            assert.deepEqual(ended.fault.places.map((p) => [p.function, p.file, p.line]), expected, what);
            const shaped = (p) => Object.keys(p).join() === 'function,file,line,column' && p.column > 0;
            assert.ok(ended.fault.places.every(shaped), what);
        }
    }
});

test('each instruction inlined from the library leads out to its helper\'s call, in each DWARF', async () => {
    for (const build of ['inlining', 'inlining, DWARF 5', 'inlining, full debug information']) {
        const wasm = await program(build, 'all');
        const table = readLineTable(wasm);
        const code = codeSection(wasm);
        const seen = new Set();
        for (let offset = code.start; offset < code.end; offset++) {
            const chain = table.places(offset);
            // The innermost is the line table's own place (where it has one).
            const place = table.place(offset);
            const at = `${build}: 0x${offset.toString(16)}`;
            if (place) assert.deepEqual(chain[0], {...place, function: chain[0].function}, at);
            const first = chain.findIndex((p) => p.file.split('/').pop() === 'helper.cpp');
            if (first <= 0 || !chain[0].file.includes('/c++/')) continue;
            // The first of the helper's places: the call into the library, in the helper.
            const {function: name, line} = chain[first];
            const where = `${at}: ${JSON.stringify(chain)}`;
            assert.equal(line, CALLS[name], where);
            seen.add(name);
            // doubled, inlined in turn, leads out to twice_at's call of it.
            const rest = chain.slice(first + 1).map((p) => [p.function, p.file.split('/').pop(), p.line]);
            assert.deepEqual(rest, name === 'doubled' ? [['twice_at', 'helper.cpp', CALLS.twice_at]] : [], where);
        }
        assert.deepEqual([...seen].sort(), ['doubled', 'letter_at', 'value_at', 'value_in'], build);
    }
});

// A module of a few bytes: a code section, a line table of two files, and
// .debug_info of a function `outer` (code 0x10 to 0x1c) into which `get`
// (of lib/v.h) is inlined (0x14 to 0x1c), called at a.cpp:9:3. `change`
// alters the parts before they are put together.
function fixture(change = (parts) => parts) {
    const u16 = (v) => [v & 0xff, v >> 8];
    const u32 = (v) => [v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, v >>> 24];
    const text = (s) => [...new TextEncoder().encode(s), 0];
    const withLength = (body) => [...u32(body.length), ...body];
    const custom = (name, body) => {
        const content = [name.length, ...new TextEncoder().encode(name), ...body];
        const size = [];
        for (let n = content.length; ; n >>= 7) {
            size.push((n & 0x7f) | (n >= 0x80 ? 0x80 : 0));
            if (n < 0x80) break;
        }
        return [0, ...size, ...content];
    };
    const header = [1, 1, 1, 0xfb, 14, 13, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0,
                    ...text('a.cpp'), 0, 0, 0, ...text('lib/v.h'), 0, 0, 0, 0];
    const program = [0, 5, 2, ...u32(0x10), 3, 4, 1, // a.cpp:5 from 0x10
                     4, 2, 3, 0xdf, 0, 2, 4, 1, // lib/v.h:100 from 0x14
                     2, 8, 0, 1, 1]; // to 0x1c
    const line = withLength([...u16(4), ...withLength(header).slice(0, 4), ...header, ...program]);
    const parts = {
        abbrev: [
            // 1, the unit: stmt_list, low_pc
            1, 0x11, 1, 0x10, 0x17, 0x11, 0x01, 0, 0,
            // 2, a function: name, low_pc, high_pc
            2, 0x2e, 1, 0x03, 0x08, 0x11, 0x01, 0x12, 0x06, 0, 0,
            // 3, a call inlined: abstract_origin, low_pc, high_pc (its form at 28), call_file, call_line, call_column
            3, 0x1d, 0, 0x31, 0x13, 0x11, 0x01, 0x12, 0x06, 0x58, 0x0b, 0x59, 0x0b, 0x57, 0x0b, 0, 0,
            // 4, the function inlined: name
            4, 0x2e, 0, 0x03, 0x08, 0, 0,
            // 5, a function named by another: abstract_origin
            5, 0x2e, 0, 0x31, 0x13, 0, 0,
            // 6, a call inlined at ranges: abstract_origin, ranges, call_file, call_line, call_column
            6, 0x1d, 0, 0x31, 0x13, 0x55, 0x17, 0x58, 0x0b, 0x59, 0x0b, 0x57, 0x0b, 0, 0,
            0,
        ],
        unit: [1, ...u32(0), ...u32(0)],
        origin: 11 + 9, // where `get` lies: past the unit's header and its own DIE
        functions: () => [4, ...text('get')],
        outer: (origin) => [2, ...text('outer'), ...u32(0x10), ...u32(0x0c),
                            3, ...u32(origin), ...u32(0x14), ...u32(8), 1, 9, 3, 0],
        ranges: [],
    };
    const p = change(parts);
    const info = [...u16(4), ...u32(0), 4, ...p.unit, ...p.functions(p.origin), ...p.outer(p.origin), 0];
    const module = [0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, 10, 0x30, ...new Array(0x30).fill(0),
                    ...custom('.debug_line', line), ...custom('.debug_abbrev', p.abbrev),
                    ...custom('.debug_info', p.info ?? withLength(info)), ...custom('.debug_ranges', p.ranges)];
    return Uint8Array.from(module);
}

test('debug information that is not one gives fewer places, never an exception', () => {
    const CODE = 10; // where the fixture's code section's body starts
    const inside = {file: 'lib/v.h', line: 100, column: 0};
    const outer = {file: 'a.cpp', line: 5, column: 0};
    const call = {file: 'a.cpp', line: 9, column: 3, function: 'outer'};
    const u32 = (v) => [v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, v >>> 24];
    const byRanges = (o) => [2, ...new TextEncoder().encode('outer'), 0, ...u32(0x10), ...u32(0x0c),
                             6, ...u32(o), ...u32(0), 1, 9, 3, 0];
    // [what, the change, the places of the inlined instruction at 0x16, the function of `outer`'s own at 0x11]
    const cases = [
        ['the fixture as it is', (p) => p, [{...inside, function: 'get'}, call], 'outer'],
        ['functions named by each other, round', (p) => ({...p, functions: (o) => [5, ...u32(o + 5), 5, ...u32(o)]}),
         [{...inside, function: null}, call], 'outer'],
        ['a function named by itself', (p) => ({...p, functions: (o) => [5, ...u32(o)]}),
         [{...inside, function: null}, call], 'outer'],
        ['a name past the unit', (p) => ({...p, origin: 5000}), [{...inside, function: null}, call], 'outer'],
        ['a call from a file the line table does not have', (p) => ({
            ...p, outer: (o) => p.outer(o).map((b, i, all) => (i === all.length - 4 ? 7 : b)),
        }), [{...inside, function: 'get'}], 'outer'],
        ['DIEs that never close', (p) => ({...p, outer: (o) => p.outer(o).slice(0, -1)}),
         [{...inside, function: 'get'}, call], 'outer'],
        ['a range list that never ends', (p) => ({
            ...p, outer: byRanges, ranges: [0x14, 0x1c, 0x30].flatMap(u32),
        }), [{...inside, function: 'outer'}], 'outer'],
        ['a range list read through its base address', (p) => ({
            ...p, outer: byRanges,
            // One range elsewhere, then from a base address of 0x10, then the end.
            ranges: [0x30, 0x40, 0xffffffff, 0x10, 4, 0x0c, 0, 0].flatMap(u32),
        }), [{...inside, function: 'get'}, call], 'outer'],
        // A unit not read through gives no calls nor names: the line table's places stand.
        ['a form not known', (p) => ({...p, abbrev: p.abbrev.map((b, i) => (i === 28 ? 0x7f : b))}),
         [{...inside, function: null}], null],
        ['an abbreviation not known', (p) => ({...p, outer: () => [9, 9, 9]}), [{...inside, function: null}], null],
        ['a unit longer than its section', (p) => ({...p, info: [0xff, 0, 0, 0, 4, 0]}),
         [{...inside, function: null}], null],
        ['a unit of 64-bit DWARF', (p) => ({...p, info: [0xff, 0xff, 0xff, 0xff, 1, 2, 3]}),
         [{...inside, function: null}], null],
    ];
    for (const [what, change, places, own] of cases) {
        const table = readLineTable(fixture(change));
        assert.deepEqual(table.places(CODE + 0x16), places, what);
        assert.deepEqual(table.places(CODE + 0x11), [{...outer, function: own}], what);
        assert.deepEqual(table.place(CODE + 0x16), inside, what);
        for (const offset of [-1, 0, CODE, CODE + 0x1c, 1e12]) assert.deepEqual(table.places(offset), [], what);
    }
});

test('a program\'s debug information changed at random gives places or none, never an exception', async () => {
    const wasm = await program('inlining', 'all');
    const code = codeSection(wasm);
    // The bytes past the code: the data, the debug information, the names.
    const debugStart = code.end;
    let seed = 12345;
    const random = () => {
        seed ^= seed << 13;
        seed ^= seed >>> 17;
        seed ^= seed << 5;
        return (seed >>> 0) / 2 ** 32;
    };
    for (let round = 0; round < 150; round++) {
        let bytes = wasm.slice();
        for (let n = 1 + Math.floor(random() * 6); n > 0; n--) {
            bytes[debugStart + Math.floor(random() * (bytes.length - debugStart))] = Math.floor(random() * 256);
        }
        if (round % 5 === 0) bytes = bytes.subarray(0, debugStart + Math.floor(random() * (bytes.length - debugStart)));
        const table = readLineTable(bytes);
        for (let offset = code.start; offset < code.end; offset += 5) {
            for (const p of table.places(offset)) {
                assert.equal(typeof p.file, 'string');
                assert.ok(Number.isFinite(p.line) && Number.isFinite(p.column));
                assert.ok(p.function === null || typeof p.function === 'string');
            }
        }
    }
});
