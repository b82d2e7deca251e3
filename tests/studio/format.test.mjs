// Format without a browser: clang-format compiled to WebAssembly lays out
// DOVRA programs as the machine's own clang-format does with the
// repository's .clang-format, leaves the package's own files as they are,
// refuses a bad style or a file that is not C++ in plain words and recovers
// when it fails on a file; the editor gets one transaction of the smallest
// changes, one undo step; the site gets the formatter's files and the
// package's style.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {describe, test} from 'node:test';
import {pathToFileURL} from 'node:url';
import {FormatError, PACKAGE_STYLE, canFormat, formatSource} from '../../studio/src/format/clang_format.js';
import {formatChanges, formatKeymap, formatTransaction, formatView} from '../../studio/src/format/format_command.js';
import {breakpointGutter, breakpointLines, setBreakpointLines} from '../../studio/src/page/breakpoint_gutter.js';
import {copyFormatter, formatterDefine} from '../../studio/tools/formatter-files.mjs';
import {ROOT} from './support.mjs';

const modules = path.join(ROOT, 'studio', 'node_modules');
const load = (file) => import(pathToFileURL(path.join(modules, file)).href);
const {EditorState} = await load('@codemirror/state/dist/index.js');
const {history, redo, undo} = await load('@codemirror/commands/dist/index.js');
const {keymap} = await load('@codemirror/view/dist/index.js');
const esbuild = await load('esbuild/lib/main.js');

const STYLE_FILE = path.join(ROOT, '.clang-format');
const STYLE = fs.readFileSync(STYLE_FILE, 'utf8');

// Badly laid out programs, as a student may type them.
const SAMPLES = {
    'hello.cpp': `#include "dovra/dovra.h"
int main(){
DOVRA_startup(nullptr,nullptr,nullptr,SW_SHOWNORMAL);DOVRA_clear_window();
  DOVRA_draw_circle(2,0,0,50);   // red, at the centre
\tDOVRA_draw_text(0,-60,-80,14,"Hello, DOVRA");
int x=0,y=0,kind=0;
while((kind=DOVRA_next_event(&x,&y,nullptr))!=DOVRA_EXIT){if(kind==DOVRA_MOUSE)DOVRA_draw_circle(4,x,y,10);}
DOVRA_shutdown();return 0;}
`,
    'shapes.h': `#pragma once
#include <vector>
#include <cstdint>
#include "dovra/dovra.h"
struct Shape{int color;int x;int y;
int size()const{return 10;}
  void draw()const;
};
class Scene
{
public:
Scene(int*counter):counter_(counter){}
void add(const Shape&s){shapes_.push_back(s);++*counter_;}
std::vector<Shape>const&shapes()const{return shapes_;}
private:
std::vector<Shape> shapes_; int*counter_;
};
`,
    'ball.cpp': `#include "dovra/dovra.h"
#include <cstdlib>
#include <cmath>
namespace{
const int RADIUS=20;
struct Ball{double x,y,dx,dy;};
void step(Ball&b){b.x+=b.dx;b.y+=b.dy;
if(std::abs(b.x)>300-RADIUS)b.dx=-b.dx;
if(std::abs(b.y)>250-RADIUS) { b.dy = -b.dy; }
}
}
int main(){DOVRA_startup(nullptr,nullptr,nullptr,SW_SHOWNORMAL);Ball ball{0,0,3,2};DOVRA_set_animation(ANIM_MODE_RUN);
for(int kind=DOVRA_next_event(nullptr,nullptr,nullptr);kind!=DOVRA_EXIT;kind=DOVRA_next_event(nullptr,nullptr,nullptr)){
switch(kind){case DOVRA_PERIODIC:step(ball);DOVRA_clear_window();DOVRA_draw_circle(2,(int)ball.x,(int)ball.y,RADIUS);break;
case DOVRA_KBD: DOVRA_draw_printf(0, -290, 230, 12, "ball at %d, %d, moving by %d and %d each tick, radius %d", (int)ball.x, (int)ball.y, (int)ball.dx, (int)ball.dy, RADIUS);break;
default:break;}}
DOVRA_shutdown();return 0;}
`,
};

// The machine's clang-format on `text` with the repository's style, or
// null when there is none.
function nativeFormat(text, fileName) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'studio-format-'));
    try {
        fs.copyFileSync(STYLE_FILE, path.join(dir, '.clang-format'));
        return execFileSync('clang-format', ['--style=file', `--assume-filename=${path.join(dir, fileName)}`],
                            {input: text, encoding: 'utf8', stdio: ['pipe', 'pipe', 'pipe']});
    } catch (error) {
        if (error.code === 'ENOENT') return null;
        throw error;
    } finally {
        fs.rmSync(dir, {recursive: true, force: true});
    }
}

