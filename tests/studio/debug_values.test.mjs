// The debugger's values (studio/src/debugger/) read from a program built by
// the studio's compiler for the debugger, stopped by the debugger's own
// stops at breakpoints (debug_stops.mjs), against gdb's reading of the same program built
// natively (the programs of debug_programs.mjs): each frame's function,
// parameters and locals, and the globals; then what gdb cannot be asked
// for: the parts of values one level down, the names of types, and
// memory and debugging information that are not to be trusted.
import assert from 'node:assert/strict';
import {describe, test} from 'node:test';
import {readDebugInfo} from '../../studio/src/debugger/debug_info.js';
import {studentTypeName} from '../../studio/src/debugger/type_names.js';
import {childrenOf, frameValues, globalValues} from '../../studio/src/debugger/values.js';
import {PROGRAMS} from './debug_programs.mjs';
import {buildForDebugging, runToStops} from './debug_stops.mjs';
import {comparable, gdbMissing, gdbStops, normalise} from './gdb_frames.mjs';

// Each program built and run once, for every test that reads it.
const runs = new Map();
function run(name) {
    if (!runs.has(name)) {
        const p = PROGRAMS.find((x) => x.name === name);
        runs.set(name, buildForDebugging(p.files).then(async (compiled) =>
            ({p, bytes: compiled.debug.bytes, ...await runToStops(compiled, p.stops)})));
    }
    return runs.get(name);
}

const missing = gdbMissing();

describe('values as gdb reads them', () => {
    for (const p of PROGRAMS) {
        test(p.name, {skip: missing ?? false}, async (t) => {
            const {stops, info} = await run(p.name);
            const native = gdbStops(p.files, p.stops, p.globals);
            // gdb's lines, with the values that differ for a known reason replaced by ours.
            const expected = (text) => comparable(text).map((line) => {
                const name = line.slice(0, line.indexOf(' = '));
                const known = p.differences[name];
                return known ? name + ' = ' + normalise(known.value) : line;
            });
            for (const at of p.stops) {
                await t.test(at, () => {
                    const ours = stops.get(at);
                    const theirs = native[at];
                    assert.ok(ours, 'the program stopped at ' + at);
                    assert.ok(theirs, 'gdb stopped at ' + at);
                    assert.deepEqual(ours.frames.map((f) => f.name), theirs.frames.map((f) => f.name));
                    ours.frames.forEach((frame, k) => {
                        const values = frameValues(info, ours.memory, frame);
                        const where = `frame ${k} (${frame.name}): `;
                        assert.deepEqual(comparable(values.args), expected(theirs.frames[k].args), where + 'info args');
                        assert.deepEqual(comparable(values.locals), expected(theirs.frames[k].locals), where + 'info locals');
                    });
                    const globals = globalValues(info, ours.memory, Object.keys(p.files));
                    for (const name of p.globals) {
                        const node = globals.find((n) => n.name === name);
                        assert.ok(node, 'a global ' + name);
                        assert.equal(normalise(node.value), normalise(theirs.globals[name]), 'the global ' + name);
                    }
                });
            }
        });
    }
});

// The values of a program's stop (by its number in the program's stops),
// by variable name.
async function valuesAt(programName, stopNumber = 0, frame = 0) {
    const {stops, info, p} = await run(programName);
    const stop = stops.get(p.stops[stopNumber]);
    const values = frameValues(info, stop.memory, stop.frames[frame]);
    const named = Object.fromEntries([...values.args, ...values.locals].map((n) => [n.name, n]));
    const children = (node) => childrenOf(info, stop.memory, JSON.parse(JSON.stringify(node.handle)));
    return {info, stop, values, named, children};
}

const asLines = (nodes) => nodes.map((n) => n.name + ' = ' + normalise(n.value));

