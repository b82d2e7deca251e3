// The run's notes in the studio's page, in headless Chromium on a laptop's
// screen: a repair is told right under the picture, with a place whose
// button puts the editor's cursor on the line; the notes go at the next
// Run; and when that Run does not compile, the last run's picture stays
// marked as from that run, its menus and input inactive. axe finds nothing
// serious in either.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';
import {LONG_WAIT, ROOT, SHORT_WAIT, typeInto} from './support.mjs';
import {studioBrowser} from './studio_page.mjs';

const held = studioBrowser({width: 1366, height: 650});

const PROGRAM = ['#include "dovra/dovra.h"', 'int main() {', '    DOVRA_startup(nullptr, nullptr, nullptr, SW_SHOWNORMAL);',
                 '    DOVRA_clear_window();', '    DOVRA_draw_circle(99, 0, 0, 50);', '    int x, y;', '    char key;',
                 '    while (DOVRA_next_event(&x, &y, &key) != DOVRA_EXIT) {', '    }', '    DOVRA_shutdown();', '}', '']
    .join('\n');
const COLOUR_LINE = 5;
const AXE = fs.readFileSync(path.join(ROOT, 'studio/node_modules/axe-core/axe.min.js'), 'utf8');

// The serious and critical violations axe finds in `page`: ["rule: element", ...].
async function violations(page) {
    if (!await page.evaluate("typeof axe === 'object'")) await page.evaluate(AXE);
    return JSON.parse(await page.evaluate(`axe.run(document, {resultTypes: ['violations']}).then((r) => JSON.stringify(
        r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
            .flatMap((v) => v.nodes.map((n) => v.id + ': ' + n.target.join(' ')))))`));
}

const cursorLine = 'window.studio.editor.view.state.doc.lineAt(window.studio.editor.view.state.selection.main.head).number';

// Presses Run; resolves once the program shows its first picture, or the
// Run ended in a message first.
async function run(page) {
    await page.evaluate("window.studio.firstFrameMs = null, document.getElementById('status').textContent = '', " +
                        "document.getElementById('run').click()");
    await page.waitFor("window.studio.firstFrameMs !== null || /^(It does not|The program|The compiler)/" +
                       ".test(document.getElementById('status').textContent)", LONG_WAIT);
}

test('a repair is told under the picture, and its place puts the cursor on its line', async () => {
    const page = held.page;
    await typeInto(page, PROGRAM);
    await run(page);
    await page.waitFor("!!document.querySelector('.run-hints:not([hidden]) .run-hint')", SHORT_WAIT);
    const file = await page.evaluate('window.studio.editor.active');
    const shown = JSON.parse(await page.evaluate(`JSON.stringify((() => {
        const hint = document.querySelector('.run-hint');
        const picture = document.querySelector('canvas[aria-label="DOVRA Graphics"]').getBoundingClientRect();
        const box = document.querySelector('.run-hints').getBoundingClientRect();
        return {text: hint.textContent, place: hint.querySelector('.place').textContent,
                status: document.querySelector('.run-hints ul').parentElement.getAttribute('role'),
                gap: box.top - picture.bottom, left: box.left - picture.left};
    })())`));
    assert.match(shown.text, new RegExp(`^Colour 99 is not one of the 24 colours \\(0 to 23\\), so it was drawn red\\. ${file}:${COLOUR_LINE}$`));
    assert.equal(shown.place, `${file}:${COLOUR_LINE}`);
    assert.equal(shown.status, 'status');
    // Right under the picture (below its status line at most), not far down the page.
    assert.ok(shown.gap >= 0 && shown.gap < 60 && Math.abs(shown.left) < 30, JSON.stringify(shown));
    assert.deepEqual(await violations(page), [], 'a note shown');

    await page.evaluate('window.studio.editor.view.dispatch({selection: {anchor: 0}})');
    await page.evaluate("document.querySelector('.run-hint .place').click()");
    assert.equal(await page.evaluate(cursorLine), COLOUR_LINE);
    assert.equal(await page.evaluate("document.activeElement.classList.contains('cm-content')"), true);
});

test('a Run that does not compile leaves the last picture marked as from the last run, its menus and input inactive', async () => {
    const page = held.page;
    await typeInto(page, PROGRAM);
    await run(page);
    await page.waitFor("!!document.querySelector('.run-hint')", SHORT_WAIT);
    assert.equal(await page.evaluate('window.studio.runner.running'), true);

    await typeInto(page, PROGRAM.replace('DOVRA_clear_window();', 'DOVRA_clear_window()'));
    await run(page);
    assert.match(await page.evaluate("document.getElementById('status').textContent"), /^It does not compile/);
    const marked = JSON.parse(await page.evaluate(`JSON.stringify((() => {
        const program = document.getElementById('program');
        const canvas = program.querySelector('canvas[aria-label="DOVRA Graphics"]');
        const menu = program.querySelector('.dovra-menu-title');
        return {canvas: !!canvas, outdated: program.classList.contains('dovra-outdated'),
                status: program.querySelector('.dovra-status').textContent,
                statusShown: !program.querySelector('.dovra-status').hidden,
                opacity: Number(getComputedStyle(canvas).opacity),
                menuDisabled: menu.getAttribute('aria-disabled'), menuClicks: getComputedStyle(menu.parentElement).pointerEvents,
                ended: window.studio.view.isEnded, hints: document.querySelectorAll('.run-hint').length,
                hintsHidden: document.querySelector('.run-hints').hidden};
    })())`));
    assert.deepEqual(marked, {canvas: true, outdated: true, status: 'This picture is from the last run: the program is not running.',
                              statusShown: true, opacity: marked.opacity, menuDisabled: 'true', menuClicks: 'none',
                              ended: true, hints: 0, hintsHidden: true});
    assert.ok(marked.opacity < 1, 'the picture is dimmed');
    assert.deepEqual(await violations(page), [], 'the last run\'s picture');
    // Its Run menu does not open, by the keyboard either.
    await page.evaluate("document.querySelector('canvas[aria-label=\"DOVRA Graphics\"]').focus()");
    await page.key('rawKeyDown', {key: 'r', code: 'KeyR', windowsVirtualKeyCode: 82, modifiers: 1});
    await page.key('keyUp', {key: 'r', code: 'KeyR', windowsVirtualKeyCode: 82, modifiers: 1});
    assert.equal(await page.evaluate("document.querySelectorAll('.dovra-menu').length"), 0);

    // The next Run that compiles shows its own picture, not marked.
    await typeInto(page, PROGRAM);
    await run(page);
    assert.equal(await page.evaluate("document.getElementById('program').classList.contains('dovra-outdated')"), false);
});