// A project's files that the package keeps laid out in its style.
const PACKAGE_FILES = [
    ...fs.readdirSync(path.join(ROOT, 'app')).filter((f) => /\.(cpp|h)$/.test(f)).map((f) => path.join('app', f)),
    'examples/bouncing_ball/bouncing_ball.cpp', 'examples/click_shapes/click_shapes.cpp', 'studio/examples/hello.cpp',
];

async function formatError(promise) {
    try {
        await promise;
    } catch (error) {
        return error;
    }
    assert.fail('expected the Format to fail');
}

describe('formatSource', () => {
    test('lays out a program as the machine\'s clang-format does with the package\'s style', async (t) => {
        if (nativeFormat('int x;\n', 'probe.cpp') === null) return t.skip('no clang-format on this machine');
        for (const [name, text] of Object.entries(SAMPLES)) {
            const formatted = await formatSource(text, name, STYLE);
            assert.notEqual(formatted, text, name);
            assert.equal(formatted, nativeFormat(text, name), name);
            assert.equal(await formatSource(formatted, name, STYLE), formatted, `${name}, formatted again`);
        }
    });

    test('leaves the package\'s own files as they are', async () => {
        for (const file of PACKAGE_FILES) {
            const text = fs.readFileSync(path.join(ROOT, file), 'utf8');
            assert.equal(await formatSource(text, path.basename(file)), text, file);
        }
    });

    test('takes the package\'s style from the repository\'s .clang-format, and a student\'s own style', async () => {
        assert.equal(PACKAGE_STYLE, STYLE);
        const text = 'int main(){if(true){return 0;}}\n';
        assert.equal(await formatSource(text, 'main.cpp'),
                     'int main() {\n    if (true) {\n        return 0;\n    }\n}\n');
        assert.equal(await formatSource(text, 'main.cpp', 'BasedOnStyle: LLVM\nIndentWidth: 2\n'),
                     'int main() {\n  if (true) {\n    return 0;\n  }\n}\n');
        // the line ends a file has are kept
        assert.equal(await formatSource('int main(){\r\nreturn 0;}\r\n', 'main.cpp'),
                     'int main() {\r\n    return 0;\r\n}\r\n');
    });

    test('says in one line what is wrong with a style it refuses', async () => {
        const cases = [
            [STYLE + 'IndentWidht: 3\n', /line 9: there is no setting called IndentWidht\.$/],
            [STYLE.replace('IndentWidth: 4', 'IndentWidth: four'),
             /line 2: IndentWidth cannot be four \(it takes a number\)/],
            [STYLE.replace('PointerAlignment: Right', 'PointerAlignment: Centre'),
             /line 6: PointerAlignment cannot be Centre\.$/],
            ['BasedOnStyle: Fancy\n', /line 1: BasedOnStyle cannot be Fancy/],
            ['IndentWidth: 4\nIndentWidth: 2\n', /line 2: IndentWidth is set twice/],
            ['BraceWrapping:\n  AfterClass: sure\n', /line 2: AfterClass cannot be sure \(it takes true or false\)/],
            ['IndentWidth: 4\n\tColumnLimit: 90\n', /line 2: a line is indented with a tab/],
            ['ColumnLimit 100\n', /line 1: each line should be a setting, a colon and its value/],
            ['BasedOnStyle: [LLVM\n', /line 1: .*closing \]/],
            ['Language: Java\nIndentWidth: 8\n', /no settings for C\+\+/],
        ];
        for (const [style, message] of cases) {
            const error = await formatError(formatSource('int main(){return 0;}\n', 'main.cpp', style));
            assert.ok(error instanceof FormatError, style);
            assert.equal(error.reason, 'style', style);
            assert.match(error.message, /^The style in \.clang-format /, style);
            assert.match(error.message, message, style);
            assert.doesNotMatch(error.message, /\n/, style);
        }
        // and formats again with a good one
        assert.equal(await formatSource('int  x;\n', 'main.cpp', STYLE), 'int x;\n');
    });

    test('never formats a file that is not C++', async () => {
        for (const name of ['notes.txt', 'run.scr', '.clang-format', 'README', '.cpp', 'main.cpp.txt']) {
            assert.equal(canFormat(name), false, name);
            const error = await formatError(formatSource('int  x;\n', name, STYLE));
            assert.equal(error.reason, 'not-c++', name);
            assert.match(error.message, /^Only C\+\+ files .* can be formatted/, name);
        }
        for (const name of ['main.cpp', 'shapes.h', 'list.hpp', 'old.cc']) assert.equal(canFormat(name), true, name);
    });

    test('fails in plain words on a file it cannot format, and formats the next one', async () => {
        // nested deeper than the formatter's stack: its WebAssembly traps,
        // and an instance that trapped formats nothing more
        const deep = `int x = ${'('.repeat(1000)}1${')'.repeat(1000)};\n`;
        const error = await formatError(formatSource(deep, 'deep.cpp', STYLE));
        assert.equal(error.reason, 'failed');
        assert.match(error.message, /^deep\.cpp could not be formatted/);
        assert.equal(await formatSource('int main(){return 0;}\n', 'main.cpp', STYLE),
                     'int main() {\n    return 0;\n}\n');
    });
});

