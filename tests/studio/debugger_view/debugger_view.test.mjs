// The debugger's side of the page in headless Chromium, with real mouse and
// key events (the DevTools protocol's): breakpoints set and cleared by a
// click on a line's number or F9, said to a screen reader, moving with
// their lines as the text is edited; the stop line shown without taking
// the keyboard; the panel's buttons and keys giving commands only when
// they can act; the stop said, frames chosen, values opened to any depth
// and closed, values changed since the last stop marked, opened rows kept
// open; malformed answers giving less, never an error; axe-core finding
// nothing serious; the panel fitting a phone's width.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, afterEach, before, test} from 'node:test';
import {fileURLToPath} from 'node:url';
import {launch, serve} from '../../web/devtools.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const ROOT = path.resolve(HERE, '..', '..', '..');
const ESBUILD = path.join(ROOT, 'studio', 'node_modules', '.bin', 'esbuild');
const AXE = fs.readFileSync(path.join(ROOT, 'studio/node_modules/axe-core/axe.min.js'), 'utf8');
// How long the page may take to answer a click or key, in seconds (as
// support.mjs's SHORT_WAIT: this test needs none of what it loads).
const SHORT_WAIT = 30;
const SHIFT = 8, CTRL = 2; // the protocol's modifier bits
const VK = {F8: 119, F9: 120, F10: 121, F11: 122, Enter: 13, ' ': 32};

const MAIN = ['#include "dovra/dovra.h"', '', 'struct Ball { int radius; };', '', 'void grow(Ball *ball, int by) {',
              '    int old = ball->radius;', '    ball->radius = old + by;', '}', ''].join('\n');
const LONG = Array.from({length: 200}, (_, i) => `int line${i + 1} = ${i + 1};`).join('\n');

let site, server, browser, page;

before(async () => {
    site = fs.mkdtempSync(path.join(os.tmpdir(), 'dovra-debugger-test-'));
    // (as the site is bundled: Node's own modules, which a module loads
    // only in Node, left out)
    execFileSync(ESBUILD, [path.join(HERE, 'fake_engine.js'), '--bundle', '--format=esm', '--log-level=warning',
                           '--external:node:*',
                           `--outfile=${path.join(site, 'fake_engine.js')}`]);
    fs.copyFileSync(path.join(HERE, 'page.html'), path.join(site, 'index.html'));
    fs.copyFileSync(path.join(ROOT, 'studio/src/page/studio.css'), path.join(site, 'studio.css'));
    const served = await serve(site);
    server = served.server;
    browser = await launch();
    page = await browser.page();
    await page.send('Emulation.setFocusEmulationEnabled', {enabled: true});
    await page.send('Emulation.setDeviceMetricsOverride', {width: 1000, height: 800, deviceScaleFactor: 1, mobile: false});
    await page.navigate(`${served.origin}/index.html`);
    await page.waitFor('!!window.fake', SHORT_WAIT);
});

after(async () => {
    await browser?.close();
    server?.close();
    if (site) fs.rmSync(site, {recursive: true, force: true});
});

afterEach(() => assert.deepEqual(page.errors.splice(0), [], 'errors thrown in the page'));

const evaluate = (expression) => page.evaluate(expression);
const json = async (expression) => JSON.parse(await evaluate(expression));
const take = () => json('fake.take()');
const calls = async () => (await take()).calls;
const said = (selector) => evaluate(`document.querySelector(${JSON.stringify(selector)}).textContent.trim()`);
const EDITOR_SAID = '#editor + [role=status]';
const PANEL_SAID = '.debugger [role=status]';

// A key pressed and let go where the keyboard is.
async function press(key, modifiers = 0) {
    const text = key === 'Enter' ? '\r' : key === ' ' ? ' ' : undefined;
    const event = {key, code: key === ' ' ? 'Space' : key, windowsVirtualKeyCode: VK[key], modifiers};
    await page.key(text ? 'keyDown' : 'rawKeyDown', {...event, ...(text ? {text, unmodifiedText: text} : {})});
    await page.key('keyUp', event);
}

