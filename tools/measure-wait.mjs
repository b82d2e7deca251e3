// What the three ways a program waits cost in the studio, in headless
// Chromium: blocked on memory shared with the page (an isolated page);
// suspended by the engine where the page has no shared memory (JavaScript
// Promise Integration; here the page's SharedArrayBuffer is taken away
// before its code runs); and unwound, the program made unwindable as it is
// compiled, where the engine cannot suspend it either (here
// WebAssembly.Suspending is taken away too). For each: an edit's Run to its
// first frame (and, unwound, what making it unwindable took), a click to
// the picture that answers it (the click shapes example), and Stop of an
// endless loop to the page answering. Medians of REPEAT runs. Then the
// sizes of the example's program and of its unwindable form, as
// tools/web.sh writes them.
//
//   node tools/measure-wait.mjs [SITE] [REPEAT]   (default build/studio, 7)
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {typeInto} from '../tests/studio/support.mjs';
import {launch, serve} from '../tests/web/devtools.mjs';

const site = path.resolve(process.argv[2] || 'build/studio');
const repeat = Number(process.argv[3] || 7);
const CLICK_SHAPES = fs.readFileSync(path.join(path.dirname(site), '..', 'examples/click_shapes/click_shapes.cpp'), 'utf8');
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const CANVAS = "document.querySelector('canvas[aria-label=\"DOVRA Graphics\"]')";

const {server, origin} = await serve(site);
const browser = await launch();
try {
    const TAKEN_AWAY = {'shared memory': '', suspended: 'delete self.SharedArrayBuffer;',
                        unwound: 'delete self.SharedArrayBuffer; delete WebAssembly.Suspending;'};
    for (const route of Object.keys(TAKEN_AWAY)) {
        const page = await browser.page();
        await page.send('Emulation.setDeviceMetricsOverride', {width: 1500, height: 1100, deviceScaleFactor: 1, mobile: false});
        if (TAKEN_AWAY[route]) await page.send('Page.addScriptToEvaluateOnNewDocument', {source: TAKEN_AWAY[route]});
        page.send('Page.navigate', {url: origin + '/'});
        await page.waitFor("window.studio && window.studio.runner && document.getElementById('status').textContent.startsWith('Ready')", 120);
        if (await page.evaluate('window.studio.runner.route') !== route) throw new Error('not the route ' + route);
        const runs = [], unwinds = [], clicks = [], stops = [];
        for (let i = 0; i < repeat; i++) {
            await typeInto(page, CLICK_SHAPES.replace('const int SIZE = 25;', `const int SIZE = ${20 + i};`));
            await page.evaluate("window.studio.firstFrameMs = null, document.getElementById('run').click()");
            await page.waitFor(`window.studio.firstFrameMs !== null && ${CANVAS}`, 60);
            runs.push(await page.evaluate('window.studio.firstFrameMs'));
            unwinds.push(await page.evaluate('window.studio.lastCompile.unwindMs'));
        }
        await new Promise((r) => setTimeout(r, 300));
        await page.evaluate(`(() => {
            const view = window.studio.view, present = view.present.bind(view);
            view.present = (...args) => { window.presentedAt = performance.now(); return present(...args); };
            ${CANVAS}.addEventListener('mousedown', () => { window.downAt = performance.now(); }, true);
        })()`);
        const box = JSON.parse(await page.evaluate(`JSON.stringify(${CANVAS}.getBoundingClientRect())`));
        for (let i = 0; i < repeat * 3; i++) {
            await page.evaluate('window.presentedAt = 0');
            await page.click(box.x + 100 + 10 * i, box.y + 100);
            await page.waitFor('window.presentedAt > window.downAt', 10);
            clicks.push(await page.evaluate('window.presentedAt - window.downAt'));
        }
        for (let i = 0; i < repeat; i++) {
            await typeInto(page, `int main() {\n    for (volatile int i = ${i};; i++) {\n    }\n}\n`);
            await page.evaluate("document.getElementById('run').click()");
            await page.waitFor("/^Running/.test(document.getElementById('status').textContent)", 60);
            const started = Date.now();
            await page.evaluate("document.getElementById('stop').click()");
            await page.waitFor("document.getElementById('status').textContent === 'Stopped.' && !window.studio.runner.running", 5);
            stops.push(Date.now() - started);
        }
        console.log(`${route}: an edit's Run to its first frame ${median(runs).toFixed(0)} ms ` +
                    `(making it unwindable ${median(unwinds).toFixed(0)} ms), ` +
                    `a click to its picture ${median(clicks).toFixed(1)} ms (of ${clicks.length}), ` +
                    `Stop of an endless loop ${median(stops)} ms`);
        await page.close();
    }
} finally {
    await browser.close();
    server.close();
}

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'measure-wait-'));
try {
    execFileSync(process.execPath, [path.join(path.dirname(site), '..', 'studio/tools/build-page.mjs'), site, folder,
                                    path.join(path.dirname(site), '..', 'examples/click_shapes/click_shapes.cpp')]);
    const size = (name) => fs.statSync(path.join(folder, name)).size;
    console.log(`the click shapes program: ${size('program.wasm')} bytes; made unwindable ${size('program.unwound.wasm')} ` +
                `bytes (${(size('program.unwound.wasm') / size('program.wasm')).toFixed(2)} times)`);
} finally {
    fs.rmSync(folder, {recursive: true, force: true});
}
