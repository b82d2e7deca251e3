// The studio and a program's page inside a course's page: a parent page of
// another origin (another port) embeds both in iframes, as a learning
// management system shows a tool. Neither frame can be isolated (its
// parent is not), so programs wait suspended by the engine. In headless
// Chromium: a program typed and run in the studio's frame, its picture
// equal to the native replay, a click reaching it, Stop; the program's
// page running with the native pixels and taking a click; and that page on
// a host without the headers or its service worker.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import {serve} from '../web/devtools.mjs';
import {LONG_WAIT, ROOT, SHORT_WAIT, SITE, nativeReplay, pictureComes} from './support.mjs';

const puppeteer = createRequire(path.join(ROOT, 'studio', 'package.json'))('puppeteer-core');
const CLICK_SHAPES = path.join(ROOT, 'examples/click_shapes/click_shapes.cpp');
const CANVAS = "document.querySelector('canvas[aria-label=\"DOVRA Graphics\"]')";

// The frame whose address starts with `origin`, once its page has `ready`
// (the frame may load itself again first, for its service worker).
async function frameOf(page, origin, ready, seconds = LONG_WAIT) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
        const frame = page.frames().find((f) => f.url().startsWith(origin));
        try {
            if (frame && await frame.evaluate(ready)) return frame;
        } catch {
            // its page was loading again
        }
        if (Date.now() > end) throw new Error(`no frame of ${origin} came to ${ready}`);
        await new Promise((r) => setTimeout(r, 100));
    }
}

// A click at package coordinates (x, y) of the frame's graphics window.
async function clickAt(page, frame, x, y) {
    const canvas = await frame.$('canvas[aria-label="DOVRA Graphics"]');
    const box = await canvas.boundingBox();
    const [width, height] = await frame.evaluate(`[${CANVAS}.width, ${CANVAS}.height]`);
    await page.mouse.click(box.x + (width >> 1) + x, box.y + (height >> 1) - y);
}

test('the studio and a program\'s page run inside another site\'s page', async () => {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'studio-embedded-'));
    const servers = [];
    const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true,
                                            args: ['--no-sandbox']});
    try {
        const pageDir = path.join(work, 'click_shapes');
        execFileSync(process.execPath, [path.join(ROOT, 'studio/tools/build-page.mjs'), SITE, pageDir, CLICK_SHAPES],
                     {stdio: 'pipe'});
        const studio = await serve(SITE);
        const program = await serve(pageDir);
        const course = path.join(work, 'course');
        fs.mkdirSync(course);
        // The snippet docs/studio.md gives, as a course's page holds it.
        fs.writeFileSync(path.join(course, 'index.html'), `<!DOCTYPE html>
<title>Week 3</title>
<iframe src="${studio.origin}/" title="DOVRA Studio" width="1500" height="1000" allow="cross-origin-isolated"></iframe>
<iframe src="${program.origin}/" title="Click shapes" width="900" height="700" allow="cross-origin-isolated"></iframe>
`);
        const parent = await serve(course);
        servers.push(studio.server, program.server, parent.server);

        const page = await browser.newPage();
        const errors = [];
        page.on('pageerror', (e) => errors.push(e.message));
        await page.setViewport({width: 1600, height: 1800});
        await page.goto(parent.origin + '/');

        // The studio's frame.
        const ready = "window.studio && window.studio.runner && document.getElementById('status').textContent.startsWith('Ready')";
        const frame = await frameOf(page, studio.origin, ready);
        assert.equal(await frame.evaluate('crossOriginIsolated'), false);
        assert.equal(await frame.evaluate('window.studio.runner.route'), 'suspended');
        const source = fs.readFileSync(CLICK_SHAPES, 'utf8');
        await (await frame.$('.cm-content')).click();
        await page.keyboard.down('Control');
        await page.keyboard.press('a');
        await page.keyboard.up('Control');
        await frame.evaluate((text) => document.execCommand('insertText', false, text), source);
        await frame.waitForFunction((text) => window.studio.editor.view.state.doc.toString() === text, {}, source);
        await (await frame.$('#run')).click();
        await frame.waitForFunction(`window.studio.firstFrameMs !== null && ${CANVAS}`, {timeout: LONG_WAIT * 1000});
        assert.equal(await pictureComes(frame, nativeReplay('examples/click_shapes/click_shapes', '')), 0);
        await clickAt(page, frame, 50, 30);
        await frame.waitForFunction(`${CANVAS}.getContext('2d').getImageData(297 + 50, 248 - 30, 1, 1).data[2] > 200`,
                                    {timeout: SHORT_WAIT * 1000});
        assert.equal(await pictureComes(frame, nativeReplay('examples/click_shapes/click_shapes', 'DOVRA_MOUSE(50, 30);\n')), 0);
        await (await frame.$('#stop')).click();
        await frame.waitForFunction("document.getElementById('status').textContent === 'Stopped.'", {timeout: SHORT_WAIT * 1000});

        // The program's page.
        const shown = await frameOf(page, program.origin, `!!${CANVAS}`);
        await shown.waitForFunction(`${CANVAS}.getContext('2d').getImageData(297, 248, 1, 1).data[3] === 255`,
                                    {timeout: LONG_WAIT * 1000});
        assert.equal(await pictureComes(shown, nativeReplay('examples/click_shapes/click_shapes', '')), 0);
        await clickAt(page, shown, -100, 60);
        await shown.waitForFunction(`${CANVAS}.getContext('2d').getImageData(297 - 100, 248 - 60, 1, 1).data[2] > 200`,
                                    {timeout: SHORT_WAIT * 1000});
        assert.equal(await pictureComes(shown, nativeReplay('examples/click_shapes/click_shapes', 'DOVRA_MOUSE(-100, 60);\n')), 0);
        assert.deepEqual(errors, []);

        // The program's page on a host that sends no headers and has lost
        // its service worker (sw.js answers 404): not isolated, it runs all
        // the same.
        fs.rmSync(path.join(pageDir, 'sw.js'));
        const bare = await (await browser.createBrowserContext()).newPage(); // nothing kept from the frames
        await bare.goto(program.origin + '/');
        await bare.waitForFunction(`${CANVAS} && ${CANVAS}.getContext('2d').getImageData(297, 248, 1, 1).data[3] === 255`,
                                   {timeout: LONG_WAIT * 1000});
        assert.equal(await bare.evaluate('crossOriginIsolated'), false);
        assert.equal(await bare.evaluate("document.getElementById('dovra-status').textContent"), '');
        assert.equal(await pictureComes(bare, nativeReplay('examples/click_shapes/click_shapes', '')), 0);
    } finally {
        await browser.close();
        for (const server of servers) server.close();
        fs.rmSync(work, {recursive: true, force: true});
    }
});