async function clickAt(expression) {
    const r = await json(`JSON.stringify((${expression}).getBoundingClientRect())`);
    assert.ok(r.width > 0 && r.height > 0, `${expression} is not on show`);
    await page.click(r.x + r.width / 2, r.y + r.height / 2);
}

// The gutters' elements on show (not the hidden one each keeps for its width).
const GUTTER = (gutter) => `[...document.querySelectorAll('${gutter} .cm-gutterElement')].filter((e) => e.style.visibility !== 'hidden')`;
const lineNumber = (n) => `${GUTTER('.cm-lineNumbers')}.find((e) => e.textContent === '${n}')`;
// The breakpoints' gutter beside line n.
async function clickBeside(n) {
    const {x, y} = await json(`(() => {
        const gutter = document.querySelector('.cm-breakpoint-gutter').getBoundingClientRect();
        const number = ${lineNumber(n)}.getBoundingClientRect();
        return JSON.stringify({x: gutter.x + gutter.width / 2, y: number.y + number.height / 2});
    })()`);
    await page.click(x, y);
}

async function openProject(files) {
    await evaluate(`fake.editor.open(${JSON.stringify(files)}), fake.editor.view.focus()`);
    await take();
}

async function cursorTo(line) {
    await evaluate(`(() => {
        const view = fake.editor.view;
        view.focus();
        view.dispatch({selection: {anchor: view.state.doc.line(${line}).from + 2}});
    })()`);
}

test('a click on a line number or on the gutter, or F9, sets and clears a breakpoint in any file; each is said', async () => {
    await openProject({'main.cpp': MAIN, 'ball.h': 'struct Ball;\nint f();\n'});
    const dots = async () => json(`JSON.stringify(${GUTTER('.cm-breakpoint-gutter')}.filter((e) => e.querySelector('.cm-breakpoint-dot')).map((d) =>
        ${GUTTER('.cm-lineNumbers')}.find((e) =>
            Math.abs(e.getBoundingClientRect().top - d.getBoundingClientRect().top) < 1).textContent))`);

    await clickAt(lineNumber(3));
    assert.deepEqual(await evaluate('fake.editor.breakpoints()'), {'main.cpp': [3]});
    assert.deepEqual(await dots(), ['3'], 'the dot beside its line, its number still there');
    assert.equal(await said(EDITOR_SAID), 'Breakpoint set at main.cpp:3');
    await clickBeside(6);
    assert.deepEqual(await dots(), ['3', '6']);
    await clickBeside(3);
    assert.deepEqual(await evaluate('fake.editor.breakpoints()'), {'main.cpp': [6]});
    assert.equal(await said(EDITOR_SAID), 'Breakpoint removed at main.cpp:3');
    assert.deepEqual(await calls(), [['breakpoints', {'main.cpp': [3]}], ['breakpoints', {'main.cpp': [3, 6]}],
                                     ['breakpoints', {'main.cpp': [6]}]]);

    // F9 on the cursor's line, in the editor; then in the other file.
    await cursorTo(7);
    await press('F9');
    assert.equal(await said(EDITOR_SAID), 'Breakpoint set at main.cpp:7');
    assert.deepEqual(await dots(), ['6', '7']);
    await press('F9');
    assert.equal(await said(EDITOR_SAID), 'Breakpoint removed at main.cpp:7');
    await press('F9');
    await evaluate("fake.editor.show('ball.h')");
    await cursorTo(2);
    await press('F9');
    assert.equal(await said(EDITOR_SAID), 'Breakpoint set at ball.h:2');
    assert.deepEqual(await evaluate('fake.editor.breakpoints()'), {'ball.h': [2], 'main.cpp': [6, 7]});
    const {calls: reported, keys} = await take();
    assert.deepEqual(reported.at(-1), ['breakpoints', {'ball.h': [2], 'main.cpp': [6, 7]}]);
    assert.equal(reported.length, 4);
    assert.ok(keys.every((k) => k.prevented), 'F9 is the editor\'s');
    assert.equal(await evaluate('fake.editor.view.state.doc.toString()'), 'struct Ball;\nint f();\n', 'nothing typed');

    // A project opened: its breakpoints as kept, those outside the text
    // and malformed ones left out, without a report.
    await evaluate(`fake.editor.setBreakpoints({'main.cpp': [2, 2, 9, 10, 0, -1, 1.5, '3', null], 'ball.h': 'x', 'gone.cpp': [1]})`);
    assert.deepEqual(await evaluate('fake.editor.breakpoints()'), {'main.cpp': [2, 9]});
    for (const junk of ['null', '42', '[1, 2]']) {
        await evaluate(`fake.editor.setBreakpoints(${junk})`);
        assert.deepEqual(await evaluate('fake.editor.breakpoints()'), {}, junk);
    }
    assert.deepEqual(await calls(), []);
});

