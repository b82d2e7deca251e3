// The studio checked by axe-core (from npm) in headless Chromium on a
// laptop's screen (1366 x 650 of page), in the states a student meets: the
// editor, a program running (its graphics window brought into view, and
// described in words when asked), a compile error shown, the program's Run
// menu open. No violation of serious or critical
// impact may be found. What axe checks is the page's structure (names,
// roles, contrast, focusable regions); it cannot tell whether a screen
// reader's user can follow a session, which needs a person.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';
import {LONG_WAIT, ROOT, SHORT_WAIT, typeInto} from './support.mjs';
import {studioBrowser} from './studio_page.mjs';

const AXE = fs.readFileSync(path.join(ROOT, 'studio/node_modules/axe-core/axe.min.js'), 'utf8');
const held = studioBrowser({width: 1366, height: 650});
let page; // held.page, once the tests run

// The serious and critical violations axe finds now: ["rule: element", ...].
async function violations() {
    if (!await page.evaluate("typeof axe === 'object'")) await page.evaluate(AXE);
    return JSON.parse(await page.evaluate(`axe.run(document, {resultTypes: ['violations']}).then((r) => JSON.stringify(
        r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
            .flatMap((v) => v.nodes.map((n) => v.id + ': ' + n.target.join(' ')))))`));
}

test('axe finds nothing serious in the editor, a running program, a compile error, the Run menu', async () => {
    page = held.page;
    assert.deepEqual(await violations(), [], 'the editor');

    await page.evaluate("window.studio.firstFrameMs = null, document.getElementById('run').click()");
    await page.waitFor("window.studio.firstFrameMs !== null", LONG_WAIT);
    // Run brings the graphics window into view (here, beside the editor).
    const box = JSON.parse(await page.evaluate(
        "JSON.stringify(document.querySelector('canvas[aria-label=\"DOVRA Graphics\"]').getBoundingClientRect())"));
    assert.ok(box.top >= 0 && box.bottom <= 650, JSON.stringify(box));
    assert.deepEqual(await violations(), [], 'a program running');

    // The picture in words, once asked for: the package's descriptions of what is drawn.
    await page.evaluate("document.getElementById('stop').click()");
    await page.evaluate("document.getElementById('describe').click()");
    await page.evaluate("window.studio.firstFrameMs = null, document.getElementById('run').click()");
    await page.waitFor("document.getElementById('picture-words').textContent.includes('Hello, DOVRA')", LONG_WAIT);
    const words = await page.evaluate("document.getElementById('picture-words').textContent");
    assert.equal(words, 'The picture: red circle at (0,0), radius 50; black text at (-60,-80), "Hello, DOVRA".');
    assert.equal(await page.evaluate("document.getElementById('picture-words').getAttribute('aria-live')"), 'polite');
    const shown = JSON.parse(await page.evaluate("JSON.stringify(document.querySelector('canvas[aria-label=\"DOVRA Graphics\"]').getBoundingClientRect())"));
    await page.click(shown.x + shown.width / 2 + 100, shown.y + shown.height / 2 - 50);
    await page.waitFor("document.getElementById('picture-words').textContent.includes('blue circle at (100,50), radius 10')", SHORT_WAIT);
    assert.deepEqual(await violations(), [], 'the picture described');

    await page.evaluate("document.querySelector('.dovra-menu-title').dispatchEvent(new MouseEvent('mousedown', {bubbles: true}))");
    await page.waitFor("!!document.querySelector('[role=menu]')", SHORT_WAIT);
    assert.deepEqual(await violations(), [], 'the Run menu open');
    await page.evaluate("document.getElementById('stop').click()");

    await typeInto(page, 'int main() {\n    int x = ;\n    return 0;\n}\n');
    await page.evaluate("document.getElementById('run').click()");
    await page.waitFor("/^It does not compile/.test(document.getElementById('status').textContent)", LONG_WAIT);
    assert.deepEqual(await violations(), [], 'a compile error');
});
