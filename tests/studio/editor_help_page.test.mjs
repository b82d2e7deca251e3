// The editor's help in the studio's page, in headless Chromium, as a
// student meets it: typing a package call gets its completion (a snippet
// whose arguments Tab walks), signature help with the argument's valid
// values (a colour's names), help on hover and by F1 with a link into the
// API page; a mistake is marked while typing, with plain words, as a Run
// says it; Format lays the file out in the project's style (its
// .clang-format, added by the first Format) and one undo takes it back;
// and axe finds nothing serious with a program longer than the editor and
// the help open.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';
import {LONG_WAIT, ROOT, SHORT_WAIT, typeInto} from './support.mjs';
import {studioBrowser} from './studio_page.mjs';

const AXE = fs.readFileSync(path.join(ROOT, 'studio/node_modules/axe-core/axe.min.js'), 'utf8');
const held = studioBrowser({width: 1366, height: 650});
let page; // held.page, once the tests run

const KEYS = {Enter: 13, Tab: 9, Escape: 27, F1: 112, F: 70, Z: 90};
const ALT = 1, CTRL = 2, SHIFT = 8;
async function press(key, modifiers = 0) {
    const event = {key, code: key.length === 1 ? 'Key' + key : key, windowsVirtualKeyCode: KEYS[key], modifiers};
    await page.key('rawKeyDown', event);
    await page.key('keyUp', event);
}
const settle = (ms = 250) => new Promise((resolve) => setTimeout(resolve, ms));
const text = (selector) => page.evaluate(`document.querySelector(${JSON.stringify(selector)})?.textContent ?? null`);
const line = (n) => page.evaluate(`window.studio.editor.view.state.doc.line(${n}).text`);

const START = `#include "dovra/dovra.h"

int main() {
    DOVRA_startup(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
`;

test('a package call completed, its arguments explained as they are typed, its help on hover and by F1', async () => {
    page = held.page;
    await page.waitFor('!!window.studio.apiHelp', SHORT_WAIT);
    await typeInto(page, START);
    await page.send('Input.insertText', {text: '    DOVRA_dr'});
    await page.waitFor("document.querySelectorAll('.cm-tooltip-autocomplete li').length >= 5", SHORT_WAIT);
    const offered = JSON.parse(await page.evaluate(
        "JSON.stringify([...document.querySelectorAll('.cm-tooltip-autocomplete li .cm-completionLabel')].map((l) => l.textContent))"));
    assert.deepEqual(offered, ['DOVRA_draw_circle', 'DOVRA_draw_printf', 'DOVRA_draw_rectangle', 'DOVRA_draw_text',
                               'DOVRA_draw_triangle']);
    await page.waitFor("!!document.querySelector('.cm-completionInfo')", SHORT_WAIT);
    assert.match(await text('.cm-completionInfo'), /int DOVRA_draw_circle\(int color, int x, int y, int radius\)Draws a filled disc/);

    // Enter takes the call, its arguments as fields: the first selected.
    await settle();
    await press('Enter');
    await page.waitFor("window.studio.editor.view.state.doc.toString().includes('DOVRA_draw_circle(color, x, y, radius)')", SHORT_WAIT);
    await page.waitFor("!!document.querySelector('.cm-signature-help')", SHORT_WAIT);
    assert.equal(await text('.cm-signature-help .help-current'), 'int color');
    const colours = await text('.cm-signature-help .help-param');
    assert.match(colours, /^color: a colour of the palette; 0 to 23.*0 black, 1 white, 2 red, .* 23 20% gray\.$/);

    await page.send('Input.insertText', {text: '4'});
    await press('Tab');
    await page.waitFor("document.querySelector('.cm-signature-help .help-current')?.textContent === 'int x'", SHORT_WAIT);
    assert.equal(await line(5), '    DOVRA_draw_circle(4, x, y, radius)');
    assert.match(await text('.cm-signature-help .help-param'), /^x: a place/);

    // F1 on the call's name: its help, said to a screen reader too.
    await page.evaluate(`(() => { const v = window.studio.editor.view;
        v.dispatch({selection: {anchor: v.state.doc.line(5).from + 8}}); v.focus(); })()`);
    await press('F1');
    await page.waitFor("!!document.querySelector('.cm-name-help')", SHORT_WAIT);
    assert.match(await text('.cm-name-help'), /^int DOVRA_draw_circle\(int color, int x, int y, int radius\)Draws a filled disc centred on \(x, y\)\.Returns 1\.In the reference$/);
    const link = await page.evaluate("document.querySelector('.cm-name-help a').getAttribute('href')");
    assert.equal(link, 'api.html#drawing');
    assert.match(await page.evaluate("document.querySelector('#editor ~ [role=status], .visually-hidden[role=status]').textContent"),
                 /^int DOVRA_draw_circle\(int color, int x, int y, int radius\)\. Draws a filled disc/);
    await press('Escape');
    await page.waitFor("!document.querySelector('.cm-name-help')", SHORT_WAIT);

    // The link leads to the reference's part on drawing.
    const api = await page.evaluate("fetch('api.html').then((r) => r.text())");
    assert.match(api, /<h(\d) id="drawing">Drawing<\/h\1>/);

    // Hovering a constant.
    await page.evaluate(`(() => { const v = window.studio.editor.view;
        v.dispatch({changes: {from: v.state.doc.line(5).to, insert: '\\n    int kind = DOVRA_MOUSE;'}}); })()`);
    const box = JSON.parse(await page.evaluate(`(() => { const v = window.studio.editor.view;
        const r = v.coordsAtPos(v.state.doc.line(6).from + 17); return JSON.stringify(r); })()`));
    await page.send('Input.dispatchMouseEvent', {type: 'mouseMoved', x: box.left + 2, y: (box.top + box.bottom) / 2});
    await page.waitFor("!!document.querySelector('.cm-name-help')", SHORT_WAIT);
    assert.match(await text('.cm-name-help'), /^DOVRA_MOUSE = 1A left click; x and y hold its position\.In the reference$/);
});