test('breakpoints move with their lines; a line deleted loses its one, a line joined to another brings it', async () => {
    const DOC = 'one\ntwo\nthree\nfour';
    // Offsets in DOC: line 2 starts at 4, line 3 at 8 (ends at 13), line 4 at 14.
    const cases = [
        ['lines typed above', [3], {from: 0, insert: 'a\nb\n'}, [5]],
        ['a line deleted above', [3], {from: 0, to: 4}, [2]],
        ['typing at the start of its line', [3], {from: 8, insert: 'int '}, [3]],
        ['its text replaced, its line break kept', [3], {from: 8, to: 13, insert: 'THREE'}, [3]],
        ['Enter at its start takes it down with the text', [3], {from: 8, insert: '\n'}, [4]],
        ['Enter at its end leaves it', [3], {from: 13, insert: '\n'}, [3]],
        ['Backspace at its start joins it to the line above', [3], {from: 7, to: 8}, [2]],
        ['Delete at the end of the line above does the same', [2, 3], {from: 7, to: 8}, [2]],
        ['its line deleted with its line break', [2, 3], {from: 8, to: 14}, [2]],
        ['the last line deleted with the break before it', [4], {from: 13, to: 18}, []],
        ['a block replaced across it', [3], {from: 5, to: 16, insert: 'x'}, []],
        ['lines pasted at its start', [1], {from: 0, insert: 'x\ny\n'}, [3]],
        ['the whole text replaced', [1, 3], {from: 0, to: 18, insert: 'new'}, []],
    ];
    for (const [what, lines, change, expected] of cases) {
        await openProject({'main.cpp': DOC});
        await evaluate(`fake.editor.setBreakpoints({'main.cpp': ${JSON.stringify(lines)}})`);
        await evaluate(`fake.editor.view.dispatch({changes: ${JSON.stringify(change)}})`);
        assert.deepEqual((await evaluate('fake.editor.breakpoints()'))['main.cpp'] ?? [], expected, what);
        const reported = (await calls()).filter(([kind]) => kind === 'breakpoints');
        const moved = JSON.stringify(lines) !== JSON.stringify(expected);
        assert.deepEqual(reported, moved ? [['breakpoints', expected.length ? {'main.cpp': expected} : {}]] : [],
                         `${what}: reported once when they moved, else not`);
    }

    // A file changed by another tab, in front or not: its breakpoints move
    // as its text did.
    await openProject({'main.cpp': DOC, 'b.cpp': DOC});
    await evaluate(`fake.editor.setBreakpoints({'main.cpp': [3], 'b.cpp': [2, 4]})`);
    await evaluate(`fake.editor.update({'main.cpp': 'zero\\n' + ${JSON.stringify(DOC)}, 'b.cpp': 'one\\nfour'})`);
    assert.deepEqual(await evaluate('fake.editor.breakpoints()'), {'b.cpp': [2], 'main.cpp': [4]});
    assert.deepEqual((await calls()).filter(([kind]) => kind === 'breakpoints'),
                     [['breakpoints', {'b.cpp': [2], 'main.cpp': [4]}]]);
    // A file removed takes its breakpoints along.
    await evaluate(`fake.editor.removeFile('b.cpp')`);
    assert.deepEqual(await calls(), [['breakpoints', {'main.cpp': [4]}]]);
});

