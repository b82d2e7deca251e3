// A program that goes wrong in the studio says what went wrong and where:
// each fault below sits in a helper function of a second file, and the run
// names the fault in plain words, the helper's file, line and column, and
// the call from main that led there. Output written before the fault is
// kept; a line table that is not one places nothing and throws nothing.
import assert from 'node:assert/strict';
import {test} from 'node:test';
import {compileProject} from '../../studio/src/compiler/compile.js';
import {faultText, shortName} from '../../studio/src/runtime/fault_report.js';
import {readLineTable} from '../../studio/src/runtime/line_table.js';
import {runProgram} from '../../studio/src/runtime/program.js';
import {loadFonts, loadSdk, recordingPage} from './support.mjs';

const sdk = loadSdk();
const fonts = loadFonts();

// [the fault, helper.cpp (the fault on its line 3, or the line given last), main's call, the kind]
const FAULTS = [
    ['a null pointer read', 'int value_at(int *p) {\n    int x = 0;\n    x += *p;\n    return x;\n}\n',
     'int value_at(int *);\nint main() { return value_at(nullptr); }', /a null pointer read through/],
    ['an index past an array', 'int values[10];\nint value_at(int i) {\n    return values[i];\n}\n',
     'int value_at(int);\nint main() { return value_at(10); }', /array index 10 out of bounds for an array of 10/],
    ['a signed overflow', 'int value_at(int x) {\n    int y = x;\n    return y + 1;\n}\n',
     'int value_at(int);\nint main() { return value_at(2147483647); }',
     /signed integer overflow: 2147483647 \+ 1 does not fit in int/],
    ['a division by zero', 'int value_at(int a, int b) {\n    int c = a;\n    return c / b;\n}\n',
     'int value_at(int, int);\nint main() { return value_at(1, 0); }', /division by zero/],
    ['a shift out of range', 'int value_at(int a, int b) {\n    int c = a;\n    return c << b;\n}\n',
     'int value_at(int, int);\nint main() { return value_at(1, 40); }', /shift by 40 is out of range for a 32-bit int/],
    ['a missing return', 'int value_at(int x) {\n    if (x > 0) return 1;\n    if (x < 0) return -1;\n}\n',
     'int value_at(int);\nint main() { return value_at(0); }', /the function ended without returning a value/,
     1], // the function's own line
    ['a failed assert', '#include <cassert>\nint value_at(int x) {\n    assert(x > 0);\n    return x;\n}\n',
     'int value_at(int);\nint main() { return value_at(0); }', /abort\(\) or a failed check/],
    ['abort()', '#include <cstdlib>\nint value_at(int x) {\n    if (x == 0) std::abort();\n    return x;\n}\n',
     'int value_at(int);\nint main() { return value_at(0); }', /abort\(\) or a failed check/],
    ['unreachable code', 'int value_at(int x) {\n    if (x == 0) return 1;\n    __builtin_unreachable();\n}\n',
     'int value_at(int);\nint main() { return value_at(5); }', /unreachable code reached/],
    ['an access outside memory', 'int value_at(int *p) {\n    int x = 0;\n    x += p[500000000];\n    return x;\n}\n',
     'int value_at(int *);\nint main() { static int values[4]; return value_at(values); }', /a memory access out of bounds/],
];

async function run(files) {
    const built = await compileProject(files, sdk);
    assert.ok(built.ok, built.output);
    const output = [];
    const ended = runProgram({module: new WebAssembly.Module(built.wasm), wasmBytes: built.wasm, fonts, page: recordingPage(),
                              onOutput: (stream, line) => output.push(line)});
    return {ended, output};
}

test('each fault is named, at its line in the helper\'s file, called from main', async () => {
    for (const [what, helper, main, kind, line = 3] of FAULTS) {
        const {ended} = await run({'helper.cpp': helper, 'main.cpp': main + '\n'});
        assert.ok(ended.trap, `${what}: ${JSON.stringify(ended)}`);
        assert.match(ended.trap, kind, what);
        assert.match(ended.trap, new RegExp(`, in value_at at helper\\.cpp:${line}:\\d+, called from main at main\\.cpp:2:\\d+$`),
                     `${what}: ${ended.trap}`);
        assert.deepEqual(ended.fault.places.map((p) => [p.function, p.file, p.line]),
                         [['value_at', 'helper.cpp', line], ['main', 'main.cpp', 2]], what);
    }
});

test('endless recursion is told once, with its line; what was printed before a fault stays', async () => {
    const {ended} = await run({
        'helper.cpp': 'int deeper(int n) {\n    volatile char room[64];\n    room[0] = static_cast<char>(n);\n' +
                      '    return deeper(n + 1) + room[0];\n}\n',
        'main.cpp': '#include <cstdio>\nint deeper(int);\nint main() {\n    std::printf("before\\n");\n    return deeper(0);\n}\n',
    });
    assert.match(ended.trap, /the stack overflowed|a memory access out of bounds/);
    assert.match(ended.trap, /in deeper at helper\.cpp:\d+(:\d+)?, called from deeper at helper\.cpp:4:\d+ \(again and again\)/);
    assert.ok(ended.trap.length < 400, ended.trap);

    const printed = await run({
        'helper.cpp': FAULTS[3][1],
        'main.cpp': '#include <cstdio>\nint value_at(int, int);\nint main() {\n    std::printf("before the fault\\nand a line not ended");\n' +
                    '    return value_at(1, 0);\n}\n',
    });
    assert.deepEqual(printed.output, ['before the fault', 'and a line not ended']);
    assert.match(printed.ended.trap, /called from main at main\.cpp:5:\d+$/);
});

