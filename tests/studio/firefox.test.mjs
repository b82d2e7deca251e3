// The studio's smoke path in Firefox ESR, driven over WebDriver BiDi
// (puppeteer-core): the page isolated by its service worker, a program typed
// into the editor compiled and run, its picture equal to the native replay,
// and a click reaching its wait, also on a phone's screen, where the picture
// is drawn smaller. And the Check: an assignment opened from
// its address, two programs checked, each judged as the class grader judges it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';
import {test} from 'node:test';
import {serve} from '../web/devtools.mjs';
import {SUBMISSIONS, assertSameVerdicts, gradeClass, inWorkFolder, makeAssignment, needsRoot} from './assignment_fixture.mjs';
import {SCOOPS, lineOf} from './debugger_program.mjs';
import {LONG_WAIT, ROOT, SHORT_WAIT, SITE, nativeReplay, pagepoint, pictureComes} from './support.mjs';

// puppeteer-core, from the studio's npm packages.
const puppeteer = createRequire(path.join(ROOT, 'studio', 'package.json'))('puppeteer-core');

const FIREFOX = '/usr/bin/firefox-esr';
const CANVAS = "document.querySelector('canvas[aria-label=\"DOVRA Graphics\"]')";

const noFirefox = !fs.existsSync(FIREFOX) && `${FIREFOX} is not installed (tools/setup.sh installs it)`;

// Replaces the editor's text with `source`, as typed text arrives (an input event of the editor).
async function type(page, source) {
    await page.click('.cm-content');
    await page.keyboard.down('Control');
    await page.keyboard.press('a');
    await page.keyboard.up('Control');
    await page.evaluate((text) => document.execCommand('insertText', false, text), source);
    await page.waitForFunction((text) => window.studio.editor.view.state.doc.toString() === text, {}, source);
}

test('Firefox ESR: a typed program runs with the native pixels, and a click reaches it',
     {skip: noFirefox}, async () => {
    const {server, origin} = await serve(SITE);
    const browser = await puppeteer.launch({browser: 'firefox', executablePath: FIREFOX, headless: true});
    try {
        const page = await browser.newPage();
        await page.setViewport({width: 1500, height: 1100});
        await page.goto(origin + '/');
        await page.waitForFunction("window.studio && window.studio.runner && document.getElementById('status').textContent.startsWith('Ready')",
                                   {timeout: LONG_WAIT * 1000});
        assert.equal(await page.evaluate('crossOriginIsolated'), true);
        const source = fs.readFileSync(path.join(ROOT, 'examples/click_shapes/click_shapes.cpp'), 'utf8');
        await type(page, source);
        await page.click('#run');
        await page.waitForFunction(`window.studio.firstFrameMs !== null && ${CANVAS}`, {timeout: LONG_WAIT * 1000});
        assert.equal(await pictureComes(page, nativeReplay('examples/click_shapes/click_shapes', '')), 0);
        const box = await page.evaluate(`(() => { const r = ${CANVAS}.getBoundingClientRect(); return {x: r.x, y: r.y}; })()`);
        await page.mouse.click(box.x + 297 + 50, box.y + 248 - 30);
        await page.waitForFunction(`${CANVAS}.getContext('2d').getImageData(297 + 50, 248 - 30, 1, 1).data[2] > 200`, {timeout: SHORT_WAIT * 1000});
        assert.equal(await pictureComes(page, nativeReplay('examples/click_shapes/click_shapes', 'DOVRA_MOUSE(50, 30);\n')), 0);

        // On a laptop's screen the picture stands beside the editor; on a
        // phone's it is drawn smaller, and a click lands where it means.
        await page.setViewport({width: 1366, height: 650});
        await page.waitForFunction(`${CANVAS}.getBoundingClientRect().left >= document.getElementById('editor').getBoundingClientRect().right`,
                                   {timeout: SHORT_WAIT * 1000});
        await page.setViewport({width: 390, height: 844});
        await page.waitForFunction(`${CANVAS}.getBoundingClientRect().width < ${CANVAS}.width`, {timeout: SHORT_WAIT * 1000});
        await page.evaluate(`${CANVAS}.scrollIntoView()`);
        const {at, under} = await pagepoint(page, -100, -60);
        await page.mouse.click(...at);
        const script = `DOVRA_MOUSE(50, 30);\nDOVRA_MOUSE(${under[0]}, ${under[1]});\n`;
        const wanted = nativeReplay('examples/click_shapes/click_shapes', script);
        assert.equal(await pictureComes(page, wanted), 0, `the picture is not the native one after ${script}`);
    } finally {
        await browser.close();
        server.close();
    }
});

