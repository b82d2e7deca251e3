// A running program's mistakes told beside its picture, each at the
// student's line (run_hints.js), with the studio's compiler and runtime in
// Node: a program that ends without ever waiting for an event (at the line
// where main ends), one busy for 2 seconds without waiting (at its loop),
// each repair the package makes (at the call, not in the package), a
// drawing wholly outside the window (once); the log's lines and the list of
// drawings as they were.
import assert from 'node:assert/strict';
import {test} from 'node:test';
import {compileProject} from '../../studio/src/compiler/compile.js';
import {runProgram} from '../../studio/src/runtime/program.js';
import {BUSY_MS, MOST_HINTS} from '../../studio/src/runtime/run_hints.js';
import {loadFonts, loadSdk, recordingPage} from './support.mjs';

const sdk = loadSdk();
const fonts = loadFonts();
const START = '    DOVRA_startup(nullptr, nullptr, nullptr, SW_SHOWNORMAL);';

// The line of `file` (its text) that holds `marker`, from 1.
function lineOf(text, marker) {
    const index = text.split('\n').findIndex((line) => line.includes(marker));
    assert.ok(index >= 0, `no line holds ${marker}`);
    return index + 1;
}

async function build(files) {
    const built = await compileProject(files, sdk);
    assert.ok(built.ok, built.output);
    return {module: new WebAssembly.Module(built.wasm), bytes: built.wasm};
}

// Runs a built program to its end (or stops it after `stopAfterMs`, as Stop
// would): how it ended, every hint message posted, the last of each hint,
// and the files it was asked to keep (`keep`, named in `env`).
function run({module, bytes}, {env = [], keep = [], stopAfterMs = 0, hints = true} = {}) {
    const posted = [];
    const started = performance.now();
    const ended = runProgram({
        module, wasmBytes: bytes, fonts, page: recordingPage(), env, keep,
        onHint: hints ? (hint) => posted.push(hint) : null,
        shouldStop: () => (stopAfterMs && performance.now() - started > stopAfterMs ? 'asked' : null),
    });
    const last = new Map();
    for (const hint of posted) last.set(hint.id, hint);
    const files = Object.fromEntries(Object.entries(ended.files ?? {}).map(([n, b]) => [n, new TextDecoder().decode(b)]));
    return {ended, posted, hints: [...last.values()], files};
}

const summary = (hints) => hints.map((h) => [h.kind, h.file, h.line]);

test('a program that ends without waiting for an event is told to end main with the event loop, where main ends', async () => {
    const drawAndReturn = ['#include "dovra/dovra.h"', 'int main() {', START, '    DOVRA_clear_window();',
                           '    DOVRA_draw_circle(2, 0, 0, 50);', '    DOVRA_shutdown();', '    return 0; // ends', '}', '']
        .join('\n');
    const winMain = ['#include "dovra/dovra.h"',
                     'int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {',
                     '    DOVRA_startup(instance, previous, command_line, show);',
                     '    if (show > 1000)', '        DOVRA_draw_circle(3, 0, 0, 50);', '    return 0; // ends', '}', ''].join('\n');
    const noReturn = ['#include "dovra/dovra.h"', 'void scene();', 'int main() {', START, '    scene();', '} // ends', '']
        .join('\n');
    const scene = '#include "dovra/dovra.h"\nvoid scene() {\n    DOVRA_draw_circle(2, 0, 0, 50);\n}\n';
    for (const [what, files, file] of [
        ['main returns after drawing', {'main.cpp': drawAndReturn}, 'main.cpp'],
        ['WinMain returns', {'main.cpp': winMain}, 'main.cpp'],
        ['main falls off its end; a helper of another file drew', {'main.cpp': noReturn, 'scene.cpp': scene}, 'main.cpp'],
    ]) {
        const {ended, hints} = run(await build(files));
        assert.deepEqual(ended, {exitCode: 0}, what);
        assert.deepEqual(summary(hints), [['no event loop', file, lineOf(files[file], '// ends')]], what);
        assert.match(hints[0].text, new RegExp('^The program ended without ever waiting for an event: the picture shows only ' +
                                                '.*while \\(DOVRA_next_event\\(&x, &y, &key\\) != DOVRA_EXIT\\) \\{ \\.\\.\\. \\}$'), what);
    }

    // Not told: a program that waited (once is enough), one without a
    // window, one stopped by a fault.
    for (const [what, main] of [
        ['waits once', `#include "dovra/dovra.h"\nint main() {\n${START}\n    DOVRA_set_animation(ANIM_MODE_STEP);\n` +
                       '    DOVRA_next_event(nullptr, nullptr, nullptr);\n    DOVRA_shutdown();\n}\n'],
        ['no window', '#include <cstdio>\nint main() {\n    std::printf("hello\\n");\n}\n'],
        ['a fault', `#include "dovra/dovra.h"\nint main() {\n${START}\n    volatile int zero = 0;\n    return 1 / zero;\n}\n`],
    ]) {
        const {hints} = run(await build({'main.cpp': main}));
        assert.deepEqual(hints, [], what);
    }
});

