// The studio's compiler and runtime in Node, as the page's workers run them:
// the repository's programs compiled against the prebuilt package draw the
// native replay's pixels; a click reaches a program blocked in its wait;
// traps, exit codes, exceptions and compile errors are told in one line.
import assert from 'node:assert/strict';
import path from 'node:path';
import {test} from 'node:test';
import {Worker} from 'node:worker_threads';
import {EXCEPTIONS_MESSAGE, compileProject} from '../../studio/src/compiler/compile.js';
import {InputWriter, createInputBuffer} from '../../studio/src/runtime/input_queue.js';
import {runProgram} from '../../studio/src/runtime/program.js';
import {ROOT, applyBoxes, differingPixels, loadFonts, loadSdk, nativeReplay, projectFrom, recordingPage} from './support.mjs';

const sdk = loadSdk();
const fonts = loadFonts();
const encode = (text) => new TextEncoder().encode(text);

async function build(files) {
    const result = await compileProject(files, sdk);
    assert.ok(result.ok, result.output);
    return new WebAssembly.Module(result.wasm);
}

// Replays `script` from start-up, as DOVRA_REPLAY does on the desktop.
function replay(module, script) {
    const page = recordingPage();
    const ended = runProgram({module, env: ['DOVRA_REPLAY=DOVRA.SCR'], fonts, script: encode(script), page});
    return {ended, frame: page.graphics().last};
}

const CONE_SCRIPT = [
    'DOVRA_PERIODIC(3);', 'DOVRA_MOUSE(-250, 233);', 'DOVRA_MOUSE(-250, 233);', 'DOVRA_PERIODIC(5);',
    'DOVRA_MOUSE(-250, 163);', 'DOVRA_MOUSE(0, 60);', 'DOVRA_KBD(113);', 'DOVRA_PERIODIC(12);', '',
].join('\n');

test('programs of several files draw the native replay\'s pixels, text included', async () => {
    const cases = [
        ['cone builder', projectFrom(path.join(ROOT, 'app')), 'app/cone_builder', CONE_SCRIPT],
        ['bouncing ball', projectFrom(path.join(ROOT, 'examples/bouncing_ball')),
         'examples/bouncing_ball/bouncing_ball', 'DOVRA_PERIODIC(40);\n'],
    ];
    for (const [name, files, native, script] of cases) {
        const {ended, frame} = replay(await build(files), script);
        assert.deepEqual(ended, {exitCode: 0}, name);
        assert.equal(differingPixels(frame, nativeReplay(native, script)), 0, name);
    }
});

// The program's end in a replay (exit()) came after static destructors had
// emptied the backend's list of windows: the page kept the first, blank
// frame, where the native replay ends with the blue disc in the red one.
test('a replay ends with the last picture its program drew', async () => {
    const module = await build({'main.cpp': '#include "dovra/dovra.h"\nint main() {\n' +
        '    DOVRA_startup(nullptr, nullptr, nullptr, SW_SHOWNORMAL);\n    DOVRA_clear_window();\n' +
        '    DOVRA_draw_circle(2, 0, 0, 50);\n    int x = 0, y = 0;\n' +
        '    while (DOVRA_next_event(&x, &y, nullptr) != DOVRA_EXIT) DOVRA_draw_circle(4, 0, 0, 20);\n' +
        '    DOVRA_shutdown();\n}\n'});
    const {ended, frame} = replay(module, 'DOVRA_MOUSE(5, 5);\n');
    assert.deepEqual(ended, {exitCode: 0});
    const at = (x, y) => frame.pixels[(frame.height / 2 - y) * frame.width + Math.floor(frame.width / 2) + x] & 0xFFFFFF;
    assert.deepEqual([at(0, 0), at(35, 0)], [0x0000FF, 0xFF0000]);
});

test('a replay stopped by a line it cannot play ends with its own exit code', async () => {
    const module = await build(projectFrom(path.join(ROOT, 'examples/click_shapes')));
    const {ended, frame} = replay(module, 'DOVRA_MOUSE(50, 30);\nDOVRA_NOTHING;\n');
    assert.deepEqual(ended, {exitCode: 3});
    assert.ok(frame, 'its window keeps a picture');
});

