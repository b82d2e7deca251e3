// The debugger in the studio's page, in headless Chromium, as a student
// uses it: a breakpoint set with F9 in a helper of a program that keeps a
// std::vector of structs, Run, a click in the picture, the stop at its
// line (marked in the editor, said in the panel) with the call stack and
// every local's value as gdb writes it, the picture drawn so far, steps
// over, into and out by the panel's keys, Continue, the breakpoint removed
// while the program runs, and Pause of an endless loop; a click made while
// the program is stopped is not lost; a fault stops at its line with the
// variables there.
//
// With DOVRA_STUDIO_ROUTE=suspended or unwound (debugger_page_suspended /
// _unwound.test.mjs) the pages have no shared memory, and no way to
// suspend a program either: the same path.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';
import {launch, serve} from '../web/devtools.mjs';
import {SCOOPS, SUM_PAST_END, lineOf} from './debugger_program.mjs';
import {LONG_WAIT, SHORT_WAIT, SITE, typeInto} from './support.mjs';

const ROUTE = process.env.DOVRA_STUDIO_ROUTE || 'shared memory';
const TAKEN_AWAY = {'shared memory': '', suspended: 'delete self.SharedArrayBuffer;',
                    unwound: 'delete self.SharedArrayBuffer; delete WebAssembly.Suspending;'}[ROUTE];


let server, origin, browser, page;

before(async () => {
    ({server, origin} = await serve(SITE));
    browser = await launch();
    page = await browser.page();
    await page.send('Emulation.setDeviceMetricsOverride', {width: 1500, height: 1100, deviceScaleFactor: 1, mobile: false});
    if (TAKEN_AWAY) await page.send('Page.addScriptToEvaluateOnNewDocument', {source: TAKEN_AWAY});
    page.send('Page.navigate', {url: origin + '/'});
    await page.waitFor("window.studio && window.studio.runner && document.getElementById('status').textContent.startsWith('Ready')", LONG_WAIT);
});

after(async () => {
    await browser?.close();
    server?.close();
});

const text = (selector) => page.evaluate(`document.querySelector(${JSON.stringify(selector)})?.textContent ?? null`);
const texts = (selector) => page.evaluate(`JSON.stringify([...document.querySelectorAll(${JSON.stringify(selector)})].map((e) => e.textContent))`).then(JSON.parse);
const panelStatus = () => text('.debugger-status');

async function key(name, code, vk, modifiers = 0) {
    await page.key('rawKeyDown', {key: name, code, windowsVirtualKeyCode: vk, modifiers});
    await page.key('keyUp', {key: name, code, windowsVirtualKeyCode: vk, modifiers});
}
const F9 = () => key('F9', 'F9', 120);
const F8 = () => key('F8', 'F8', 119);
const F10 = () => key('F10', 'F10', 121);
const F11 = () => key('F11', 'F11', 122);
const SHIFT_F11 = () => key('F11', 'F11', 122, 8);

// The cursor on line `line` of the editor, which has the keyboard.
async function cursorTo(line) {
    await page.evaluate(`(() => {
        const view = window.studio.editor.view;
        view.focus();
        view.dispatch({selection: {anchor: view.state.doc.line(${line}).from}});
    })()`);
}

async function stoppedAt(place, reason = 'breakpoint') {
    const words = {breakpoint: 'Stopped at', step: 'Stopped at', pause: 'Paused at'}[reason];
    await page.waitFor(`(document.querySelector('.debugger-status')?.textContent ?? '').startsWith(${JSON.stringify(`${words} ${place}`)})`,
                       SHORT_WAIT).catch(async (e) => {
        throw new Error(`${e.message}; the panel says: ${await panelStatus()}`);
    });
}

// The stack's rows and the variables' top rows as the panel shows them.
const frames = () => texts('.debugger-stack .frame');
const rows = () => page.evaluate(`JSON.stringify([...document.querySelectorAll('.debugger-variables > .var-list > li > .var-row')]
    .map((row) => row.querySelector('.var-name').textContent + ' = ' + row.querySelector('.var-value').textContent))`).then(JSON.parse);