test('helpers in main\'s own file keep their names and the calls between them', async () => {
    const {ended} = await run({
        'main.cpp': 'int values[10];\nint value_at(int i) {\n    return values[i];\n}\nstatic int twice(int i) {\n' +
                    '    return value_at(i) * 2;\n}\nint main() {\n    return twice(10);\n}\n',
    });
    assert.match(ended.trap, /, in value_at at main\.cpp:3:\d+, called from twice at main\.cpp:6:\d+, called from main at main\.cpp:9:\d+$/);
});

test('a fault in a member function or a header is named by its function and file', async () => {
    const header = 'struct Shape {\n    int sides[3] = {1, 2, 3};\n    int side(int i) const;\n};\n' +
                   'template <typename T> T halve(T a, T b) {\n    return a / b;\n}\n';
    const shapes = '#include "shapes.h"\nint Shape::side(int i) const {\n    return sides[i];\n}\n';
    const member = await run({'shapes.h': header, 'shapes.cpp': shapes,
                              'main.cpp': '#include "shapes.h"\nint main() {\n    Shape s;\n    return s.side(3);\n}\n'});
    assert.match(member.ended.trap,
                 /array index 3 out of bounds for an array of 3, in Shape::side at shapes\.cpp:3:\d+, called from main at main\.cpp:4:\d+$/);
    // A template of a header, placed in the header, whatever it was inlined into.
    const template = await run({'shapes.h': header, 'shapes.cpp': shapes,
                                'main.cpp': '#include "shapes.h"\nint main(int argc, char **) {\n    return halve(4, argc - 1);\n}\n'});
    assert.match(template.ended.trap, /division by zero, in halve<int> at shapes\.h:6:\d+, called from main at main\.cpp:3:\d+$/);
    // Names as a student wrote them.
    const names = [['Shape::side(int) const', 'Shape::side'], ['int halve<int>(int, int)', 'halve<int>'],
                   ['unsigned int count<char>(char const*)', 'count<char>'], ['operator new(unsigned long)', 'operator new'],
                   ['Point::operator<<(int) const', 'Point::operator<<'], ['Grid::operator->()', 'Grid::operator->'],
                   ['bool std::less<int>::operator()(int const&, int const&) const', 'std::less<int>::operator()'],
                   ['std::vector<int, std::allocator<int>>::at(unsigned long)', 'std::vector<int, std::allocator<int>>::at'],
                   ['__original_main', 'main'], ['__main_argc_argv', 'main'], ['operator()(int)', 'operator()']];
    for (const [name, short] of names) assert.equal(shortName(name), short, name);
});

test('a correct program stays silent with the checks on', async () => {
    const {ended, output} = await run({
        'main.cpp': '#include <cstdio>\nint values[10];\nint main() {\n    int sum = 0;\n' +
                    '    for (int i = 0; i < 10; i++) sum += values[i] + (1 << i) + 100 / (i + 1);\n' +
                    '    std::printf("%d\\n", sum);\n    return 0;\n}\n',
    });
    assert.deepEqual(ended, {exitCode: 0});
    assert.deepEqual(output, ['1314']);
});

test('a line table that is not one places nothing and throws nothing', () => {
    const header = [0, 0x61, 0x73, 0x6d, 1, 0, 0, 0];
    const custom = (name, body) => {
        const bytes = [name.length, ...new TextEncoder().encode(name), ...body];
        return [0, bytes.length, ...bytes];
    };
    const modules = [
        [],
        header,
        [...header, 10, 2, 0, 0], // an empty code section, no line table
        [...header, 10, 2, 0, 0, ...custom('.debug_line', [0xff, 0xff, 0xff, 0xff, 5, 0])],
        [...header, 10, 2, 0, 0, ...custom('.debug_line', [40, 0, 0, 0, 5, 0, 4, 0, 99, 0, 0, 0, 1, 1, 1, 0xfb, 0])],
        [...header, 10, 2, 0, 0, ...custom('.debug_line', [20, 0, 0, 0, 4, 0, 10, 0, 0, 0, 1, 1, 1, 0xfb, 14, 13])],
        [...header, 10, 200, 0, 0],
    ];
    for (const bytes of modules) {
        const table = readLineTable(Uint8Array.from(bytes));
        for (const offset of [0, 8, 12, 1000, -1]) assert.equal(table.place(offset), null);
    }
    assert.equal(faultText('division by zero', []), 'division by zero');
});