describe('formatChanges', () => {
    const apply = (before, changes) => EditorState.create({doc: before}).update({changes}).state.doc.toString();

    test('changes only the white space a Format changes, around the tokens that stay', () => {
        const cases = [
            ['int  x;', 'int x;', [{from: 4, to: 5, insert: ''}]],
            ['a+b;', 'a + b;', [{from: 1, to: 1, insert: ' '}, {from: 2, to: 2, insert: ' '}]],
            ['{\nx;\n}', '{\n    x;\n}', [{from: 2, to: 2, insert: '    '}]],
            ['f(a,b)', 'f(a, b)', [{from: 4, to: 4, insert: ' '}]],
            // a token added: the comment a Format puts after a namespace
            ['namespace {\n}\n', 'namespace {\n} // namespace\n', [{from: 13, to: 13, insert: ' // namespace'}]],
            // tokens moved: sorted includes
            ['#include <b>\n#include <a>\n', '#include <a>\n#include <b>\n', null],
            ['same', 'same', []],
            ['', 'int x;\n', [{from: 0, to: 0, insert: 'int x;\n'}]],
        ];
        for (const [before, after, expected] of cases) {
            const changes = formatChanges(before, after);
            assert.equal(apply(before, changes), after, JSON.stringify(before));
            if (expected) assert.deepEqual(changes, expected, JSON.stringify(before));
        }
    });

    test('turns any text into any other', () => {
        // a seeded mix of tokens and white space; long texts that differ in
        // many places go past the diff's limit and are replaced whole
        let seed = 12345;
        const random = (n) => (seed = (seed * 1103515245 + 12345) & 0x7fffffff) % n;
        const parts = ['a', 'bc', ' ', '  ', '\n', '\t', '(', ')', '{', '}', ';', 'x1', 'é', '😀'];
        const text = (length) => Array.from({length}, () => parts[random(parts.length)]).join('');
        for (const length of [...Array(2000).fill(12), ...Array(20).fill(400), 6000]) {
            const before = text(length);
            const after = text(length);
            assert.equal(apply(before, formatChanges(before, after)), after, JSON.stringify([before, after]));
        }
    });
});