async function clickPicture(x, y) {
    const canvas = "document.querySelector('canvas[aria-label=\"DOVRA Graphics\"]')";
    await page.waitFor(`!!${canvas}`, LONG_WAIT);
    const box = JSON.parse(await page.evaluate(`JSON.stringify(${canvas}.getBoundingClientRect())`));
    const size = JSON.parse(await page.evaluate(`JSON.stringify([${canvas}.width, ${canvas}.height])`));
    await page.click(box.x + (size[0] >> 1) + x, box.y + (size[1] >> 1) - y);
}

test('a breakpoint in a helper: the stop, its stack and values, steps, continue, and pause of an endless loop', async () => {
    await typeInto(page, SCOOPS);
    const file = await page.evaluate('window.studio.editor.active');
    const at = (what) => `${file}:${lineOf(SCOOPS, what)}`;
    await cursorTo(lineOf(SCOOPS, 'return most;'));
    await F9();
    assert.deepEqual(JSON.parse(await page.evaluate('JSON.stringify(window.studio.editor.breakpoints())')),
                     {[file]: [lineOf(SCOOPS, 'return most;')]});
    await page.evaluate("window.studio.firstFrameMs = null, document.getElementById('run').click()");
    await page.waitFor("/^Running/.test(document.getElementById('status').textContent) && window.studio.firstFrameMs !== null", LONG_WAIT);
    await page.waitFor("!document.querySelector('.debugger').hidden", SHORT_WAIT);

    await clickPicture(40, 30);
    await stoppedAt(at('return most;'));
    assert.deepEqual(await frames(), [`widest at ${at('return most;')}`, `add_scoop at ${at('widest(scoops)')}`,
                                      `main at ${at('add_scoop(x, y);')}`]);
    const values = await rows();
    assert.ok(values.includes('all = std::vector of length 1, capacity 1 = {{colour = 4, radius = 10}}'), values.join('\n'));
    assert.ok(values.includes('most = 10'), values.join('\n'));
    assert.ok(values.includes('scoops = std::vector of length 1, capacity 1 = {{colour = 4, radius = 10}}'), values.join('\n'));
    // The editor marks the line.
    assert.equal(await page.evaluate("document.querySelector('.cm-stop-line') !== null"), true);

    // A click while stopped waits. Over the return: widest's last line,
    // then add_scoop's rest of its line (as gdb's `next` does); out of it:
    // main's next statement.
    await clickPicture(-60, -40);
    await F10();
    await stoppedAt(`${file}:${lineOf(SCOOPS, 'widest(scoops)') + 1}`, 'step');
    await SHIFT_F11();
    await stoppedAt(at("key == 's'"), 'step');
    assert.deepEqual(await frames(), [`main at ${at("key == 's'")}`]);
    // Continue: the click made while stopped reaches the program, which stops again.
    await F8();
    await stoppedAt(at('return most;'));
    const again = await rows();
    assert.ok(again.includes('all = std::vector of length 2, capacity 2 = {{colour = 4, radius = 10}, {colour = 5, radius = 15}}'),
              again.join('\n'));
    assert.ok(again.includes('most = 15'), again.join('\n'));

    // The breakpoint moved to main's call; into the student's functions
    // only (push_back is the library's).
    await cursorTo(lineOf(SCOOPS, 'return most;'));
    await F9();
    await cursorTo(lineOf(SCOOPS, 'add_scoop(x, y);'));
    await F9();
    await F8();
    await page.waitFor("(document.querySelector('.debugger-status')?.textContent ?? '').startsWith('Running')", SHORT_WAIT);
    await clickPicture(80, -80);
    await stoppedAt(at('add_scoop(x, y);'));
    const answered = [];
    for (const [press, what] of [[F11, 'Scoop scoop = '], [F10, 'scoops.push_back'], [F11, 'DOVRA_draw_circle'],
                                 [F11, 'int most = 0;']]) {
        const pressed = Date.now();
        await press();
        await stoppedAt(at(what), 'step');
        answered.push(Date.now() - pressed);
    }
    console.log(`# ${ROUTE}: a step's key to its stop shown in the panel: ${answered.join(', ')} ms`);
    assert.deepEqual(await frames(), [`widest at ${at('int most = 0;')}`, `add_scoop at ${at('DOVRA_draw_circle')}`,
                                      `main at ${at('add_scoop(x, y);')}`]);
    await cursorTo(lineOf(SCOOPS, 'add_scoop(x, y);'));
    await F9();
    assert.deepEqual(JSON.parse(await page.evaluate('JSON.stringify(window.studio.editor.breakpoints())')), {});
    await F8();
    await page.waitFor("(document.querySelector('.debugger-status')?.textContent ?? '').startsWith('Running')", SHORT_WAIT);
    // A key starts an endless loop; Pause stops it there.
    await page.evaluate("document.querySelector('canvas[aria-label=\"DOVRA Graphics\"]').focus()");
    await key('s', 'KeyS', 83);
    await page.evaluate("new Promise((r) => setTimeout(r, 300))");
    await page.evaluate("[...document.querySelectorAll('.debugger button')].find((b) => b.textContent.startsWith('Pause')).click()");
    // (where in its loop: its line, or the brace that closes it)
    await page.waitFor("/^Paused at /.test(document.querySelector('.debugger-status')?.textContent ?? '')", SHORT_WAIT);
    const loop = new RegExp(`^spin at ${file.replace('.', '\\.')}:(${lineOf(SCOOPS, 'turns++')}|${lineOf(SCOOPS, 'turns++') + 1})$`);
    assert.match((await frames())[0], loop);
    assert.deepEqual((await frames()).slice(1), [`main at ${at('spin();')}`]);
    await page.evaluate("document.getElementById('stop').click()");
    await page.waitFor("document.getElementById('status').textContent === 'Stopped.'", SHORT_WAIT);
});

