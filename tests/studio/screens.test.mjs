// The studio on the screens students have, in headless Chromium: a
// laptop's (1366 x 768 less the browser's bars), a tablet's both ways and a
// phone's. Hello is run on each: where there is room the editor and the
// whole graphics window stand side by side with Run, Stop and the messages
// in view and nothing scrolled; elsewhere the window comes into view below
// the editor, shrunk to fit, and clicks at known points of the shrunk
// picture reach the program at the package's coordinates they mean. Then
// the tablet by touch alone: taps on Run, the picture, the program's Run
// menu, Stop and the file tabs.
import assert from 'node:assert/strict';
import {test} from 'node:test';
import {LONG_WAIT, SHORT_WAIT, openExample, pagepoint} from './support.mjs';
import {studioBrowser, studioPage} from './studio_page.mjs';

const held = studioBrowser();
const openStudio = (screen) => studioPage(held.browser, held.origin + '/', screen);

const box = async (page, selector) => JSON.parse(await page.evaluate(
    `JSON.stringify(document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect())`));
const GRAPHICS = 'canvas[aria-label="DOVRA Graphics"]';
const CANVAS = `document.querySelector('${GRAPHICS}')`;
const words = (page) => page.evaluate("document.getElementById('picture-words').textContent");

// Runs the project and waits for its picture, described in words.
async function runAndDescribe(page, press) {
    if (!await page.evaluate("document.getElementById('describe').checked")) {
        await page.evaluate("document.getElementById('describe').click()");
    }
    await page.evaluate('window.studio.firstFrameMs = null');
    await press();
    await page.waitFor("document.getElementById('picture-words').textContent.includes('Hello, DOVRA')", LONG_WAIT);
}

const SCREENS = [
    {name: "a laptop's, 1366 x 650", width: 1366, height: 650, side: true},
    {name: "a tablet's across, 1024 x 690", width: 1024, height: 690, side: true},
    {name: "a tablet's upright, 768 x 1024", width: 768, height: 1024, side: false},
    {name: "a phone's, 390 x 844", width: 390, height: 844, side: false, mobile: true, shrunk: true},
];
const POINTS = [[100, 50], [-250, 200], [280, -230]];

for (const screen of SCREENS) {
    test(`on ${screen.name} screen, Hello runs with its whole picture in view and takes clicks where they land`, async () => {
        const page = await openStudio(screen);
        try {
            await runAndDescribe(page, () => page.evaluate("document.getElementById('run').click()"));
            const innerWidth = await page.evaluate('document.documentElement.clientWidth');
            const canvas = await box(page, GRAPHICS);
            const editor = await box(page, '#editor');
            const where = JSON.stringify({canvas, editor});
            assert.ok(canvas.top >= 0 && canvas.left >= 0 && canvas.bottom <= screen.height && canvas.right <= innerWidth,
                      'the graphics window in view: ' + where);
            if (screen.side) {
                assert.ok(canvas.left >= editor.right, 'side by side: ' + where);
                assert.equal(await page.evaluate('scrollY'), 0, 'nothing scrolled');
                const run = await box(page, '#run'), messages = await box(page, '#messages');
                assert.ok(run.bottom <= screen.height && messages.top <= screen.height - 40,
                          'Run and the first lines of messages in view: ' + JSON.stringify({run, messages}));
            } else {
                assert.ok(canvas.top >= editor.bottom, 'one above the other: ' + where);
            }
            const width = await page.evaluate(`${CANVAS}.width`);
            assert.equal(canvas.width < width, !!screen.shrunk, `drawn ${canvas.width} pixels wide for ${width}`);

            const wanted = [];
            for (const [x, y] of POINTS) {
                const {at, under} = await pagepoint(page, x, y);
                if (!screen.shrunk) assert.deepEqual(under, [x, y]);
                await page.click(...at);
                wanted.push(under);
            }
            for (const [x, y] of wanted) {
                await page.waitFor(`document.getElementById('picture-words').textContent.includes('blue circle at (${x},${y}), radius 10')`, SHORT_WAIT)
                    .catch(async () => assert.fail(`no circle at (${x},${y}): ${await words(page)}`));
            }
        } finally {
            await page.close();
        }
    });
}

test('on a tablet by touch: Run, the picture, the program\'s Run menu, Stop and the file tabs answer taps', async () => {
    const page = await openStudio({width: 1024, height: 768, mobile: true, touch: true});
    const tap = async (x, y) => {
        await page.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x, y}]});
        await page.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    };
    const tapOn = async (selector) => {
        const r = await box(page, selector);
        await tap(r.left + r.width / 2, r.top + r.height / 2);
    };
    try {
        await runAndDescribe(page, () => tapOn('#run'));
        await tap(...(await pagepoint(page, -100, -60)).at);
        await page.waitFor("document.getElementById('picture-words').textContent.includes('blue circle at (-100,-60)')", SHORT_WAIT)
            .catch(async () => assert.fail('the tap drew nothing: ' + await words(page)));

        // The program's Run menu: Logging, checked at start, chosen by taps.
        await tapOn('.dovra-menu-title');
        await page.waitFor("!!document.querySelector('[role=menu]')", SHORT_WAIT);
        const logging = "[...document.querySelectorAll('[role=menuitemcheckbox]')].find((r) => r.textContent.includes('Logging'))";
        assert.equal(await page.evaluate(`${logging}.getAttribute('aria-checked')`), 'true');
        const row = JSON.parse(await page.evaluate(`JSON.stringify(${logging}.getBoundingClientRect())`));
        await tap(row.left + row.width / 2, row.top + row.height / 2);
        await page.waitFor("!document.querySelector('[role=menu]')", SHORT_WAIT);
        await tapOn('.dovra-menu-title');
        await page.waitFor(`${logging}?.getAttribute('aria-checked') === 'false'`, SHORT_WAIT);
        await tapOn('.dovra-menu-title');
        await page.waitFor("!document.querySelector('[role=menu]')", SHORT_WAIT);

        await tapOn('#stop');
        await page.waitFor("document.getElementById('status').textContent === 'Stopped.'", SHORT_WAIT);

        // The file tabs of a project of several files.
        await openExample(page, 'Cone builder');
        const names = JSON.parse(await page.evaluate("JSON.stringify([...document.querySelectorAll('#tabs .tab')].map((t) => t.title))"));
        assert.ok(names.length > 2, names.join());
        await tapOn(`#tabs .tab[title="${names[2]}"]`);
        await page.waitFor(`window.studio.editor.active === ${JSON.stringify(names[2])}`, SHORT_WAIT);
        assert.deepEqual(page.errors, []);
    } finally {
        await page.close();
    }
});
