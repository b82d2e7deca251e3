// The studio's smoke path in stock WebKitGTK (MiniBrowser, driven through
// WebKitWebDriver under Xvfb), whose pages have neither shared memory nor
// a way to suspend a program: a program typed into the editor runs (made
// unwindable at its wait), its picture equal to the native replay; a click
// reaches it; Stop ends it; a compile error is shown at its line; a reload
// keeps the project. Then a program's page (tools/web.sh) runs with the
// native pixels and takes a click. Prints what WebKit costs: the
// compiler's load, a compile, the first frame.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';
import {serve} from '../web/devtools.mjs';
import {launchWebKit, missing} from '../web/webdriver.mjs';
import {SCOOPS, lineOf} from './debugger_program.mjs';
import {LONG_WAIT, ROOT, SHORT_WAIT, SITE, kept, nativeReplay, pictureComes} from './support.mjs';

const CLICK_SHAPES = path.join(ROOT, 'examples/click_shapes/click_shapes.cpp');
const CANVAS = "document.querySelector('canvas[aria-label=\"DOVRA Graphics\"]')";
const skip = missing() || false;
let server, origin, browser;

// pictureComes() takes anything whose evaluate() gives an expression's value.
const inPage = () => ({evaluate: (expression) => browser.execute(`return ${expression};`)});

// How many pixels of the graphics window differ from the native replay of
// `script`, once the page has shown what it will (WebKit presents later
// than Chromium does: it is asked again for a while).
const differing = (script) => pictureComes(inPage(), nativeReplay('examples/click_shapes/click_shapes', script));

const status = () => browser.execute("return document.getElementById('status').textContent;");

async function type(text) {
    await browser.execute(`const c = document.querySelector('.cm-content'); c.focus();
        document.execCommand('selectAll'); document.execCommand('insertText', false, arguments[0]);`, text);
    await browser.waitFor(`window.studio.editor.view.state.doc.toString() === ${JSON.stringify(text)}`, SHORT_WAIT);
}

// A click at package coordinates (x, y) of the graphics window, brought into view first.
async function clickAt(x, y) {
    const box = await browser.execute(`const c = ${CANVAS}; c.scrollIntoView({block: 'center'});
        const r = c.getBoundingClientRect(); return {x: r.x, y: r.y, width: c.width, height: c.height};`);
    await browser.click(box.x + (box.width >> 1) + x, box.y + (box.height >> 1) - y);
}

before(async () => {
    if (skip) return;
    ({server, origin} = await serve(SITE));
    browser = await launchWebKit();
});

after(async () => {
    await browser?.close();
    server?.close();
});

// WebKitGTK under Xvfb has been seen to lose its web process once in a
// whole suite (no frame, then no session): a test whose browser went so is
// tried once more in a new one, and says so.
async function inWebKit(name, body) {
    try {
        await body();
    } catch (e) {
        if (!/invalid session id|timed out waiting/.test(e.message)) throw e;
        console.log(`# ${name}: WebKit went (${e.message.slice(0, 200)}); once more in a new browser`);
        await browser.close().catch(() => {});
        browser = await launchWebKit();
        await body();
    }
}

test('WebKit: a typed program runs with the native pixels, a click reaches it, Stop, an error, a reload', {skip},
     () => inWebKit('the studio', async () => {
         await browser.navigate(origin + '/');
         await browser.waitFor("window.studio && window.studio.runner && document.getElementById('status').textContent.startsWith('Ready')", LONG_WAIT);
         assert.equal(await browser.execute('return typeof SharedArrayBuffer;'), 'undefined');
         assert.equal(await browser.execute('return window.studio.runner.route;'), 'unwound');
         const compilerLoad = await browser.execute('return window.studio.compilerLoadMs;');

         await type(fs.readFileSync(CLICK_SHAPES, 'utf8'));
         await browser.execute("window.studio.firstFrameMs = null; document.getElementById('run').click();");
         await browser.waitFor(`(window.studio.firstFrameMs !== null && ${CANVAS}) || ` +
                               "/^(It does not|The program|The compiler)/.test(document.getElementById('status').textContent)", LONG_WAIT);
         const firstRun = await status();
         assert.match(firstRun, /^Running/);
         const firstFrame = await browser.execute('return window.studio.firstFrameMs;');
         assert.equal(await differing(''), 0);
         await clickAt(50, 30);
         await browser.waitFor(`${CANVAS}.getContext('2d').getImageData(297 + 50, 248 - 30, 1, 1).data[2] > 200`, SHORT_WAIT);
         assert.equal(await differing('DOVRA_MOUSE(50, 30);\n'), 0);
         await browser.execute("document.getElementById('stop').click();");
         await browser.waitFor("document.getElementById('status').textContent === 'Stopped.' && !window.studio.runner.running", SHORT_WAIT);

         // An edit's Run, timed as a student meets it.
         await type(fs.readFileSync(CLICK_SHAPES, 'utf8').replace('const int SIZE = 25;', 'const int SIZE = 30;'));
         await browser.execute("window.studio.firstFrameMs = null; document.getElementById('run').click();");
         await browser.waitFor(`window.studio.firstFrameMs !== null`, LONG_WAIT);
         const editRun = await browser.execute('return window.studio.firstFrameMs;');
         const {ms: compile, unwindMs} = await browser.execute('return window.studio.lastCompile;');
         console.log(`# WebKitGTK ${browser.version}: the compiler loaded in ${(compilerLoad / 1000).toFixed(2)} s; ` +
                     `the first Run: ${firstRun} first frame after ${(firstFrame / 1000).toFixed(2)} s; ` +
                     `an edit's Run to its first frame ${(editRun / 1000).toFixed(2)} s (its compile ${(compile / 1000).toFixed(2)} s, ` +
                     `of which making it unwindable ${(unwindMs / 1000).toFixed(2)} s)`);

         await type('int main() {\n    int x = ;\n    return 0;\n}\n');
         await browser.execute("document.getElementById('run').click();");
         await browser.waitFor("/^It does not compile/.test(document.getElementById('status').textContent)", LONG_WAIT);
         assert.match(await status(), /^It does not compile: 1 error/);
         assert.match(await browser.execute("return document.querySelector('#messages .message.error').textContent;"),
                      /:2:13: error: expected expression$/);

         const typed = '#include "dovra/dovra.h"\n// kept in WebKit\nint main() {\n    return 0;\n}\n';
         await type(typed);
         await browser.waitFor(kept(typed), SHORT_WAIT);
         await browser.navigate(origin + '/');
         await browser.waitFor("window.studio && window.studio.runner && document.getElementById('status').textContent.startsWith('Ready')", LONG_WAIT);
         assert.equal(await browser.execute('return window.studio.editor.view.state.doc.toString();'), typed);
     }));