describe('the parts of values, one level down', () => {
    test('a struct\'s bases and fields, anonymous members named as gdb\'s MI names them', async () => {
        const {named, children} = await valuesAt('structs');
        const derived = children(named.derived);
        assert.deepEqual(asLines(derived), ['<Base> = {x = 1, static count = 7}', 'y = 2', 'z = 3.5']);
        assert.deepEqual(asLines(children(derived[0])), ['x = 1', 'count = 7']);
        assert.deepEqual(asLines(children(named.anon)),
                         ['<anonymous union> = {i = 42, f = 5.88545355e-44}', '<anonymous struct> = {a = 1, b = 2}', 'c = 9']);
        assert.deepEqual(asLines(children(named.bits)), ['a = 5', 'b = -3', 'c = true', 'wide = 1000000']);
        assert.equal(named.empty.handle, null, 'a struct without fields has no parts');
        assert.equal(named.target.handle, null, 'a scalar has no parts');
    });

    test('a pointer\'s target is its one part; references are their targets', async () => {
        const {named, children} = await valuesAt('pointers and references');
        assert.deepEqual(asLines(children(named.sp)), ['*sp = {colour = 4, radius = 20}']);
        assert.deepEqual(asLines(children(children(named.sp)[0])), ['colour = 4', 'radius = 20']);
        assert.deepEqual(asLines(children(named.twoLevels)), ['*twoLevels = 0xADDR <counter>']);
        assert.deepEqual(asLines(children(children(named.twoLevels)[0])), ['**twoLevels = 5']);
        assert.deepEqual(asLines(children(named.hello)), ["*hello = 104 'h'"]);
        assert.deepEqual(asLines(children(named.ref)), ['colour = 7', 'radius = 8'], 'a reference\'s parts are its target\'s');
        for (const name of ['none', 'nothing', 'opaque', 'function', 'noFunction', 'alias']) {
            assert.equal(named[name].handle, null, name + ' has no parts');
        }
        // A cycle of pointers is followed one step at a time, each as far as asked.
        let node = named.first;
        for (let step = 0; step < 50; step++) node = children(children(node)[1])[0];
        assert.match(node.value, /^\{value = [12], next = 0x[0-9a-f]+\}$/);
    });

    test('an array\'s elements and rows; a long one a page at a time', async () => {
        const {named, children} = await valuesAt('arrays');
        const rows = children(named.rows);
        assert.deepEqual(rows.map((n) => [n.name, n.type, n.value]),
                         [['[0]', 'int [3]', '{1, 2, 3}'], ['[1]', 'int [3]', '{4, 5, 6}']]);
        assert.deepEqual(asLines(children(rows[1])), ['[0] = 4', '[1] = 5', '[2] = 6']);
        assert.deepEqual(asLines(children(named.word)).slice(0, 3), ["[0] = 104 'h'", "[1] = 105 'i'", "[2] = 0 '\\000'"]);
        const many = children(named.many);
        assert.equal(many.length, 201);
        assert.deepEqual(asLines(many.slice(198)), ['[198] = 198', '[199] = 199', '[200...] = 50 more']);
        const rest = children(many[200]);
        assert.deepEqual([rest.length, rest[0].name, rest[49].value], [50, '[200]', '249']);
    });

    test('a vector\'s elements, of every kind it holds', async () => {
        const {named, children} = await valuesAt('library strings and vectors', 1);
        assert.deepEqual(children(named.scoops).map((n) => [n.name, n.type, n.value]),
                         [['[0]', 'Scoop', '{colour = 4, radius = 20}'], ['[1]', 'Scoop', '{colour = 5, radius = 30}']]);
        assert.deepEqual(asLines(children(named.words)), ['[0] = "a"', '[1] = "bb"', '[2] = "ccc"']);
        assert.deepEqual(asLines(children(children(named.nested)[1])), ['[0] = 2', '[1] = 3']);
        assert.deepEqual(children(named.bits).map((n) => [n.name, n.type, n.value]),
                         [['[0]', 'bool', 'true'], ['[1]', 'bool', 'false'], ['[2]', 'bool', 'true']]);
        assert.deepEqual(asLines(children(named.ref)), ['[0] = 0', '[1] = 1', '[2] = 4', '[3] = 9', '[4] = 16']);
        const long = children(named.longVector);
        assert.deepEqual([long.length, long[200].name, children(long[200]).length], [201, '[200...]', 50]);
        assert.equal(named.none.handle, null, 'an empty vector has no parts');
        assert.equal(named.vanilla.handle, null, 'a string is one value, as gdb\'s printers give it');
    });
});

