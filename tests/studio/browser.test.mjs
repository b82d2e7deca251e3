// The studio in headless Chromium, as a student uses it: type a program,
// Run, click in it, record and play a script, a compile error at its line,
// an endless loop stopped, a trap, a shared address in a fresh browser, a
// reload with the server gone, and the cone builder's start scene; pictures
// compared with the native headless replay, pixel for pixel.
//
// With DOVRA_STUDIO_ROUTE=suspended (browser_suspended.test.mjs), every
// page of these tests lacks shared memory, as a page that is not isolated
// does, and its programs wait suspended by the engine instead; with
// DOVRA_STUDIO_ROUTE=unwound (browser_unwound.test.mjs), the pages cannot
// suspend a program either, as WebKit's cannot, and programs are made
// unwindable at their wait.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {after, before, test} from 'node:test';
import {pathToFileURL} from 'node:url';
import {launch, serve} from '../web/devtools.mjs';
import {
    LONG_WAIT, ROOT, SHORT_WAIT, SITE, differingPixels, kept, nativeReplay, openExample, pictureComes, typeInto,
} from './support.mjs';

const {unzipSync} = await import(pathToFileURL(path.join(ROOT, 'studio/node_modules/fflate/esm/index.mjs')).href);
const CLICK_SHAPES = fs.readFileSync(path.join(ROOT, 'examples/click_shapes/click_shapes.cpp'), 'utf8');
let server, origin, browser, page;
const ROUTE = process.env.DOVRA_STUDIO_ROUTE || 'shared memory';
const TAKEN_AWAY = {'shared memory': '', suspended: 'delete self.SharedArrayBuffer;',
                    unwound: 'delete self.SharedArrayBuffer; delete WebAssembly.Suspending;'}[ROUTE];

const status = () => page.evaluate("document.getElementById('status').textContent");
const canvas = (title = 'DOVRA Graphics') => `document.querySelector('canvas[aria-label=${JSON.stringify(title)}]')`;

const type = (text) => typeInto(page, text);

// Presses Run; resolves to the status once the program shows its first
// picture (or the run ended first).
async function run({frame = true} = {}) {
    await page.evaluate("window.studio.firstFrameMs = null, document.getElementById('status').textContent = '', document.getElementById('run').click()");
    const shown = frame ? 'window.studio.firstFrameMs !== null' : "/^Running/.test(document.getElementById('status').textContent)";
    await page.waitFor(`${shown} || /^(It does not|The program|The compiler)/.test(document.getElementById('status').textContent)`, LONG_WAIT);
    return status();
}

// Whether the running program's Run menu has its line `text` checked.
const checked = (text) => '!!window.studio.view.windows.get(window.studio.graphicsId).menus[0].item.items' +
    `.find((i) => i.text?.replace('&', '').startsWith(${JSON.stringify(text)}))?.checked`;

// A click at package coordinates (x, y) in the graphics window.
async function clickAt(x, y) {
    const box = JSON.parse(await page.evaluate(`JSON.stringify(${canvas()}.getBoundingClientRect())`));
    const c = JSON.parse(await page.evaluate(`JSON.stringify([${canvas()}.width, ${canvas()}.height])`));
    await page.click(box.x + (c[0] >> 1) + x, box.y + (c[1] >> 1) - y);
}

async function ctrl(letter) {
    const code = letter.toUpperCase().charCodeAt(0);
    await page.key('rawKeyDown', {key: 'Control', code: 'ControlLeft', windowsVirtualKeyCode: 17, modifiers: 2});
    await page.key('rawKeyDown', {key: letter, code: `Key${letter.toUpperCase()}`, windowsVirtualKeyCode: code, modifiers: 2});
    await page.key('keyUp', {key: letter, code: `Key${letter.toUpperCase()}`, windowsVirtualKeyCode: code, modifiers: 2});
    await page.key('keyUp', {key: 'Control', code: 'ControlLeft', windowsVirtualKeyCode: 17});
}