test('showStop brings the file in front, marks and scrolls to the line, leaves the keyboard; an edit clears it', async () => {
    await openProject({'main.cpp': MAIN, 'long.cpp': LONG});
    await evaluate(`fake.editor.setBreakpoints({'long.cpp': [150]})`);
    await evaluate("document.getElementById('run').focus()");
    const stopShown = () => json(`(() => {
        const line = document.querySelector('.cm-stop-line');
        if (!line) return 'null';
        const scroller = document.querySelector('.cm-scroller').getBoundingClientRect();
        const box = line.getBoundingClientRect();
        const marked = document.querySelector('.cm-stop-gutter-line .cm-stop-arrow');
        return JSON.stringify({text: line.textContent, inView: box.top >= scroller.top && box.bottom <= scroller.bottom,
            arrow: !!marked && Math.abs(marked.parentElement.getBoundingClientRect().top - box.top) < 1,
            dot: !!marked?.parentElement.querySelector('.cm-breakpoint-dot'),
            background: getComputedStyle(line).backgroundColor,
            tab: document.querySelector('.tab.active').firstChild.textContent,
            keyboard: document.activeElement.id});
    })()`);

    assert.equal(await evaluate(`fake.editor.showStop('long.cpp', 150)`), true);
    // The editor scrolls at its next measure, a frame later.
    await page.waitFor(`(() => {
        const line = document.querySelector('.cm-stop-line')?.getBoundingClientRect();
        const scroller = document.querySelector('.cm-scroller').getBoundingClientRect();
        return line && line.top >= scroller.top && line.bottom <= scroller.bottom;
    })()`, SHORT_WAIT);
    const shown = await stopShown();
    assert.deepEqual({...shown, background: undefined},
                     {text: 'int line150 = 150;', inView: true, arrow: true, dot: true, background: undefined,
                      tab: 'long.cpp', keyboard: 'run'});
    assert.notEqual(shown.background, 'rgba(0, 0, 0, 0)');

    // The next stop, in the other file: the first mark goes.
    assert.equal(await evaluate(`fake.editor.showStop('./main.cpp', 6)`), true);
    assert.equal((await stopShown()).text, '    int old = ball->radius;');
    await evaluate("fake.editor.show('long.cpp')");
    assert.equal(await stopShown(), null, 'the mark left behind');
    assert.equal(await evaluate(`fake.editor.showStop('long.cpp', 9999)`), true, 'a line beyond the end: the last');
    assert.equal((await stopShown()).text, 'int line200 = 200;');

    // Editing the file clears its mark; so do showStop(null) and a file not in the project.
    await evaluate(`fake.editor.view.dispatch({changes: {from: 0, insert: '// edited\\n'}})`);
    assert.equal(await stopShown(), null, 'edited');
    await evaluate(`fake.editor.showStop('main.cpp', 2)`);
    assert.equal((await stopShown()).text, '');
    await evaluate(`fake.editor.showStop(null)`);
    assert.equal(await stopShown(), null, 'cleared');
    await evaluate(`fake.editor.showStop('main.cpp', 2)`);
    assert.equal(await evaluate(`fake.editor.showStop('other.cpp', 2)`), false);
    assert.equal(await stopShown(), null, 'a file not in the project');
    assert.equal(await evaluate('document.activeElement.id'), 'run');
});

const STATES = `JSON.stringify(Object.fromEntries([...document.querySelectorAll('.debugger-buttons button')].map((b) =>
    [b.textContent, b.getAttribute('aria-disabled') !== 'true'])))`;