test('WebKit: the debugger stops at a breakpoint set in the gutter, shows the values, steps and continues', {skip},
     () => inWebKit('the debugger', async () => {
         await browser.navigate(origin + '/');
         await browser.waitFor("window.studio && window.studio.runner && document.getElementById('status').textContent.startsWith('Ready')", LONG_WAIT);
         await type(SCOOPS);
         const file = await browser.execute('return window.studio.editor.active;');
         const at = (what) => `${file}:${lineOf(SCOOPS, what)}`;
         // A click on the line's number.
         const number = await browser.execute(`const line = [...document.querySelectorAll('.cm-lineNumbers .cm-gutterElement')]
             .find((e) => e.textContent === arguments[0]); line.scrollIntoView({block: 'center'});
             const r = line.getBoundingClientRect(); return {x: r.x + r.width / 2, y: r.y + r.height / 2};`,
                                               String(lineOf(SCOOPS, 'return most;')));
         await browser.click(number.x, number.y);
         assert.deepEqual(await browser.execute('return window.studio.editor.breakpoints();'), {[file]: [lineOf(SCOOPS, 'return most;')]});
         await browser.execute("window.studio.firstFrameMs = null; document.getElementById('run').click();");
         await browser.waitFor(`window.studio.firstFrameMs !== null && ${CANVAS}`, LONG_WAIT);
         await clickAt(40, 30);
         const stopped = (place) => browser.waitFor(`(document.querySelector('.debugger-status')?.textContent ?? '')` +
                                                    `.startsWith(${JSON.stringify('Stopped at ' + place)})`, SHORT_WAIT);
         await stopped(at('return most;'));
         const rows = await browser.execute(`return [...document.querySelectorAll('.debugger-variables > .var-list > li > .var-row')]
             .map((row) => row.querySelector('.var-name').textContent + ' = ' + row.querySelector('.var-value').textContent);`);
         assert.ok(rows.includes('all = std::vector of length 1, capacity 1 = {{colour = 4, radius = 10}}'), rows.join('\n'));
         assert.ok(rows.includes('most = 10'), rows.join('\n'));
         assert.deepEqual(await browser.execute("return [...document.querySelectorAll('.debugger-stack .frame')].map((f) => f.textContent);"),
                          [`widest at ${at('return most;')}`, `add_scoop at ${at('widest(scoops)')}`, `main at ${at('add_scoop(x, y);')}`]);
         await browser.execute("document.querySelector('.debugger-over').click();");
         await stopped(`${file}:${lineOf(SCOOPS, 'widest(scoops)') + 1}`);
         await browser.execute("document.querySelector('.debugger-continue').click();");
         await browser.waitFor("(document.querySelector('.debugger-status')?.textContent ?? '').startsWith('Running')", SHORT_WAIT);
         await browser.execute("document.getElementById('stop').click();");
         await browser.waitFor("document.getElementById('status').textContent === 'Stopped.'", SHORT_WAIT);
     }));

test('WebKit: a program\'s page runs with the native pixels and takes a click', {skip}, () => inWebKit('the page', async () => {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'webkit-page-'));
    let page = null;
    try {
        execFileSync(process.execPath, [path.join(ROOT, 'studio/tools/build-page.mjs'), SITE, work, CLICK_SHAPES],
                     {stdio: 'pipe'});
        page = await serve(work);
        await browser.navigate(page.origin + '/');
        await browser.waitFor(`${CANVAS} && ${CANVAS}.getContext('2d').getImageData(297, 248, 1, 1).data[3] === 255`, LONG_WAIT);
        assert.equal(await differing(''), 0);
        await clickAt(-100, 60);
        await browser.waitFor(`${CANVAS}.getContext('2d').getImageData(297 - 100, 248 - 60, 1, 1).data[2] > 200`, SHORT_WAIT);
        assert.equal(await differing('DOVRA_MOUSE(-100, 60);\n'), 0);
    } finally {
        page?.server.close();
        fs.rmSync(work, {recursive: true, force: true});
    }
}));