test('a mistake is marked while typing, in plain words, and the Run says the same', async () => {
    await typeInto(page, START + '    int n = 5\n    DOVRA_shutdown();\n}\n');
    await page.waitFor("window.studio.editor.diagnostics?.some((d) => d.severity === 'error')", LONG_WAIT);
    const marked = JSON.parse(await page.evaluate('JSON.stringify(window.studio.editor.diagnostics)'));
    assert.deepEqual(marked.map((d) => [d.file, d.line, d.severity]), [['hello.cpp', 5, 'error']]);
    assert.match(marked[0].plain, /;/);
    await page.waitFor("!!document.querySelector('.cm-lintRange-error, .cm-lintPoint-error')", SHORT_WAIT);

    await page.evaluate("document.getElementById('run').click()");
    await page.waitFor("/^It does not compile/.test(document.getElementById('status').textContent)", LONG_WAIT);
    const messages = JSON.parse(await page.evaluate(
        "JSON.stringify([...document.querySelectorAll('#messages .message')].map((m) => m.className + ': ' + m.textContent))"));
    const at = messages.findIndex((m) => m.startsWith('message error: hello.cpp:5:'));
    assert.ok(at >= 0, messages.join('\n'));
    assert.equal(messages[at + 1], 'message plain-words: ' + marked[0].plain);

    // Mended, the mark goes once the student pauses.
    await page.evaluate(`(() => { const v = window.studio.editor.view;
        v.dispatch({changes: {from: v.state.doc.line(5).to, insert: ';'}}); })()`);
    await page.waitFor("window.studio.editor.diagnostics?.length === 0", LONG_WAIT);
});

test('Format lays the file out in the project style, by its button or Shift+Alt+F, and one undo takes it back', async () => {
    const messy = '#include "dovra/dovra.h"\nint main(){DOVRA_startup(nullptr,nullptr,nullptr,SW_SHOWNORMAL);\n' +
        'int x=0,y=0;char key=0;\nwhile(DOVRA_next_event(&x,&y,&key)!=DOVRA_EXIT){if(x>0){DOVRA_draw_circle(2,x,y,5);}}\n' +
        'DOVRA_shutdown();return 0;}\n';
    await typeInto(page, messy);
    const names = () => page.evaluate('JSON.stringify(window.studio.editor.names())').then(JSON.parse);
    assert.deepEqual(await names(), ['hello.cpp']);
    await page.evaluate("document.getElementById('format').click()");
    await page.waitFor("/is formatted/.test(document.getElementById('status').textContent)", LONG_WAIT);
    const doc = () => page.evaluate('window.studio.editor.view.state.doc.toString()');
    assert.equal(await doc(), `#include "dovra/dovra.h"
int main() {
    DOVRA_startup(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
    int x = 0, y = 0;
    char key = 0;
    while (DOVRA_next_event(&x, &y, &key) != DOVRA_EXIT) {
        if (x > 0) {
            DOVRA_draw_circle(2, x, y, 5);
        }
    }
    DOVRA_shutdown();
    return 0;
}
`);
    // The style is the project's own file now, kept with it; the file in front stays in front.
    assert.deepEqual(await names(), ['hello.cpp', '.clang-format']);
    assert.equal(await page.evaluate('window.studio.editor.active'), 'hello.cpp');
    assert.match(await page.evaluate("window.studio.project.files['.clang-format']"), /IndentWidth: 4/);

    await page.evaluate('window.studio.editor.view.focus()');
    await press('Z', CTRL);
    await page.waitFor(`window.studio.editor.view.state.doc.toString() === ${JSON.stringify(messy)}`, SHORT_WAIT);

    // The student's style is used: two spaces.
    await page.evaluate(`window.studio.project.files['.clang-format'] =
        window.studio.project.files['.clang-format'].replace('IndentWidth: 4', 'IndentWidth: 2')`);
    await page.evaluate('window.studio.editor.view.focus()');
    await press('F', ALT | SHIFT);
    await page.waitFor("window.studio.editor.view.state.doc.toString().includes('\\n  DOVRA_startup(')", LONG_WAIT);
});

test('axe finds nothing serious with a program longer than the editor and the help open', async () => {
    const long = START + Array.from({length: 60}, (_, i) => `    DOVRA_draw_circle(${i % 24}, ${i}, 0, 5);`).join('\n') +
        '\n    DOVRA_shutdown();\n}\n';
    await typeInto(page, long);
    assert.ok(await page.evaluate("(() => { const s = document.querySelector('.cm-scroller'); return s.scrollHeight > s.clientHeight; })()"));
    await page.evaluate(AXE);
    const violations = () => page.evaluate(`axe.run(document, {resultTypes: ['violations']}).then((r) => JSON.stringify(
        r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
            .flatMap((v) => v.nodes.map((n) => v.id + ': ' + n.target.join(' ')))))`).then(JSON.parse);
    assert.deepEqual(await violations(), [], 'a long program');
    await page.evaluate(`(() => { const v = window.studio.editor.view;
        v.dispatch({selection: {anchor: v.state.doc.line(7).to - 2}}); v.focus(); })()`);
    await page.send('Input.insertText', {text: ', DOVRA_dr'});
    await page.waitFor("!!document.querySelector('.cm-tooltip-autocomplete') && !!document.querySelector('.cm-signature-help')", SHORT_WAIT);
    assert.deepEqual(await violations(), [], 'completion and signature help open');
});