test('the buttons and keys give the commands, each only when it can act, from anywhere but a text field', async () => {
    await openProject({'main.cpp': MAIN});
    await take();
    // Hidden, before a debugged run: the keys are the browser's.
    await evaluate("document.getElementById('run').focus()");
    await press('F10');
    assert.deepEqual(await take(), {calls: [], keys: [{key: 'F10', prevented: false}], expanded: []});

    await evaluate('fake.view.show(), fake.view.running()');
    assert.deepEqual(await json(STATES), {'Continue (F8)': false, 'Step over (F10)': false, 'Step into (F11)': false,
                                          'Step out (Shift+F11)': false, 'Pause': true, 'Stop': true});
    await clickAt("document.querySelector('.debugger-continue')");
    await clickAt("document.querySelector('.debugger-pause')");
    // Running, F11 is no step, but it takes no full screen either.
    await press('F11');
    assert.deepEqual(await take(), {calls: [['command', 'pause']], keys: [{key: 'F11', prevented: true}], expanded: []});

    await evaluate("fake.stopAt('first')");
    assert.deepEqual(await json(STATES), {'Continue (F8)': true, 'Step over (F10)': true, 'Step into (F11)': true,
                                          'Step out (Shift+F11)': true, 'Pause': false, 'Stop': true});
    const keys = [['F8', 0, 'continue'], ['F10', 0, 'over'], ['F11', 0, 'into'], ['F11', SHIFT, 'out']];
    const places = [['the editor', 'fake.editor.view.focus()'], ['a button', "document.getElementById('run').focus()"],
                    ['the panel', "document.querySelector('.debugger-over').focus()"], ['nowhere', 'document.activeElement.blur()']];
    for (const [where, focus] of places) {
        for (const [key, modifiers, kind] of keys) {
            await evaluate(`fake.stopAt('first'), ${focus}`);
            await press(key, modifiers);
            assert.deepEqual(await take(), {calls: [['command', kind]], keys: [], expanded: []}, `${key} in ${where}`);
        }
    }
    // A step pressed twice before the program runs is one step.
    await evaluate("fake.stopAt('first'), fake.editor.view.focus()");
    await press('F10');
    await press('F10');
    assert.deepEqual((await take()).calls, [['command', 'over']]);
    assert.equal(await evaluate('fake.editor.view.state.doc.toString()') === MAIN, true, 'nothing typed in the editor');

    // In a text field the keys are the field's; with Ctrl they are not the debugger's.
    await evaluate("fake.stopAt('first'), document.getElementById('field').focus()");
    await press('F10');
    await evaluate("fake.editor.view.focus()");
    await press('F10', CTRL);
    assert.deepEqual(await take(), {calls: [], keys: [{key: 'F10', prevented: false}, {key: 'F10', prevented: false}],
                                    expanded: []});

    // Buttons, by a click and by the keyboard.
    await clickAt("document.querySelector('.debugger-into')");
    await evaluate("fake.stopAt('first'), document.querySelector('.debugger-stop').focus()");
    await press('Enter');
    assert.deepEqual((await take()).calls, [['command', 'into'], ['command', 'stop']]);

    // Ended: nothing acts, and the keys are the browser's again.
    await evaluate('fake.view.ended()');
    assert.ok(Object.values(await json(STATES)).every((on) => !on));
    await clickAt("document.querySelector('.debugger-continue')");
    await press('F8');
    assert.deepEqual(await take(), {calls: [], keys: [{key: 'F8', prevented: false}], expanded: []});
    await evaluate('fake.view.hide()');
});