test('a program busy for 2 seconds without waiting is told that the picture shows only at a wait, at its loop', async () => {
    const spin = '#include "dovra/dovra.h"\nvoid spin() {\n    DOVRA_draw_circle(2, 0, 0, 50);\n' +
                 '    for (volatile unsigned turns = 0;; turns++) { // busy\n    }\n}\n';
    const main = `#include "dovra/dovra.h"\nvoid spin();\nint main() {\n${START}\n    spin();\n}\n`;
    const {ended, hints} = run(await build({'main.cpp': main, 'spin.cpp': spin}), {stopAfterMs: BUSY_MS + 1000});
    assert.equal(ended.stopped, 'asked');
    assert.deepEqual(summary(hints), [['busy', 'spin.cpp', lineOf(spin, '// busy')]]);
    assert.match(hints[0].text, /run 2 seconds without waiting for an event.*the picture shows only when it waits/);

    // Waiting as it goes, a program is never busy, however long it runs;
    // nor before it has a window.
    const ticks = `#include "dovra/dovra.h"\nint main() {\n${START}\n    DOVRA_set_animation(ANIM_MODE_RUN);\n` +
                  '    for (int tick = 0; DOVRA_next_event(nullptr, nullptr, nullptr) == DOVRA_PERIODIC; tick++) {\n' +
                  '        for (volatile int i = 0; i < 200000; i++) {\n        }\n        DOVRA_draw_circle(tick % 24, 0, 0, 50);\n' +
                  '    }\n}\n';
    const before = '#include "dovra/dovra.h"\nint main() {\n    for (volatile unsigned turns = 0;; turns++) {\n    }\n' +
                   `${START}\n}\n`;
    for (const [what, program] of [['waits', ticks], ['no window yet', before]]) {
        const quiet = run(await build({'main.cpp': program}), {stopAfterMs: BUSY_MS + 1500});
        assert.equal(quiet.ended.stopped, 'asked', what);
        assert.deepEqual(quiet.hints, [], what);
    }
});

// [the call, kind, the words] of shapes.cpp's drawing function, one a line.
const REPAIRS = [
    ['DOVRA_draw_circle(99, 0, 0, 10);', 'colour', /^Colour 99 is not one of the 24 colours \(0 to 23\), so it was drawn red\.$/],
    ['DOVRA_draw_circle(3, 0, 0, -5);', 'radius', /^A radius of -5 is not possible, so the circle was drawn with radius 5\.$/],
    ['DOVRA_draw_rectangle(4, 0, 0, 9, 9, -3);', 'width', /^A line width of -3 is not possible, so width 3 was used\.$/],
    ['DOVRA_draw_triangle(5, 0, 0, 9, 0, 0, 9, -2);', 'width', /^A line width of -2 is not possible, so width 2 was used\.$/],
    ['DOVRA_draw_text(0, 0, 0, -20, "a");', 'size', /^A text size of -20 is not possible, so size 20 was used\.$/],
    ['DOVRA_draw_text(0, 0, 0, 200, "b");', 'size too large', /^A text size of 200 is too large \(127 at most\), so size 127 was used\.$/],
    ['DOVRA_draw_printf(0, -290, 0, 12, "%1500d", 7);', 'text cut', /^The text has 1500 characters, but DOVRA_draw_printf draws at most 1023/],
    ['OutputDebugStringA("my own note\\n");', 'message', /^The program says: my own note$/],
    ['DOVRA_draw_circle(6, 400, 0, 5);', 'outside',
     /^The magenta circle at \(400,0\), radius 5 is wholly outside the window \(x from -297 to 297, y from -247 to 248\), so it does not show\.$/],
];

test('each repair and a drawing wholly outside the window are told at the student\'s call, once a place, counted', async () => {
    const shapes = ['#include "dovra/dovra.h"', 'void shapes() {', ...REPAIRS.map(([call]) => '    ' + call),
                    '    DOVRA_draw_circle(2, 500, 500, 5); // outside again', '    DOVRA_draw_circle(2, 300, 0, 10); // partly in',
                    '    DOVRA_draw_text(40, 0, 0, 12, "c"); // in a loop', '}', ''].join('\n');
    const main = `#include "dovra/dovra.h"\nvoid shapes();\nint main() {\n${START}\n    for (int i = 0; i < 3; i++)\n` +
                 '        shapes();\n    int x, y;\n    char key;\n    DOVRA_set_animation(ANIM_MODE_STEP);\n' +
                 '    DOVRA_next_event(&x, &y, &key);\n}\n';
    const built = await build({'main.cpp': main, 'shapes.cpp': shapes});
    const {ended, hints} = run(built);
    assert.deepEqual(ended, {exitCode: 0});
    const expected = [...REPAIRS.map(([call, kind]) => [kind, 'shapes.cpp', lineOf(shapes, call)]),
                      ['colour', 'shapes.cpp', lineOf(shapes, '// in a loop')]];
    assert.deepEqual(summary(hints), expected);
    REPAIRS.forEach(([call, , words], i) => assert.match(hints[i].text, words, call));
    // The outside drawing is told once a run; each repair at a place three times over.
    assert.deepEqual(hints.map((h) => h.count), [...REPAIRS.map(([, kind]) => (kind === 'outside' ? 1 : 3)), 3]);
});

