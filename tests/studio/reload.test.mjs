// A student's work outlives reloads, a lost network and a second tab, in
// Chromium and in Firefox ESR (puppeteer-core), each from a fresh profile,
// the site served as a plain static host serves it (pages the browser may
// keep in its back-forward cache): a program typed on a first visit is what
// every reload shows, online and offline, isolated and ready; reloads
// pressed during the first visit's own reload and start-up; two tabs editing one
// project; a link to an older version of a kept project.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';
import {describe, test} from 'node:test';
import {serve} from '../web/devtools.mjs';
import {LONG_WAIT, ROOT, SHORT_WAIT, SITE, kept, readUntil} from './support.mjs';

const puppeteer = createRequire(path.join(ROOT, 'studio', 'package.json'))('puppeteer-core');

const BROWSERS = [
    {name: 'Chromium', executable: '/usr/bin/chromium', browser: 'chrome',
     args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
            '--disable-component-update', '--disable-sync']},
    {name: 'Firefox ESR', executable: '/usr/bin/firefox-esr', browser: 'firefox', args: []},
];

const READY = "window.studio && window.studio.runner && document.getElementById('status').textContent.startsWith('Ready')";
const PROGRAM = (n) => `#include "dovra/dovra.h"\n// typed on a first visit, version ${n}\nint main() {\n    return ${n};\n}\n`;

// What the tests read of a page.
const LOOK = `(() => ({
    isolated: crossOriginIsolated,
    status: document.getElementById('status').textContent,
    name: window.studio.project.name,
    shared: window.studio.shared,
    text: window.studio.editor.view.state.doc.toString(),
    files: window.studio.project.files,
    menu: [...document.getElementById('projects').options].map((o) => o.textContent),
    note: document.getElementById('address-note')?.hidden === false ? document.getElementById('address-note-text').textContent : null,
}))()`;

// Polls `expression` in the page until it is truthy, across the page's own
// reloads (an evaluation under way then fails: the next one asks the new page).
async function waitFor(page, expression, seconds = SHORT_WAIT) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
        const value = await page.evaluate(expression).catch(() => null);
        if (value) return value;
        if (Date.now() > end) throw new Error(`timed out waiting for ${expression}`);
        await new Promise((r) => setTimeout(r, 100));
    }
}

const ready = (page) => waitFor(page, READY, LONG_WAIT);
const look = (page) => page.evaluate(LOOK);

// Reloads as the browser's own reload button does, and waits for "Ready".
async function reload(page) {
    await page.evaluate('window.beforeReload = true');
    await page.reload({waitUntil: []}).catch(() => {});
    await waitFor(page, `!window.beforeReload && ${READY}`, LONG_WAIT);
}

// Replaces the file in front with `text`, as typed text arrives; with
// `keep`, waits until the browser keeps it too.
async function type(page, text, {keep = false} = {}) {
    await page.bringToFront();
    await page.click('.cm-content');
    await page.keyboard.down('Control');
    await page.keyboard.press('a');
    await page.keyboard.up('Control');
    await page.evaluate((t) => document.execCommand('insertText', false, t), text);
    await waitFor(page, `window.studio.editor.view.state.doc.toString() === ${JSON.stringify(text)}`);
    if (keep) await waitFor(page, kept(text));
}

// A page shows `text` as the student's own project (not a shared copy),
// isolated and ready, with each project and example once in its menu.
async function showsOwn(page, text, why) {
    const seen = await look(page);
    assert.equal(seen.text, text, `${why}: the editor`);
    assert.equal(seen.isolated, true, `${why}: isolated`);
    assert.match(seen.status, /^Ready/, `${why}: the status`);
    assert.equal(seen.shared, false, `${why}: kept, not shared`);
    assert.equal(new Set(seen.menu).size, seen.menu.length - 1, `${why}: the menu once (the project and the example both "Hello"): ${seen.menu}`);
}