test('a stop is said and shown with its stack; a frame chosen shows its variables and its place', async () => {
    await evaluate('fake.view.show(), fake.view.running()');
    const stack = () => json(`JSON.stringify([...document.querySelectorAll('.debugger-stack li')].map((li) =>
        li.textContent + (li.firstChild.getAttribute('aria-current') === 'true' ? ' [current]' : '')))`);
    const reasons = [
        [{reason: 'breakpoint'}, 'Stopped at main.cpp:7 (breakpoint)'],
        [{reason: 'step'}, 'Stopped at main.cpp:7 (step)'],
        [{reason: 'pause'}, 'Paused at main.cpp:7'],
        [{reason: 'fault', message: 'Memory fault: read of address 0x0\n  in grow'},
         'Stopped by a fault at main.cpp:7: Memory fault: read of address 0x0 in grow'],
        [{reason: 'pause', file: null, line: null}, 'Paused at a place without source'],
    ];
    for (const [extra, words] of reasons) {
        await evaluate('fake.view.running()');
        assert.equal(await said(PANEL_SAID), '', 'running: nothing left to say');
        await evaluate(`fake.stopAt('first', 0, ${JSON.stringify(extra)})`);
        assert.equal(await said(PANEL_SAID), words);
        assert.equal(await said('.debugger-status'), words);
    }
    // The same words at the next stop are said again.
    await evaluate(`fake.stopAt('first')`);
    await evaluate(`fake.stopAt('first')`);
    assert.equal(await said(PANEL_SAID), 'Stopped at main.cpp:7 (breakpoint)');
    assert.deepEqual(await stack(), ['grow at main.cpp:7 [current]', 'main at main.cpp:14']);
    assert.deepEqual((await json('fake.rows()')).map((r) => r.text), ['ball = 0x10a0', 'by = 5', 'old = 20', 'count = 1']);
    assert.deepEqual(await json(`JSON.stringify([...document.querySelectorAll('.debugger-variables h4')].map((h) => h.textContent))`),
                     ['Arguments', 'Local variables', 'Globals']);
    const by = (await json('fake.rows()'))[1];
    assert.equal(by.said, 'by = 5 (int)', 'the type said');
    assert.equal(await evaluate(`document.querySelectorAll('.var-row')[1].title`), 'int');
    await take();

    await clickAt("document.querySelectorAll('.debugger-stack .frame')[1]");
    assert.deepEqual((await take()).calls, [['select frame', 1], ['show place', 'main.cpp', 14]]);
    assert.deepEqual(await stack(), ['grow at main.cpp:7', 'main at main.cpp:14 [current]']);
    assert.deepEqual((await json('fake.rows()')).map((r) => r.text), ['b = {pos = {x = 1, y = 2}, radius = 20}']);
    // By the keyboard.
    await evaluate("document.querySelector('.debugger-stack .frame').focus()");
    await press('Enter');
    assert.deepEqual((await take()).calls, [['select frame', 0], ['show place', 'main.cpp', 7]]);
    assert.deepEqual(await stack(), ['grow at main.cpp:7 [current]', 'main at main.cpp:14']);

    // Running, the frames are greyed and do nothing; the stop is still there.
    await evaluate('fake.view.running()');
    await clickAt("document.querySelectorAll('.debugger-stack .frame')[1]");
    assert.deepEqual((await take()).calls, []);
    assert.equal(await evaluate(`getComputedStyle(document.querySelector('.debugger-stack')).backgroundColor`), 'rgb(241, 241, 241)');
    await evaluate('fake.view.ended()');
    assert.equal(await said(PANEL_SAID), 'The program ended.');
    assert.deepEqual(await stack(), ['grow at main.cpp:7 [current]', 'main at main.cpp:14'], 'kept, marked as ended');
    assert.equal(await evaluate(`document.querySelector('.debugger').classList.contains('is-ended')`), true);
});

test('malformed stops and parts give less, never an error', async () => {
    await evaluate('fake.view.show()');
    await evaluate(`fake.view.stopped({reason: 'odd', frames: 'x', variables: null})`);
    assert.equal(await said(PANEL_SAID), 'Stopped at a place without source');
    assert.equal(await said('.debugger-variables'), 'No variables here.');
    await evaluate(`fake.view.stopped({reason: 'fault', file: 'main.cpp', line: -3, message: {},
        frames: [null, 7, {name: 5, file: 3, line: 'x'}, {}], selected: 99,
        variables: {args: 'x', locals: [null, 'y', {name: {}, value: {toString() { throw new Error('no'); }}, handle: null},
                                         {name: 'big', value: 'v'.repeat(5000), type: 42, handle: {}}], globals: {}}})`);
    assert.equal(await said(PANEL_SAID), 'Stopped by a fault at main.cpp');
    assert.deepEqual(await json(`JSON.stringify([...document.querySelectorAll('.debugger-stack li')].map((li) => li.textContent))`),
                     ['5', '??']);
    const rows = await json('fake.rows()');
    assert.deepEqual(rows.map((r) => r.text.length), [4, 2007]);
    // Parts that cannot be read, or are no list, or hold nothing.
    for (const [answer, words] of [['() => { throw new Error("gone"); }', 'This value cannot be read.'],
                                   ['() => "parts"', 'This value cannot be read.'],
                                   ['() => [null, 1]', 'Nothing inside.']]) {
        await evaluate(`fake.answerWith(${answer})`);
        await clickAt(`document.querySelectorAll('.var-row')[1]`);
        await page.waitFor(`document.querySelector('.var-list .var-list')?.textContent === ${JSON.stringify(words)}`, SHORT_WAIT);
        await clickAt(`document.querySelectorAll('.var-row')[1]`);
    }
    // A thousand parts and more: the first thousand shown.
    await evaluate(`fake.answerWith(() => Array.from({length: 1500}, (_, i) => ({name: '[' + i + ']', value: String(i), type: 'int', handle: null})))`);
    await clickAt(`document.querySelectorAll('.var-row')[1]`);
    await page.waitFor(`document.querySelectorAll('.var-row').length === 1002`, SHORT_WAIT);
    assert.equal(await said('.var-list .var-list > li:last-child'), '… and 500 more');
    await evaluate('fake.answerWith(undefined)');
    await take();
});