async function open(target, url) {
    await target.send('Emulation.setDeviceMetricsOverride', {width: 1500, height: 1100, deviceScaleFactor: 1, mobile: false});
    if (TAKEN_AWAY) await target.send('Page.addScriptToEvaluateOnNewDocument', {source: TAKEN_AWAY});
    target.send('Page.navigate', {url});
    // The first visit registers the service worker and reloads once.
    await target.waitFor("window.studio && window.studio.runner && document.getElementById('status').textContent.startsWith('Ready')", LONG_WAIT);
}

before(async () => {
    ({server, origin} = await serve(SITE));
    browser = await launch();
    page = await browser.page();
    await open(page, origin + '/');
});

after(async () => {
    await browser?.close();
    server?.close();
});

test('a program typed into the editor runs, and a click reaches its wait', async () => {
    assert.equal(await page.evaluate('crossOriginIsolated'), true);
    assert.equal(await page.evaluate('window.studio.runner.route'), ROUTE);
    await type(CLICK_SHAPES);
    assert.match(await run(), /^Running/);
    await page.waitFor(`${canvas()} && window.studio.firstFrameMs !== null`, SHORT_WAIT);
    assert.equal(await pictureComes(page, nativeReplay('examples/click_shapes/click_shapes', '')), 0, 'start scene');
    await clickAt(50, 30);
    const expected = nativeReplay('examples/click_shapes/click_shapes', 'DOVRA_MOUSE(50, 30);\n');
    await page.waitFor(`(${canvas()}.getContext('2d').getImageData(297 + 50, 248 - 30, 1, 1).data[2] > 200)`, SHORT_WAIT);
    assert.equal(await pictureComes(page, expected), 0, 'after the click');
});

test('a script recorded with Ctrl+R plays back with Ctrl+P, and is the project\'s', async () => {
    await page.evaluate(`${canvas()}.focus()`);
    await ctrl('r');
    await clickAt(-100, 60);
    await ctrl('r');
    await page.waitFor("/DOVRA_MOUSE\\(-100, 60\\);/.test(window.studio.project.script)", SHORT_WAIT);
    const script = await page.evaluate('window.studio.project.script');
    assert.match(await run(), /^Running/);
    await page.evaluate(`${canvas()}.focus()`);
    await ctrl('p');
    const expected = nativeReplay('examples/click_shapes/click_shapes', script);
    await page.waitFor(`(${canvas()}.getContext('2d').getImageData(297 - 100, 248 - 60, 1, 1).data[2] > 200)`, SHORT_WAIT);
    assert.equal(await pictureComes(page, expected), 0);
});

test('an edit runs again; a compile error is shown and marked at its line', async () => {
    await type(CLICK_SHAPES.replace('const int SIZE = 25;', 'const int SIZE = 40;'));
    const started = Date.now();
    assert.match(await run(), /^Running/);
    console.log(`# an edit's Run to its first frame: ${Date.now() - started} ms`);

    await type('int main() {\n    int x = ;\n    return 0;\n}\n');
    assert.match(await run(), /^It does not compile: 1 error/);
    const name = await page.evaluate('window.studio.editor.active');
    const message = await page.evaluate("document.querySelector('#messages .message.error').textContent");
    assert.equal(message, `${name}:2:13: error: expected expression`);
    await page.waitFor("!!document.querySelector('.cm-lintRange-error')", SHORT_WAIT);
    await page.evaluate("document.querySelector('#messages .message.error').click()");
    assert.equal(await page.evaluate('window.studio.editor.view.state.doc.lineAt(window.studio.editor.view.state.selection.main.head).number'), 2);
});