test('Firefox ESR: the Check of an assignment gives the class grader\'s verdicts', {skip: noFirefox || needsRoot}, () =>
    inWorkFolder('studio-firefox-check-', async (work) => {
        const {server, origin} = await serve(SITE);
        const browser = await puppeteer.launch({browser: 'firefox', executablePath: FIREFOX, headless: true});
        try {
            const made = makeAssignment(work, ['--studio', origin + '/']);
            const names = ['wrong_colour', 'wraps', 'spins', 'correct'];
            const graded = gradeClass(made, work, Object.fromEntries(names.map((n) => [n, {'main.cpp': SUBMISSIONS[n]}])));
            const page = await browser.newPage();
            await page.setViewport({width: 1500, height: 1100});
            await page.goto(/^ {2}(http\S+#a=\S+)$/m.exec(made.said)[1]);
            await page.waitForFunction("window.studio && window.studio.runner && window.studio.assignment && " +
                                       "document.getElementById('status').textContent.startsWith('Ready')", {timeout: LONG_WAIT * 1000});
            for (const name of names) {
                await type(page, SUBMISSIONS[name]);
                await page.evaluate("window.studio.checkResults = null, document.getElementById('check').click()");
                await page.waitForFunction('window.studio.checkResults && !window.studio.checking', {timeout: LONG_WAIT * 1000});
                const ours = await page.evaluate(() => window.studio.checkResults.map((r) => ({
                    name: r.name, result: r.result, reason: r.reason, pixels: r.pixels, feedback: r.feedback,
                    fault: r.fault})));
                assertSameVerdicts(name, ours, graded);
            }
            assert.match(await page.evaluate("document.querySelector('.check-summary').textContent"), /^Every check passed/);
        } finally {
            await browser.close();
            server.close();
        }
    }));

test('Firefox ESR: the debugger stops at a breakpoint set with F9, shows the values, steps and continues',
     {skip: noFirefox}, async () => {
    const {server, origin} = await serve(SITE);
    const browser = await puppeteer.launch({browser: 'firefox', executablePath: FIREFOX, headless: true});
    const wait = (expression, seconds = SHORT_WAIT) => page.waitForFunction(expression, {timeout: seconds * 1000});
    let page;
    try {
        page = await browser.newPage();
        await page.setViewport({width: 1500, height: 1100});
        await page.goto(origin + '/');
        await wait("window.studio && window.studio.runner && document.getElementById('status').textContent.startsWith('Ready')", LONG_WAIT);
        await type(page, SCOOPS);
        const file = await page.evaluate('window.studio.editor.active');
        const at = (what) => `${file}:${lineOf(SCOOPS, what)}`;
        await page.evaluate((line) => {
            const view = window.studio.editor.view;
            view.focus();
            view.dispatch({selection: {anchor: view.state.doc.line(line).from}});
        }, lineOf(SCOOPS, 'return most;'));
        await page.keyboard.press('F9');
        await page.click('#run');
        await wait(`window.studio.firstFrameMs !== null && ${CANVAS}`, LONG_WAIT);
        const box = await page.evaluate(`(() => { const r = ${CANVAS}.getBoundingClientRect(); return {x: r.x, y: r.y}; })()`);
        await page.mouse.click(box.x + 297 + 40, box.y + 248 - 30);
        const stopped = (place) => wait(`(document.querySelector('.debugger-status')?.textContent ?? '').startsWith(${JSON.stringify('Stopped at ' + place)})`);
        await stopped(at('return most;'));
        const rows = await page.evaluate(() => [...document.querySelectorAll('.debugger-variables > .var-list > li > .var-row')]
            .map((row) => row.querySelector('.var-name').textContent + ' = ' + row.querySelector('.var-value').textContent));
        assert.ok(rows.includes('all = std::vector of length 1, capacity 1 = {{colour = 4, radius = 10}}'), rows.join('\n'));
        assert.ok(rows.includes('most = 10'), rows.join('\n'));
        assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.debugger-stack .frame')].map((f) => f.textContent)),
                         [`widest at ${at('return most;')}`, `add_scoop at ${at('widest(scoops)')}`, `main at ${at('add_scoop(x, y);')}`]);
        await page.keyboard.press('F10');
        await stopped(`${file}:${lineOf(SCOOPS, 'widest(scoops)') + 1}`);
        await page.click('.debugger-continue');
        await wait("(document.querySelector('.debugger-status')?.textContent ?? '').startsWith('Running')");
        await page.click('#stop');
        await wait("document.getElementById('status').textContent === 'Stopped.'");
    } finally {
        await browser.close();
        server.close();
    }
});