test('a fault offers a run in the debugger, which stops at its line with the index that was 10', async () => {
    const source = SUM_PAST_END;
    await typeInto(page, source);
    const file = await page.evaluate('window.studio.editor.active');
    await page.evaluate("document.getElementById('run').click()");
    await page.waitFor("!!document.querySelector('#messages .fault .again')", LONG_WAIT);
    await page.evaluate("document.querySelector('#messages .fault .again').click()");
    await page.waitFor("/^Stopped by a fault at /.test(document.querySelector('.debugger-status')?.textContent ?? '')", LONG_WAIT);
    assert.match(await panelStatus(), new RegExp(`^Stopped by a fault at ${file.replace('.', '\\.')}:6: a read of 4 bytes`));
    assert.deepEqual(await frames(), [`sum at ${file}:6`, `main at ${file}:13`]);
    const values = await rows();
    assert.ok(values.includes('i = 10') && values.includes('count = 10') && values.includes('total = 55'), values.join('\n'));
    // The program's worker is kept to answer about the place (its parts opened).
    assert.equal(await page.evaluate('window.studio.runner.debugged !== null && !window.studio.runner.running'), true);
    await page.evaluate("document.querySelector('.debugger-variables .var-row[aria-expanded]')?.click()");
    // Only Stop acts; it puts the run away.
    assert.equal(await page.evaluate("[...document.querySelectorAll('.debugger-buttons button[aria-disabled=false]')].map((b) => b.textContent).join()"),
                 'Stop');
    await page.evaluate("[...document.querySelectorAll('.debugger button')].find((b) => b.textContent === 'Stop').click()");
    await page.waitFor("document.querySelector('.debugger-status').textContent === 'The program ended.'", SHORT_WAIT);
    assert.equal(await page.evaluate('window.studio.runner.debugged'), null);

    // A run built for the debugger that ends by itself lets its worker go.
    await typeInto(page, 'int main() {\n    int answer = 42;\n    return answer - 42;\n}\n');
    await page.evaluate('window.studio.editor.setBreakpoints({[window.studio.editor.active]: [3]})');
    await page.evaluate("document.getElementById('run').click()");
    await page.waitFor("/^Stopped at /.test(document.querySelector('.debugger-status')?.textContent ?? '')", LONG_WAIT);
    assert.ok((await rows()).includes('answer = 42'));
    await page.evaluate("document.querySelector('.debugger-continue').click()");
    await page.waitFor("document.getElementById('status').textContent === 'The program ended.'", SHORT_WAIT);
    assert.equal(await page.evaluate('window.studio.runner.debugged ?? null'), null);
});