test('an endless loop leaves the page answering; Stop ends it, where it was busy; a fault is told at its line', async () => {
    // (an unsigned counter: it wraps, and the checks stop at no overflow however fast the machine)
    await type('#include "dovra/dovra.h"\nvoid spin() {\n    for (volatile unsigned turns = 0;; turns++) {\n    }\n}\n' +
               'int main() {\n    DOVRA_startup(nullptr, nullptr, nullptr, SW_SHOWNORMAL);\n    spin();\n}\n');
    assert.match(await run({frame: false}), /^Running/);
    const asked = Date.now();
    assert.equal(await page.evaluate('1 + 1'), 2);
    console.log(`# the page answers a running endless loop in ${Date.now() - asked} ms`);
    const stopped = Date.now();
    await page.evaluate("document.getElementById('stop').click()");
    await page.waitFor("document.getElementById('status').textContent === 'Stopped.'", SHORT_WAIT);
    console.log(`# Stop to the page answering: ${Date.now() - stopped} ms`);
    if (ROUTE === 'shared memory') {
        // Where the page can ask it, a busy program says where it was.
        const file = await page.evaluate('window.studio.editor.active');
        await page.waitFor("!!document.querySelector('#messages .fault')", SHORT_WAIT);
        assert.match(await page.evaluate("document.querySelector('#messages .fault').textContent"),
                     new RegExp(`^Stopped: still running in spin at ${file.replace('.', '\\.')}:3, called from main at ` +
                                `${file.replace('.', '\\.')}:8\\.$`));
    }

    // A fault names its line; the place is a link to it.
    await type('int main() {\n    volatile int zero = 0;\n    return 100 / zero;\n}\n');
    const name = await page.evaluate('window.studio.editor.active');
    assert.match(await run(), new RegExp(`^The program stopped: division by zero, in main at ${name.replace('.', '\\.')}:3:\\d+\\.$`));
    await page.evaluate("window.studio.editor.view.dispatch({selection: {anchor: 0}})");
    await page.evaluate("document.querySelector('#messages .fault .place').click()");
    assert.equal(await page.evaluate('window.studio.editor.view.state.doc.lineAt(window.studio.editor.view.state.selection.main.head).number'), 3);
    await page.waitFor("!!document.querySelector('.cm-lintRange-error')", SHORT_WAIT);
    // A memory fault, in the page's words: the kind, where the block was
    // made, the place and the calls; what was printed before stands above.
    await type('#include <cstdio>\nvoid fill(int *row, int n) {\n    for (int i = 0; i <= n; i++)\n        row[i] = i;\n}\n' +
               'int main() {\n    int *row = new int[10];\n    std::printf("filling");\n    fill(row, 10);\n    return row[0];\n}\n');
    const at = name.replace('.', '\\.');
    // (A program made unwindable is rewritten after its link: binaryen
    // keeps the line of the instruction that stopped, not always those of
    // the calls that led there.)
    assert.match(await run(), ROUTE === 'unwound'
        ? new RegExp(`^The program stopped: a write of 4 bytes just past a 40-byte block made by new\\[\\]( at ${at}:\\d+)?, in fill at ${at}:4:\\d+`)
        : new RegExp(`^The program stopped: a write of 4 bytes just past a 40-byte block made by new\\[\\] at ${at}:7, ` +
                     `in fill at ${at}:4:\\d+, called from main at ${at}:9:\\d+\\.$`));
    assert.ok((await page.evaluate("document.getElementById('messages').textContent")).includes('filling'));
    await type('int main() {\n    return 3;\n}\n');
    assert.match(await run(), /^The program ended with exit code 3\./);
});

test('the cone builder\'s project runs and its start scene equals the native replay', async () => {
    await openExample(page, 'Cone builder');
    assert.match(await run(), /^Running/);
    // The program's first pictures: the window's first paint, then the
    // scene, which a slower machine may show in parts first. Each picture
    // the page keeps of a run (its first 8) is looked at, until one is it.
    const native = nativeReplay('app/cone_builder', '');
    const counts = [];
    for (let i = 0; i < 8 && !counts.includes(0); i++) {
        await page.waitFor(`window.studio.frames.length > ${i}`, SHORT_WAIT);
        const frame = JSON.parse(await page.evaluate(`JSON.stringify({...window.studio.frames[${i}], pixels: [...window.studio.frames[${i}].pixels]})`));
        counts.push(differingPixels({...frame, pixels: Uint32Array.from(frame.pixels)}, native));
    }
    console.log('# cone builder frames against the native start scene:', counts.join(' '));
    assert.ok(counts.includes(0), counts.join(' '));
    // Recording while it animates, then Stop: the last run of ticks is kept.
    // Once Record is checked, the second picture after is drawn after it
    // (the first may be one drawn before and held back): a tick was recorded.
    await page.evaluate(`${canvas()}.focus()`);
    await ctrl('r');
    await page.waitFor(checked('Record'), SHORT_WAIT);
    await page.evaluate('window.studio.frames = []');
    await page.waitFor('window.studio.frames.length >= 2', SHORT_WAIT);
    await page.evaluate("document.getElementById('stop').click()");
    await page.waitFor('/DOVRA_PERIODIC\\(\\d+\\);\\n$/.test(window.studio.project.script)', SHORT_WAIT);
});