describe('the Format of an editor', () => {
    // A view as formatView uses it: its state, and dispatch.
    const fakeView = (state) => ({
        state,
        dispatched: [],
        dispatch(transaction) {
            const tr = this.state.update(transaction);
            this.dispatched.push(tr);
            this.state = tr.state;
        },
    });
    const MESSY = 'int main(){\nint count=0;\n  for(int i=0;i<3;i++){count+=i;}\n        return count;\n}\n';

    test('is one transaction, one undo step, that keeps the cursor and the breakpoints with their text', async () => {
        const cursor = MESSY.indexOf('count+=') + 2; // inside "count"
        const view = fakeView(EditorState.create({doc: MESSY, selection: {anchor: cursor},
                                                  extensions: [history(), breakpointGutter()]}));
        view.dispatch({effects: setBreakpointLines([2, 4])});
        assert.deepEqual(await formatView(view, 'main.cpp', STYLE), {changed: true});
        assert.equal(view.dispatched.length, 2);
        const formatted = view.state.doc.toString();
        assert.equal(formatted, await formatSource(MESSY, 'main.cpp', STYLE));
        const tr = view.dispatched[1];
        assert.equal(tr.isUserEvent('format'), true);
        // the cursor is still in "count", the breakpoints on their statements
        const head = view.state.selection.main.head;
        assert.equal(formatted.slice(head - 2, head + 3), 'count');
        assert.deepEqual(breakpointLines(view.state).map((n) => view.state.doc.line(n).text.trim()),
                         ['int count = 0;', 'return count;']);

        // typing at once where the Format changed the text is a step of its own
        let changedTo = 0;
        tr.changes.iterChanges((fromA, toA, fromB, toB) => (changedTo = toB));
        view.dispatch({changes: {from: changedTo, insert: 'x'}, userEvent: 'input.type'});
        const step = (command) => command({state: view.state, dispatch: (tr) => (view.state = tr.state)});
        assert.equal(step(undo), true);
        assert.equal(view.state.doc.toString(), formatted);
        assert.equal(step(undo), true);
        assert.equal(view.state.doc.toString(), MESSY);
        assert.deepEqual(breakpointLines(view.state), [2, 4]);
        assert.equal(step(redo), true);
        assert.equal(view.state.doc.toString(), formatted);
    });

    test('dispatches nothing when the file is laid out already, or is not C++', async () => {
        const view = fakeView(EditorState.create({doc: 'int main() {\n    return 0;\n}\n'}));
        assert.deepEqual(await formatView(view, 'main.cpp', STYLE), {changed: false});
        assert.equal(formatTransaction(view.state, view.state.doc.toString()), null);
        const notes = fakeView(EditorState.create({doc: 'int  x;'}));
        assert.equal((await formatError(formatView(notes, 'notes.txt', STYLE))).reason, 'not-c++');
        assert.equal(view.dispatched.length + notes.dispatched.length, 0);
    });

    test('leaves a file that changed while it was formatted as it is', async () => {
        const view = fakeView(EditorState.create({doc: MESSY}));
        const formatting = formatView(view, 'main.cpp', STYLE);
        // typed meanwhile (or another file's tab brought to the front)
        view.state = view.state.update({changes: {from: 0, insert: '// a\n'}}).state;
        const error = await formatError(formatting);
        assert.equal(error.reason, 'changed');
        assert.equal(view.dispatched.length, 0);
        assert.equal(view.state.doc.toString(), '// a\n' + MESSY);
    });

    test('runs on Shift+Alt+F, wherever the keyboard puts F', () => {
        const ran = [];
        const [binding] = EditorState.create({extensions: formatKeymap((view) => ran.push(view))}).facet(keymap).flat();
        const keys = [
            [{key: 'F', code: 'KeyF', shiftKey: true, altKey: true}, true],
            [{key: 'Ï', code: 'KeyF', shiftKey: true, altKey: true}, true], // macOS
            [{key: 'F', code: 'KeyY', shiftKey: true, altKey: true}, true], // Dvorak
            [{key: 'F', code: 'KeyF', shiftKey: true}, false],
            [{key: 'f', code: 'KeyF', altKey: true}, false],
            [{key: 'F', code: 'KeyF', shiftKey: true, altKey: true, ctrlKey: true}, false],
            [{key: 'G', code: 'KeyG', shiftKey: true, altKey: true}, false],
        ];
        for (const [event, runs] of keys) {
            ran.length = 0;
            const view = {};
            const pressed = {ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...event};
            assert.equal(binding.any(view, pressed), runs, JSON.stringify(event));
            assert.deepEqual(ran, runs ? [view] : [], JSON.stringify(event));
        }
    });
});

describe('the formatter in the site', () => {
    test('copies the WebAssembly module and its licences, and leaves them alone when they are there', () => {
        const out = fs.mkdtempSync(path.join(os.tmpdir(), 'studio-formatter-'));
        try {
            const names = copyFormatter(out);
            assert.deepEqual(names, ['clang-format.wasm', 'licences/clang-format.txt']);
            assert.ok(fs.readFileSync(path.join(out, 'clang-format.wasm'))
                .equals(fs.readFileSync(path.join(modules, '@wasm-fmt', 'clang-format', 'clang-format.wasm'))));
            const licence = fs.readFileSync(path.join(out, 'licences', 'clang-format.txt'), 'utf8');
            assert.match(licence, /Apache License, Version 2\.0, with the LLVM Exceptions/);
            assert.match(licence, /MIT License\s+Copyright \(c\) \d+ wasm-fmt/);
            const times = names.map((n) => fs.statSync(path.join(out, n)).mtimeMs);
            fs.utimesSync(path.join(out, names[0]), new Date(1e12), new Date(1e12));
            copyFormatter(out);
            assert.equal(fs.statSync(path.join(out, names[0])).mtimeMs, 1e12);
            assert.equal(fs.statSync(path.join(out, names[1])).mtimeMs, times[1]);
        } finally {
            fs.rmSync(out, {recursive: true, force: true});
        }
    });

    test('the page\'s bundle holds the package\'s style and reads no file for it', async () => {
        const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'studio-formatter-'));
        try {
            // bundled as the site bundles the page
            const built = await esbuild.build({
                entryPoints: [path.join(ROOT, 'studio', 'src', 'format', 'clang_format.js')], bundle: true,
                format: 'esm', target: 'es2022', minify: true, write: false, logLevel: 'silent', external: ['node:*'],
                nodePaths: [modules], define: formatterDefine(),
            });
            const text = built.outputFiles[0].text;
            assert.doesNotMatch(text, /getBuiltinModule|\.\.\/\.clang-format/);
            const bundle = path.join(dir, 'clang_format.mjs');
            fs.writeFileSync(bundle, text);
            const {PACKAGE_STYLE: bundled} = await import(pathToFileURL(bundle).href);
            assert.equal(bundled, STYLE);
        } finally {
            fs.rmSync(dir, {recursive: true, force: true});
        }
    });
});