describe('names of types and functions', () => {
    test('types as gdb names them, the library\'s as a student knows them', async () => {
        const types = {};
        for (const name of ['library strings and vectors', 'pointers and references', 'arrays', 'structs']) {
            const {values} = await valuesAt(name);
            for (const n of [...values.args, ...values.locals]) types[name + ': ' + n.name] = n.type;
        }
        const expected = {
            'library strings and vectors: a': 'const std::string &',
            'library strings and vectors: b': 'std::string',
            'library strings and vectors: scoops': 'const std::vector<Scoop> &',
            'pointers and references: count': 'int &',
            'pointers and references: hello': 'const char *',
            'pointers and references: inside': 'char *',
            'pointers and references: twoLevels': 'int **',
            'pointers and references: opaque': 'void *',
            'pointers and references: function': 'int (*)(int, int)',
            'pointers and references: inNamespace': 'double (*)(double)',
            'arrays: rows': 'int [2][3]',
            'arrays: word': 'char [10]',
            'arrays: pairs': 'Pair [12]',
            'structs: deep': 'Deep<22>',
            'structs: bits': 'Bits',
        };
        for (const [name, type] of Object.entries(expected)) assert.equal(types[name], type, name);
        const {named} = await valuesAt('library strings and vectors', 1);
        assert.deepEqual(['vanilla', 'scoops', 'words', 'nested', 'bits', 'ref', 'pointer'].map((n) => named[n].type),
                         ['std::string', 'std::vector<Scoop>', 'std::vector<std::string>', 'std::vector<std::vector<int>>',
                          'std::vector<bool>', 'const std::vector<int> &', 'std::string *']);
    });

    test('the library\'s longer names shortened as libstdc++\'s type printers do', () => {
        const string = 'std::__2::basic_string<char, std::__2::char_traits<char>, std::__2::allocator<char> >';
        const cases = {
            ['std::__2::map<int, ' + string + ', std::__2::less<int>, std::__2::allocator<std::__2::pair<const int, ' +
             string + ' > > >']: 'std::map<int, std::string>',
            ['std::__2::unordered_map<int, double, std::__2::hash<int>, std::__2::equal_to<int>, ' +
             'std::__2::allocator<std::__2::pair<const int, double> > >']: 'std::unordered_map<int, double>',
            'std::__2::set<int, std::__2::less<int>, std::__2::allocator<int> >': 'std::set<int>',
            'std::__2::unique_ptr<Cone, std::__2::default_delete<Cone> >': 'std::unique_ptr<Cone>',
            'std::__2::basic_ostream<char, std::__2::char_traits<char> > &': 'std::ostream &',
            'std::__2::list<int, MyAllocator<int> >': 'std::list<int, MyAllocator<int> >',
            'Pair<std::__2::vector<int, std::__2::allocator<int> >, int>': 'Pair<std::vector<int>, int>',
            'std::__2::array<int, 3>': 'std::array<int, 3>',
        };
        for (const [raw, short] of Object.entries(cases)) assert.equal(studentTypeName(raw), short, raw);
    });

    test('functions named as gdb\'s backtrace names them, with their frame bases and places', async () => {
        const {info, bytes} = await run('library strings and vectors');
        const names = new Set(info.functions.map((f) => info.functionAt(f.from).name));
        for (const name of ['library', 'joined', 'main', 'std::__2::vector<int, std::__2::allocator<int> >::push_back',
                            'std::__2::basic_string<char, std::__2::char_traits<char>, std::__2::allocator<char> >::size']) {
            assert.ok(names.has(name), name);
        }
        const member = await run('member function');
        const volume = member.stops.get(member.p.stops[0]).frames[0];
        const f = member.info.functionAt(volume.address);
        assert.deepEqual([f.name, f.frameBase.kind, f.file, f.line], ['Cone::volume', 'local', 'main.cpp', 5]);
        assert.ok(Number.isInteger(f.frameBase.index));
        assert.ok(f.low <= volume.address && volume.address < f.high);
        assert.equal(info.functionAt(0), null, 'no function at the code\'s first byte (its count of bodies)');
        assert.equal(info.functionAt(bytes.length * 2), null);
    });
});

// Deterministic pseudo-random numbers (xorshift32).
function random(seed) {
    let x = seed >>> 0 || 1;
    return () => {
        x ^= x << 13;
        x >>>= 0;
        x ^= x >>> 17;
        x ^= x << 5;
        x >>>= 0;
        return x;
    };
}

const MEMORY_ERROR = /^<error: Cannot access memory at address 0x[0-9a-f]+>$/;
const hexOf = (n) => '0x' + n.toString(16);
const errorAt = (address) => '<error: Cannot access memory at address ' + hexOf(address) + '>';