for (const b of BROWSERS) {
    describe(b.name, {skip: !fs.existsSync(b.executable) && `${b.executable} is not installed (tools/setup.sh)`}, () => {
        // A fresh browser profile on a fresh server; body(browser, page, site).
        async function fresh(body) {
            const site = await serve(SITE, {cacheable: true});
            const browser = await puppeteer.launch({browser: b.browser, executablePath: b.executable, headless: true, args: b.args});
            try {
                const page = await browser.newPage();
                await page.setViewport({width: 1400, height: 900});
                await page.goto(site.origin + '/', {waitUntil: []}).catch(() => {});
                await ready(page);
                await body(browser, page, site);
            } finally {
                await browser.close();
                site.server.close();
                site.server.closeAllConnections?.();
            }
        }

        test('a program typed on a first visit is what every reload shows, online and offline', () => fresh(async (browser, page, site) => {
            const first = await look(page);
            assert.equal(first.isolated, true);
            assert.equal(first.name, 'Hello');
            await type(page, PROGRAM(1), {keep: true});
            for (let i = 1; i <= 3; i++) {
                await reload(page);
                await showsOwn(page, PROGRAM(1), `reload ${i}`);
            }
            // The same after an edit made between reloads.
            await type(page, PROGRAM(2), {keep: true});
            await reload(page);
            await showsOwn(page, PROGRAM(2), 'a reload after a second edit');
            // With the server gone, the service worker serves the page.
            await type(page, PROGRAM(3), {keep: true});
            await new Promise((resolve) => {
                site.server.close(resolve);
                site.server.closeAllConnections?.();
            });
            for (let i = 1; i <= 2; i++) {
                await reload(page);
                await showsOwn(page, PROGRAM(3), `offline reload ${i}`);
            }
        }));

        test('reloads pressed during the first visit\'s reload and start-up end isolated, with one Hello', async () => {
            const site = await serve(SITE, {cacheable: true});
            const browser = await puppeteer.launch({browser: b.browser, executablePath: b.executable, headless: true, args: b.args});
            try {
                const page = await browser.newPage();
                // A slow machine's start-up, where Chromium can slow one down
                // (on a loaded one, a start-up cut short kept "Hello" twice).
                if (b.browser === 'chrome') await page.emulateCPUThrottling(6);
                await page.goto(site.origin + '/', {waitUntil: []}).catch(() => {});
                // From the moment the first visit's service worker is up (the
                // page then leaves for its reload), reloads spread over the
                // isolated page's start-up, which keeps the first project:
                // none may keep it twice.
                await waitFor(page, "navigator.serviceWorker.getRegistration().then((r) => !!(r && r.active))", LONG_WAIT);
                for (const ms of [0, 150, 300, 500, 800, 1200]) {
                    await new Promise((r) => setTimeout(r, ms));
                    await page.reload({waitUntil: []}).catch(() => {});
                }
                await ready(page);
                const seen = await look(page);
                assert.equal(seen.isolated, true);
                assert.equal(seen.name, 'Hello');
                assert.deepEqual(seen.menu.filter((m) => m.startsWith('Hello')), ['Hello', 'Hello'], seen.menu.join(' / '));
                await type(page, PROGRAM(4), {keep: true});
                await reload(page);
                await showsOwn(page, PROGRAM(4), 'a reload after it');
            } finally {
                await browser.close();
                site.server.close();
                site.server.closeAllConnections?.();
            }
        });

        test('two tabs on one project: each takes the other\'s edits, and edits of both at once are joined', () => fresh(async (browser, one, site) => {
            await type(one, PROGRAM(5), {keep: true});
            const two = await browser.newPage();
            await two.setViewport({width: 1400, height: 900});
            await two.goto(site.origin + '/', {waitUntil: []}).catch(() => {});
            await ready(two);
            await showsOwn(two, PROGRAM(5), 'the second tab opens the last project');

            // An edit in one tab shows in the other, which says so.
            await type(one, PROGRAM(6));
            await waitFor(two, `window.studio.editor.view.state.doc.toString() === ${JSON.stringify(PROGRAM(6))}`);
            assert.match((await look(two)).status, /changed in another tab/);
            await type(two, PROGRAM(7));
            await waitFor(one, `window.studio.editor.view.state.doc.toString() === ${JSON.stringify(PROGRAM(7))}`);

            // Both at once, in different files: one edits the program, the
            // other adds a file; neither waits for the other.
            await two.evaluate(`window.studio.project.files['shapes.h'] = 'int area(int w, int h);\\n';
                                window.studio.editor.addFile('shapes.h', window.studio.project.files['shapes.h'])`);
            await Promise.all([
                two.evaluate("window.studio.editor.view.dispatch({changes: {from: 0, insert: '// header\\n'}})"),
                one.evaluate("window.studio.editor.view.dispatch({changes: {from: 0, insert: '// both\\n'}})"),
            ]);
            const joined = {'hello.cpp': '// both\n' + PROGRAM(7), 'shapes.h': '// header\nint area(int w, int h);\n'};
            const both = `JSON.stringify(window.studio.project.files) === ${JSON.stringify(JSON.stringify(joined))}`;
            await waitFor(one, both);
            await waitFor(two, both);
            for (const page of [one, two]) {
                await reload(page);
                assert.deepEqual((await look(page)).files, joined, 'after a reload');
            }

            // Both at once in the same file: the later edit wins, and the
            // other is kept as a project of its own.
            await Promise.all([
                one.evaluate("window.studio.editor.show('hello.cpp'), window.studio.editor.view.dispatch({changes: {from: 0, insert: '// one\\n'}})"),
                two.evaluate("window.studio.editor.show('hello.cpp'), window.studio.editor.view.dispatch({changes: {from: 0, insert: '// two\\n'}})"),
            ]);
            // Until both are kept and both tabs show one version.
            const {texts, shown} = await readUntil(async () => ({
                texts: await one.evaluate(`window.studio.store.list().then((list) => Promise.all(list.map((p) => window.studio.store.load(p.name))))
                                              .then((all) => all.map((p) => p.files['hello.cpp'] || ''))`),
                shown: [(await look(one)).text, (await look(two)).text],
            }), (r) => r.texts.some((t) => t.startsWith('// one\n')) && r.texts.some((t) => t.startsWith('// two\n')) &&
                       r.shown[0] === r.shown[1]);
            assert.ok(texts.some((t) => t.startsWith('// one\n')) && texts.some((t) => t.startsWith('// two\n')), texts.join('\n---\n'));
            assert.equal(shown[0], shown[1], 'both tabs show the same version');
        }));

        test('a link to a version that differs from the kept project opens it beside the kept one', () => fresh(async (browser, page, site) => {
            const example = await page.evaluate('location.href');
            await type(page, PROGRAM(8), {keep: true});
            // The example's address, opened in a new tab: a link.
            const other = await browser.newPage();
            await other.goto(example, {waitUntil: []}).catch(() => {});
            await ready(other);
            const seen = await look(other);
            assert.equal(seen.shared, true);
            assert.match(seen.text, /^\/\/ Hello, DOVRA/);
            assert.match(seen.note, /different project named "Hello"/);
            await other.click('#address-note-open');
            await waitFor(other, `window.studio.editor.view.state.doc.toString() === ${JSON.stringify(PROGRAM(8))}`);
            assert.equal((await look(other)).shared, false);
        }));
    });
}