test('the log\'s lines and the list of drawings stay as they were', async () => {
    const main = `#include "dovra/dovra.h"\nint main() {\n${START}\n    DOVRA_draw_circle(99, 0, 0, -5);\n` +
                 '    DOVRA_draw_text(1, 0, 0, -200, "t");\n    DOVRA_draw_rectangle(2, 900, 900, 950, 950, -1);\n' +
                 '    DOVRA_draw_printf(3, 0, 0, 12, "%1100d", 1);\n    DOVRA_set_animation(ANIM_MODE_STEP);\n' +
                 '    DOVRA_next_event(nullptr, nullptr, nullptr);\n}\n';
    const built = await build({'main.cpp': main});
    const options = {env: ['DOVRA_LOG=/log.txt', 'DOVRA_DRAWINGS=/drawings.txt'], keep: ['log.txt', 'drawings.txt']};
    const told = run(built, options);
    assert.equal(told.hints.length, 7);
    // (the text of 1100 characters cut at 1023, then its description)
    const cut = 'green text at (0,0), "' + ' '.repeat(1023 - 'green text at (0,0), "'.length);
    const log = ['Illegal color 99; using RED.', 'Radius of -5 not possible, using radius 5', 'red circle at (0,0), radius 5',
                 'ptsize of -200 not possible, using ptsize 200', 'ptsize of 200 not possible, using ptsize 127',
                 'white text at (0,0), "t"', 'Width of -1 not possible, using width 1',
                 'red rectangle with bounding box (900,950) to (950,900) with line width 1',
                 cut];
    assert.deepEqual(told.files['log.txt'].split('\n').filter(Boolean), log);
    assert.deepEqual(told.files['drawings.txt'].split('\n').filter(Boolean),
                     ['red circle at (0,0), radius 5', 'white text at (0,0), "t"',
                      'red rectangle with bounding box (900,950) to (950,900) with line width 1',
                      cut]);
    const quiet = run(built, {...options, hints: false});
    assert.deepEqual(quiet.files, told.files);
    assert.deepEqual(quiet.posted, []);
});

test('a run gets a bounded number of hints, and a repair repeated without end one hint whose count goes up now and then', async () => {
    const lines = Array.from({length: MOST_HINTS + 5}, (_, i) => `    DOVRA_draw_circle(${100 + i}, 0, 0, 1);`);
    const many = `#include "dovra/dovra.h"\nint main() {\n${START}\n    DOVRA_set_logging(0);\n${lines.join('\n')}\n` +
                 '    for (int i = 0; i < 3000; i++)\n        DOVRA_draw_circle(-1, 0, 0, 1); // again\n' +
                 '    DOVRA_set_animation(ANIM_MODE_STEP);\n    DOVRA_next_event(nullptr, nullptr, nullptr);\n}\n';
    const {hints, posted} = run(await build({'main.cpp': many}));
    assert.equal(hints.length, MOST_HINTS + 1);
    assert.deepEqual(hints.slice(0, MOST_HINTS).map((h) => h.line), lines.slice(0, MOST_HINTS).map((l) => lineOf(many, l)));
    assert.equal(hints[MOST_HINTS].kind, 'more');
    assert.match(hints[MOST_HINTS].text, /more than 20/);

    const again = `#include "dovra/dovra.h"\nint main() {\n${START}\n    DOVRA_set_logging(0);\n` +
                  '    for (int i = 0; i < 3000; i++)\n        DOVRA_draw_circle(-1, 0, 0, 1); // again\n' +
                  '    DOVRA_set_animation(ANIM_MODE_STEP);\n    DOVRA_next_event(nullptr, nullptr, nullptr);\n}\n';
    const repeated = run(await build({'main.cpp': again}));
    assert.deepEqual(summary(repeated.hints), [['colour', 'main.cpp', lineOf(again, '// again')]]);
    assert.equal(repeated.hints[0].count, 3000);
    assert.ok(repeated.posted.length < 100, `${repeated.posted.length} messages for one hint`);
    assert.ok(posted.length < 200);
});