test('a click reaches a program blocked in its wait, and the close box ends it', async () => {
    const module = await build(projectFrom(path.join(ROOT, 'examples/click_shapes')));
    const buffer = createInputBuffer();
    const input = new InputWriter(buffer);
    const worker = new Worker(new URL('./run_in_worker.mjs', import.meta.url), {workerData: {module, buffer, fonts}});
    const windows = {};
    const ended = await new Promise((resolve, reject) => {
        let clicked = false;
        worker.on('error', reject);
        worker.on('message', (m) => {
            if (m.call === 'createWindow') windows[m.args[0]] = {title: m.args[1], width: m.args[2], height: m.args[3]};
            if (m.call === 'resizeWindow') Object.assign(windows[m.args[0]], {width: m.args[1], height: m.args[2]});
            if (m.call === 'present') windows[m.args[0]].last = applyBoxes(windows[m.args[0]].last, ...m.args.slice(1));
            if (m.call === 'ended') resolve(m.result);
            const graphics = Object.keys(windows).find((id) => windows[id].title === 'DOVRA Graphics');
            if (!clicked && graphics !== undefined && windows[graphics].last) {
                clicked = true;
                const {width, height} = windows[graphics];
                // A click 50 right of and 30 above the centre; then the close box.
                setTimeout(() => {
                    input.push([0, +graphics, (width >> 1) + 50, (height >> 1) - 30]);
                    setTimeout(() => input.push([4, +graphics]), 300);
                }, 300);
            }
        });
    });
    assert.deepEqual(ended, {exitCode: 0});
    const graphics = Object.values(windows).find((w) => w.title === 'DOVRA Graphics');
    assert.equal(differingPixels(graphics.last, nativeReplay('examples/click_shapes/click_shapes', 'DOVRA_MOUSE(50, 30);\n')), 0);
});
test('a replay drawing faster than a screen shows sends the page a frame in 16 ms at most, and its last picture', async () => {
    const script = 'DOVRA_PERIODIC(3000);\n';
    const module = await build(projectFrom(path.join(ROOT, 'examples/bouncing_ball')));
    const page = recordingPage();
    const started = performance.now();
    const ended = runProgram({module, env: ['DOVRA_REPLAY=DOVRA.SCR'], fonts, script: encode(script), page});
    const elapsed = performance.now() - started;
    assert.deepEqual(ended, {exitCode: 0});
    const shown = page.graphics().frames;
    // The first frame, one each 16 ms, the last.
    assert.ok(shown <= elapsed / 16 + 2, `${shown} frames in ${Math.round(elapsed)} ms`);
    assert.equal(differingPixels(page.graphics().last, nativeReplay('examples/bouncing_ball/bouncing_ball', script)), 0);
});

const program = (body) => ({'main.cpp': `#include "dovra/dovra.h"
#include <cstdlib>
#include <vector>
volatile int zero = 0;
int main() {
    DOVRA_startup(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
    DOVRA_draw_circle(2, 0, 0, 50);
    ${body}
    DOVRA_shutdown();
    return 0;
}
`});

test('how a run ends is told in one line, a fault with its place', async () => {
    const cases = [
        ['return 3;', {exitCode: 3}],
        ['std::exit(7);', {exitCode: 7}],
        ['return 100 / zero;', {trap: /^the program stopped: division by zero, in main at main\.cpp:8:16$/}],
        ['std::abort();', {trap: /^the program stopped: abort\(\) or a failed check \(a trap\), in main at main\.cpp:8:\d+$/}],
        ['*reinterpret_cast<volatile int *>(0xFFFFFFF0u) = 1;',
         {trap: /^the program stopped: a memory access out of bounds, in main at main\.cpp:8:\d+$/}],
        ['std::vector<int> v(4); volatile int *p = v.data(); return p[1 << 29];',
         {trap: /^the program stopped: a memory access out of bounds, in main at main\.cpp:8:\d+$/}],
    ];
    for (const [body, expected] of cases) {
        const page = recordingPage();
        const files = program(body);
        const built = await compileProject(files, sdk);
        const ended = runProgram({module: await build(files), wasmBytes: built.wasm, fonts, page});
        assert.equal(ended.exitCode, expected.exitCode, body);
        if (expected.trap) assert.match(ended.trap, expected.trap, body);
        else assert.equal(ended.trap, undefined, body);
        assert.ok(page.graphics(), body + ': it ran');
    }
    // Without the program's bytes the places of a trap are not known.
    const ended = runProgram({module: await build(program('std::abort();')), fonts, page: recordingPage()});
    assert.deepEqual(ended, {trap: 'the program stopped: abort() or a failed check (a trap)'});
});

test('compile errors come as clang prints them, with their lines; exceptions in one line', async () => {
    const broken = await compileProject({'main.cpp': 'int main() {\n    int x = ;\n    return 0;\n}\n'}, sdk);
    assert.equal(broken.ok, false);
    assert.match(broken.output, /^main\.cpp:2:13: error: expected expression$/m);
    assert.deepEqual(broken.diagnostics.map((d) => [d.file, d.line, d.column, d.severity]), [['main.cpp', 2, 13, 'error']]);

    const throwing = await compileProject({'main.cpp': 'int main() { throw 1; }\n'}, sdk);
    assert.equal(throwing.ok, false);
    assert.equal(throwing.output.split('\n')[0], EXCEPTIONS_MESSAGE);

    const header = await compileProject({'main.cpp': '#include "shapes.h"\nint main() { return area(); }\n',
                                         'shapes.h': 'int area() { return missing; }\n'}, sdk);
    assert.ok(header.diagnostics.some((d) => /shapes\.h$/.test(d.file) && d.line === 1 && d.severity === 'error'));
});