// Waits until none of the rows on show is being read (and they are
// `count`, when given).
async function rowsSettled(count = null) {
    await page.waitFor(`${count === null ? '' : `document.querySelectorAll('.var-row').length === ${count} &&`}
        ![...document.querySelectorAll('.var-note')].some((n) => n.textContent === 'Reading…')`, SHORT_WAIT);
    return json('fake.rows()');
}

test('a value opens by Enter, Space or a click to any depth, and closes again', async () => {
    await evaluate("fake.view.show(), fake.stopAt('first')");
    await take();
    const row = (name) => `[...document.querySelectorAll('.var-row')].find((r) => r.querySelector('.var-name').textContent === '${name}')`;
    await evaluate(`${row('ball')}.focus()`);
    await press('Enter');
    await rowsSettled(5);
    await evaluate(`${row('*ball')}.focus()`);
    await press(' ');
    await rowsSettled(7);
    await clickAt(row('pos'));
    const rows = await rowsSettled(9);
    assert.deepEqual(rows.slice(0, 6).map((r) => [r.path, r.depth, r.text, r.expanded]), [
        ['ball', 0, 'ball = 0x10a0', 'true'],
        ['ball.*ball', 1, '*ball = {pos = {x = 1, y = 2}, radius = 20}', 'true'],
        ['ball.*ball.pos', 2, 'pos = {x = 1, y = 2}', 'true'],
        ['ball.*ball.pos.x', 3, 'x = 1', null],
        ['ball.*ball.pos.y', 3, 'y = 2', null],
        ['ball.*ball.radius', 2, 'radius = 20', null],
    ]);
    assert.deepEqual((await take()).expanded, ['ball', '*ball', 'pos']);

    // Closed, its parts go; opened again, it shows its own parts only.
    await evaluate(`${row('ball')}.focus()`);
    await press('Enter');
    assert.deepEqual((await rowsSettled(4)).map((r) => r.path), ['ball', 'by', 'old', 'count']);
    assert.equal((await json('fake.rows()'))[0].expanded, 'false');
    await press('Enter');
    assert.deepEqual((await rowsSettled(5)).map((r) => [r.path, r.expanded]),
                     [['ball', 'true'], ['ball.*ball', 'false'], ['by', null], ['old', null], ['count', null]]);
    await evaluate(`${row('ball')}.click()`);
    await rowsSettled(4);
});