// Every value of a frame and its parts two levels down, as text; throws
// where childrenOf or frameValues do.
function everything(info, memory, frame) {
    const texts = [];
    const values = frameValues(info, memory, frame);
    const visit = (nodes, depth) => {
        for (const n of nodes) {
            assert.equal(typeof n.value, 'string');
            assert.equal(typeof n.type, 'string');
            texts.push(n.value);
            if (n.handle && depth < 2) visit(childrenOf(info, memory, JSON.parse(JSON.stringify(n.handle))), depth + 1);
        }
    };
    visit([...values.args, ...values.locals], 0);
    return {values, texts};
}

describe('memory and debugging information that are not to be trusted', () => {
    test('a frame base past the memory\'s end: each value is gdb\'s error at its own address', async () => {
        const {info, stop, named} = await valuesAt('structs');
        const frame = stop.frames[0];
        const base = stop.memory.length + 64;
        const values = frameValues(info, stop.memory, {...frame, frameBase: base});
        assert.equal(values.locals.length, Object.keys(named).length);
        for (const n of values.locals) assert.match(n.value, MEMORY_ERROR, n.name);
        const scoop = values.locals.find((n) => n.name === 'scoop');
        assert.equal(scoop.value, errorAt(named.scoop.handle.address - frame.frameBase + base));
        assert.equal(scoop.handle, null);
    });

    test('memory cut short: what is past its end is an error, the rest as before', async () => {
        const {info, stop, named} = await valuesAt('pointers and references');
        const hello = parseInt(/^0x([0-9a-f]+)/.exec(named.hello.value)[1], 16);
        const cut = stop.memory.subarray(0, hello + 2);
        const values = Object.fromEntries(frameValues(info, cut, stop.frames[0]).locals.map((n) => [n.name, n.value]));
        assert.equal(values.hello, hexOf(hello) + ' "he"' + errorAt(hello + 2));
        // (a local whose address is taken may live in a frame the memory
        // checks keep apart, above the program's data)
        const scoopAt = named.scoop.handle.address;
        assert.equal(normalise(values.scoop), normalise(scoopAt + 8 <= cut.length ? '{colour = 4, radius = 20}' : errorAt(scoopAt)),
                     'what lies before the cut is read as before');

        const library = await valuesAt('library strings and vectors', 1);
        const begin = new DataView(library.stop.memory.buffer).getUint32(library.named.scoops.handle.address, true);
        const heapless = library.stop.memory.subarray(0, begin);
        const found = Object.fromEntries(frameValues(library.info, heapless, library.stop.frames[0]).locals
            .map((n) => [n.name, n.value]));
        assert.equal(found.scoops, 'std::vector of length 2, capacity 2 = {' + errorAt(begin) + ', ' + errorAt(begin + 8) + '}');
        assert.equal(found.vanilla, '"vanilla"', 'a short string is kept in place, on the stack');
    });

    test('a vector or a string of a garbage length prints its first 200 elements', async () => {
        const {info, stop, named} = await valuesAt('library strings and vectors', 1);
        const memory = stop.memory.slice();
        const view = new DataView(memory.buffer);
        const at = named.longVector.handle.address; // libc++: begin, end, capacity
        view.setUint32(at + 4, view.getUint32(at, true) + 0x7ffffff0, true);
        view.setUint32(at + 8, view.getUint32(at, true) + 0x7ffffff0, true);
        const values = Object.fromEntries(frameValues(info, memory, stop.frames[0]).locals.map((n) => [n.name, n]));
        const text = values.longVector.value;
        assert.match(text, /^std::vector of length 536870908, capacity 536870908 = \{2, 2, /);
        assert.ok(text.endsWith('...}'));
        assert.equal(text.split(', ').length, 201);
        const children = childrenOf(info, memory, values.longVector.handle);
        assert.equal(children.length, 201);
        assert.equal(children[200].value, (536870908 - 200) + ' more');
        assert.equal(childrenOf(info, memory, {...children[200].handle, from: 536870900}).length, 8);
    });

    test('memory of random bytes: values and their parts read, none throws', async () => {
        for (const name of ['structs', 'pointers and references', 'library strings and vectors', 'more kinds']) {
            const {info, stop} = await valuesAt(name);
            const next = random(name.length);
            const memory = new Uint8Array(stop.memory.length);
            for (let i = 0; i < memory.length; i++) memory[i] = next() & 0xff;
            for (const frame of stop.frames) {
                const {texts} = everything(info, memory, frame);
                assert.ok(texts.every((t) => t.length < 200000), name);
            }
        }
    });

    test('a module without debugging information, or not a module: an info that knows nothing', async () => {
        const {bytes, stops} = await run('structs');
        const stop = [...stops.values()][0];
        // The module without its custom sections (its names and DWARF).
        const kept = [bytes.subarray(0, 8)];
        for (let at = 8; at < bytes.length;) {
            const id = bytes[at];
            let size = 0;
            let shift = 0;
            let next = at + 1;
            for (;;) {
                const b = bytes[next++];
                size += (b & 0x7f) * 2 ** shift;
                shift += 7;
                if (!(b & 0x80)) break;
            }
            if (id !== 0) kept.push(bytes.subarray(at, next + size));
            at = next + size;
        }
        const stripped = new Uint8Array(kept.reduce((n, k) => n + k.length, 0));
        kept.reduce((at, k) => (stripped.set(k, at), at + k.length), 0);
        for (const module of [stripped, new Uint8Array(0), new Uint8Array(100).fill(7), bytes.subarray(0, 1000), null]) {
            const info = readDebugInfo(module);
            assert.equal(info.functionAt(stop.frames[0].address), null);
            assert.deepEqual(frameValues(info, stop.memory, stop.frames[0]), {args: [], locals: []});
            assert.deepEqual(globalValues(info, stop.memory, ['main.cpp']), []);
            assert.deepEqual(childrenOf(info, stop.memory, {type: 12, address: 16}), []);
        }
    });

    test('debugging information with random bytes changed gives less, never an exception', async () => {
        const {bytes, stops} = await run('more kinds');
        const info = readDebugInfo(bytes);
        const stop = stops.get(PROGRAMS.find((p) => p.name === 'more kinds').stops[1]);
        const spans = ['info', 'abbrev', 'str', 'line'].map((name) => {
            const section = info.debug[name];
            return [section.byteOffset, section.length];
        });
        for (let seed = 1; seed <= 40; seed++) {
            const next = random(seed * 7919);
            const broken = bytes.slice();
            for (let k = 0; k < 6; k++) {
                const [start, length] = spans[next() % spans.length];
                broken[start + (next() % length)] = next() & 0xff;
            }
            const damaged = readDebugInfo(broken);
            for (const frame of stop.frames) {
                damaged.functionAt(frame.address);
                everything(damaged, stop.memory, frame);
            }
            for (const n of globalValues(damaged, stop.memory, ['main.cpp'])) assert.equal(typeof n.value, 'string');
        }
    });

    test('a variable the linker left out is not read at the address it was given', async () => {
        // Without the memory checks (which keep each global, to register
        // it), the linker leaves out what the program never uses.
        const p = PROGRAMS.find((x) => x.name === 'more kinds');
        const {stops, info} = await runToStops(await buildForDebugging(p.files, {checks: false}), p.stops);
        const stop = stops.get(p.stops[1]);
        const named = Object.fromEntries(frameValues(info, stop.memory, stop.frames[0]).locals.map((n) => [n.name, n]));
        assert.equal(named.tally.value, '{static dropped = <optimized out>, n = 1}');
        const globals = globalValues(info, stop.memory, ['main.cpp']).map((n) => n.name);
        assert.ok(globals.includes('Registry::instance') && globals.includes('limit'));
        assert.ok(!globals.includes('unusedGlobal') && !globals.includes('Tally::dropped'));
    });

    test('handles from elsewhere (the page) that are not the debugger\'s give nothing', async () => {
        const {info, stop, named} = await valuesAt('structs');
        const handle = named.cone.handle;
        for (const wrong of [null, 7, 'x', {}, {type: handle.type}, {...handle, address: -4}, {...handle, address: 2 ** 40},
                             {...handle, type: 3}, {...handle, from: 1e12}, {...handle, dim: 'x'}, {...handle, deref: 5}]) {
            const nodes = childrenOf(info, stop.memory, wrong);
            assert.ok(Array.isArray(nodes));
            for (const n of nodes) assert.equal(typeof n.value, 'string');
        }
        const past = childrenOf(info, stop.memory, {...handle, address: stop.memory.length + 8});
        assert.deepEqual(past.map((n) => n.name), ['top', 'bottom', 'height']);
        for (const n of past) assert.match(n.value, MEMORY_ERROR);
    });
});