test('files upload into the project; the project downloads as a zip that names the package', async () => {
    const folder = fs.mkdtempSync(path.join(fs.realpathSync('/tmp'), 'studio-files-'));
    try {
        const header = path.join(folder, 'shapes.h');
        fs.writeFileSync(header, 'int area(int w, int h);\n');
        fs.writeFileSync(path.join(folder, 'notes.txt'), 'not a source\n');
        const {root} = await page.send('DOM.getDocument', {});
        const {nodeId} = await page.send('DOM.querySelector', {nodeId: root.nodeId, selector: '#upload'});
        await page.send('DOM.setFileInputFiles', {nodeId, files: [header, path.join(folder, 'notes.txt')]});
        await page.waitFor("window.studio.project.files['shapes.h'] === 'int area(int w, int h);\\n'", SHORT_WAIT);
        assert.match(await status(), /Not added: notes\.txt/);
        assert.equal(await page.evaluate("[...document.querySelectorAll('#tabs .tab')].some((t) => t.textContent.startsWith('shapes.h'))"), true);

        await page.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: folder});
        await page.evaluate("document.getElementById('download').click()");
        const name = (await page.evaluate('window.studio.project.name')).replace(/[^\w.-]+/g, '_') + '.zip';
        const zip = path.join(folder, name);
        const end = Date.now() + SHORT_WAIT * 1000;
        while (!fs.existsSync(zip) && Date.now() < end) await new Promise((r) => setTimeout(r, 100));
        const entries = unzipSync(new Uint8Array(fs.readFileSync(zip)));
        const names = Object.keys(entries);
        assert.ok(names.some((n) => n.endsWith('/shapes.h')), names.join(' '));
        const lists = names.find((n) => n.endsWith('/CMakeLists.txt'));
        assert.match(new TextDecoder().decode(entries[lists]), /find_package\(DOVRA REQUIRED\)/);
    } finally {
        fs.rmSync(folder, {recursive: true, force: true});
    }
});

test('a shared address opens the project in a fresh browser, which keeps it apart', async () => {
    const shared = '#include "dovra/dovra.h"\n// shared\nint main() {\n    return 0;\n}\n';
    await type(shared);
    await page.waitFor(kept(shared), SHORT_WAIT); // and so written into the address
    const address = await page.evaluate('location.href');
    const other = await launch();
    try {
        const tab = await other.page();
        await open(tab, address);
        assert.equal(await tab.evaluate('JSON.stringify(window.studio.project.files)'),
                     await page.evaluate('JSON.stringify(window.studio.project.files)'));
        assert.equal(await tab.evaluate("document.getElementById('shared-note').hidden"), false);
        assert.deepEqual(await tab.evaluate('window.studio.store.list().then((l) => l.map((p) => p.name))'), []);
    } finally {
        await other.close();
    }
});

test('with the server gone, a reload opens the studio, which compiles and runs', async () => {
    const circle = '#include "dovra/dovra.h"\nint main() {\n    DOVRA_startup(nullptr, nullptr, nullptr, SW_SHOWNORMAL);\n' +
        '    DOVRA_draw_circle(2, 0, 0, 50);\n    while (DOVRA_next_event(nullptr, nullptr, nullptr) != DOVRA_EXIT) {\n    }\n' +
        '    DOVRA_shutdown();\n}\n';
    await type(circle);
    await page.waitFor(kept(circle), SHORT_WAIT);
    await new Promise((resolve) => server.close(resolve));
    server.closeAllConnections?.();
    await page.evaluate('location.reload()').catch(() => {});
    await page.waitFor("window.studio && window.studio.runner && document.getElementById('status').textContent.startsWith('Ready')", LONG_WAIT);
    assert.match(await run(), /^Running/);
    await page.evaluate("document.getElementById('stop').click()");
});