test('a value changed since the last stop is marked and said; opened rows stay open from stop to stop', async () => {
    await evaluate("fake.view.show(), fake.stopAt('first')");
    const row = (name) => `[...document.querySelectorAll('.var-row')].find((r) => r.querySelector('.var-name').textContent === '${name}')`;
    for (const [name, count] of [['ball', 5], ['*ball', 7], ['pos', 9]]) {
        await clickAt(row(name));
        await rowsSettled(count);
    }
    assert.ok((await json('fake.rows()')).every((r) => !r.changed), 'nothing marked at a first stop');
    await take();
    // The keyboard on a part: it is there again after the stop.
    await evaluate(`${row('radius')}.focus()`);

    await evaluate("fake.view.running(), fake.stopAt('second')");
    const rows = await rowsSettled(10);
    assert.deepEqual(rows.map((r) => [r.path, r.changed]), [
        ['ball', false], ['ball.*ball', true], ['ball.*ball.pos', false], ['ball.*ball.pos.x', false],
        ['ball.*ball.pos.y', false], ['ball.*ball.radius', true], ['by', false], ['old', true], ['fresh', false],
        ['count', true],
    ]);
    assert.deepEqual((await take()).expanded, ['ball', '*ball', 'pos'], 'read again');
    assert.equal(rows[5].said, 'radius = 25 (int), changed');
    assert.equal(await evaluate(`getComputedStyle(${row('old')}.querySelector('.var-value')).fontWeight`), '700');
    assert.equal(await evaluate(`getComputedStyle(${row('by')}.querySelector('.var-value')).fontWeight`), '400');
    assert.equal(await evaluate('document.activeElement.dataset.path'), JSON.stringify(['args', 'ball', '*ball', 'radius']));

    // main's frame was not looked at in the first stop: nothing to compare.
    await clickAt("document.querySelectorAll('.debugger-stack .frame')[1]");
    assert.deepEqual((await json('fake.rows()')).map((r) => r.changed), [false]);
    // The same values again: nothing changed since.
    await evaluate("fake.view.running(), fake.stopAt('second')");
    assert.ok((await rowsSettled(10)).every((r) => !r.changed));
    // A frame of the same function at another depth is another call.
    await evaluate("fake.view.running(), fake.stopAt('deeper')");
    assert.deepEqual((await rowsSettled(4)).map((r) => [r.path, r.changed]),
                     [['ball', false], ['by', false], ['old', false], ['count', false]]);
    // The frame below, grow's earlier call, is the one seen before, at its depth.
    await clickAt("document.querySelectorAll('.debugger-stack .frame')[1]");
    assert.deepEqual((await rowsSettled(9)).filter((r) => r.changed).map((r) => r.path), ['count']);
    // A new run compares nothing with the last.
    await evaluate("fake.view.ended(), fake.view.running(), fake.stopAt('first')");
    assert.ok((await rowsSettled(9)).every((r) => !r.changed));
    await take();
});

// The serious and critical violations axe finds now: ["rule: element", ...].
async function violations() {
    if (!await evaluate("typeof axe === 'object'")) await evaluate(AXE);
    return json(`axe.run(document, {resultTypes: ['violations']}).then((r) => JSON.stringify(
        r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
            .flatMap((v) => v.nodes.map((n) => v.id + ': ' + n.target.join(' ')))))`);
}

test('axe finds nothing serious: breakpoints and a stop in the editor, the panel stopped, running, ended', async () => {
    await openProject({'main.cpp': MAIN, 'long.cpp': LONG});
    await evaluate(`fake.editor.setBreakpoints({'main.cpp': [6, 7]}), fake.editor.showStop('main.cpp', 7)`);
    await evaluate("fake.view.show(), fake.view.running(), fake.stopAt('first', 0, {reason: 'fault', message: 'Memory fault'})");
    await rowsSettled();
    if (!await evaluate("!!document.querySelector('.var-row[aria-expanded=true]')")) {
        await clickAt("document.querySelector('.var-row[aria-expanded=false]')");
        await rowsSettled();
    }
    assert.deepEqual(await violations(), [], 'stopped');
    await evaluate('fake.view.running()');
    assert.deepEqual(await violations(), [], 'running');
    await evaluate('fake.view.ended()');
    assert.deepEqual(await violations(), [], 'ended');
    await evaluate('fake.view.hide()');
    await take();
});

test('at a phone\'s width the panel fits, its buttons wrapping', async () => {
    await page.send('Emulation.setDeviceMetricsOverride', {width: 360, height: 740, deviceScaleFactor: 2, mobile: true});
    try {
        await evaluate("fake.view.show(), fake.stopAt('first')");
        await rowsSettled();
        assert.ok(await evaluate("!!document.querySelector('.var-row[aria-expanded=true]')"), 'parts open');
        const fits = await json(`(() => {
            const panel = document.querySelector('.debugger');
            const right = Math.max(...[...panel.querySelectorAll('*')].map((e) => e.getBoundingClientRect().right));
            return JSON.stringify({right: right <= document.documentElement.clientWidth, panel: panel.scrollWidth <= panel.clientWidth,
                                   page: document.documentElement.scrollWidth <= document.documentElement.clientWidth});
        })()`);
        assert.deepEqual(fits, {right: true, panel: true, page: true});
    } finally {
        await page.send('Emulation.setDeviceMetricsOverride', {width: 1000, height: 800, deviceScaleFactor: 1, mobile: false});
        await evaluate('fake.view.hide()');
        await take();
    }
});
