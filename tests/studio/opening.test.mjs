// Opening the studio again, in Chromium: the first visit shows the
// compiler's download as the bytes come and fetches each of its files
// once; a later visit (the browser started again with its profile)
// fetches none of them and compiles the compiler's module from the
// browser's cache, where the first visit left its compiled code; a Run
// pressed as the page opens, or while the compiler warms up, runs, and a
// project unchanged since its last Run runs from the program built then,
// without the compiler; a site
// sent from its precompressed copies opens and runs through the service
// worker, which keeps the files decoded. And the build's compressed copies
// are the site's files, which files.json alone lists. Behaviour, not time.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {after, before, describe, test} from 'node:test';
import {launch, serve} from '../web/devtools.mjs';
import {LONG_WAIT, SITE, readUntil} from './support.mjs';

const READY = "window.studio && window.studio.runner && document.getElementById('status').textContent.startsWith('Ready')";
const FRAME = 'window.studio.firstFrameMs !== null';
const COMPILER_FILES = ['llvm.core.wasm', 'llvm.core2.wasm', 'llvm.core3.wasm', 'llvm.core4.wasm', 'llvm-resources.tar']
    .map((f) => 'toolchain/' + f);
const LISTED = JSON.parse(fs.readFileSync(path.join(SITE, 'files.json'), 'utf8')).files;
const COMPILER_BYTES = COMPILER_FILES.reduce((n, f) => n + LISTED.find((l) => l.path === f).bytes, 0);

// The site served, each answer noted: {path, encoding} in `sent`.
async function served(options = {}) {
    const {server, origin} = await serve(SITE, options);
    const sent = [];
    server.prependListener('request', (request, response) => {
        const writeHead = response.writeHead.bind(response);
        response.writeHead = (status, headers = {}) => {
            sent.push({path: new URL(request.url, origin).pathname.slice(1), encoding: headers['Content-Encoding']});
            return writeHead(status, headers);
        };
    });
    return {server, origin, sent, compilerFetches: () => sent.filter((s) => COMPILER_FILES.includes(s.path))};
}

// Chromium with `profile` (kept between starts), a tab whose progress bar's
// values are noted (window.progressSeen), with how many of the compiler's
// two large files the cache held when the bar first showed a part of the
// download smaller than either (window.keptAtFirstPart), and the browser's
// own events of its WebAssembly code cache (`wasm`: [{name, url}]).
async function open(profile) {
    const browser = await launch(undefined, {profile});
    const page = await browser.page();
    await page.send('Page.addScriptToEvaluateOnNewDocument', {source: `{
        const value = Object.getOwnPropertyDescriptor(HTMLProgressElement.prototype, 'value');
        Object.defineProperty(HTMLProgressElement.prototype, 'value', {...value, set(v) {
            (window.progressSeen ??= []).push(v);
            if (v > 1e6 && v < 20e6) {
                window.keptAtFirstPart ??= Promise.all(['toolchain/llvm.core.wasm', 'toolchain/llvm-resources.tar']
                    .map((f) => caches.match(f))).then((found) => found.filter(Boolean).length);
            }
            value.set.call(this, v);
        }});
    }`});
    page.wasm = [];
    page.on((method, params) => {
        if (method !== 'Tracing.dataCollected') return;
        for (const e of params.value) if (/^v8\.wasm\.(compiledModule|cachedModule|moduleCache)/.test(e.name)) page.wasm.push({name: e.name, url: e.args?.url});
    });
    await page.send('Tracing.start', {categories: 'disabled-by-default-devtools.timeline', transferMode: 'ReportEvents'});
    page.traced = async () => {
        const done = new Promise((resolve) => page.on((method) => method === 'Tracing.tracingComplete' && resolve()));
        await page.send('Tracing.end');
        await done;
        return page.wasm;
    };
    return {browser, page};
}

// Presses Run (once `when` holds); resolves once Hello shows its first picture.
async function runHello(page, when = READY) {
    await page.waitFor(when, LONG_WAIT);
    await page.evaluate("window.studio.firstFrameMs = null, document.getElementById('run').click()");
    await page.waitFor(`${FRAME} || /^(It does not|The program|The compiler)/.test(document.getElementById('status').textContent)`, LONG_WAIT);
    assert.match(await page.evaluate("document.getElementById('status').textContent"), /^Running/);
}

describe('a later visit', () => {
    let site;
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'studio-opening-'));
    before(async () => {
        site = await served();
    });
    after(() => {
        site?.server.close();
        fs.rmSync(profile, {recursive: true, force: true});
    });

    test('the first visit fetches each of the compiler\'s files once, shows the download as it comes, and keeps the compiled code', async () => {
        const {browser, page} = await open(profile);
        try {
            // How often each of the site's caches has changed.
            const changes = {};
            page.on((method, params) => {
                if (method === 'Storage.cacheStorageContentUpdated') changes[params.cacheName] = (changes[params.cacheName] ?? 0) + 1;
            });
            await page.send('Storage.trackCacheStorageForOrigin', {origin: site.origin});
            page.send('Page.navigate', {url: site.origin + '/'});
            // (the compiler warmed up first: more of its code tiered up)
            await runHello(page, `${READY} && window.studio.runner.warmUp`);
            assert.deepEqual(site.compilerFetches().map((s) => s.path).sort(), [...COMPILER_FILES].sort());
            // The bar moved as the bytes came: it showed a part of the
            // download while neither large file was whole in the cache (a
            // service worker that answers only once it has kept a file
            // sends nothing before).
            assert.equal(await page.evaluate('window.keptAtFirstPart'), 0);
            const seen = await page.evaluate('window.progressSeen');
            assert.equal(await page.evaluate("document.getElementById('progress').max"), COMPILER_BYTES);
            assert.equal(seen.at(-1), COMPILER_BYTES);
            // The browser keeps the code it tiered up beside the module's
            // copy in the cache, once enough has tiered up: on a fast
            // machine after the Run. Each file the service worker keeps is
            // one change of its cache; one more than the files it holds is
            // that code. The trace is read only then: ending it early would
            // lose what comes after.
            const compilerCache = `(async () => {
                for (const name of await caches.keys()) {
                    const files = (await (await caches.open(name)).keys()).map((r) => r.url);
                    if (files.some((url) => url.endsWith('/toolchain/llvm.core.wasm'))) return {name, files: files.length};
                }
            })()`;
            const cache = await readUntil(() => page.evaluate(compilerCache),
                                          (c) => c && (changes[c.name] ?? 0) > c.files, LONG_WAIT);
            assert.ok(cache && changes[cache.name] > cache.files, `changes ${JSON.stringify(changes)}, files ${JSON.stringify(cache)}`);
            const wasm = await page.traced();
            assert.ok(wasm.some((e) => e.name === 'v8.wasm.cachedModule'), JSON.stringify(wasm));
        } finally {
            await browser.close();
        }
    });

    test('a later visit fetches none of the compiler\'s files, compiles it from the cache, and runs Hello', async () => {
        site.sent.length = 0;
        const {browser, page} = await open(profile);
        try {
            page.send('Page.navigate', {url: site.origin + '/'});
            await runHello(page);
            assert.deepEqual(site.compilerFetches(), []);
            const hits = (await page.traced()).filter((e) => e.name === 'v8.wasm.moduleCacheHit');
            assert.deepEqual(hits.map((e) => e.url), [site.origin + '/toolchain/llvm.core.wasm']);
            assert.equal(await page.evaluate('window.progressSeen'), undefined, 'no download to show');
        } finally {
            await browser.close();
        }
    });

    // Hello, unchanged since its last Run, runs as the page opens from
    // the program built then, before the compiler has loaded, and the
    // warm-up goes on whole. Edited, a Run pressed before the compiler has
    // loaded waits for it, and the warm-up (on the last Run's project,
    // Hello) gives way before it starts; one pressed as the page says Ready
    // comes while the warm-up compiles Hello, and goes before the rest of it.
    const OPENED = 'window.studio && window.studio.runner';
    for (const [what, condition, radius, gaveWay] of [
        ['unchanged, Run as the page opens: it runs as built before, without the compiler', OPENED, null, false],
        ['edited, Run as the page opens: it is compiled once the compiler has loaded', OPENED, 41, true],
        ['edited, Run at Ready: it is compiled before the rest of the warm-up', READY, 42, null]]) {
        test(`Hello ${what}`, async () => {
            const {browser, page} = await open(profile);
            try {
                page.send('Page.navigate', {url: site.origin + '/'});
                if (radius !== null) {
                    await page.waitFor(OPENED, LONG_WAIT);
                    await page.evaluate(`(() => {
                        const view = window.studio.editor.view;
                        const text = view.state.doc.toString().replace(/DOVRA_draw_circle\\(2, 0, 0, \\d+\\)/, 'DOVRA_draw_circle(2, 0, 0, ${radius})');
                        view.dispatch({changes: {from: 0, to: view.state.doc.length, insert: text}});
                    })()`);
                }
                await runHello(page, condition);
                const said = await page.evaluate("document.getElementById('status').textContent");
                if (radius === null) {
                    assert.equal(said, 'Running (unchanged since it was last built).');
                } else {
                    assert.match(said, /^Running \(compiled in/);
                    assert.match(await page.evaluate("window.studio.project.files['hello.cpp']"), new RegExp(`0, 0, ${radius}\\)`));
                }
                const warmUp = await page.waitFor('window.studio.runner.warmUp', LONG_WAIT);
                assert.deepEqual(warmUp.files, ['hello.cpp']);
                if (gaveWay !== null) assert.equal(warmUp.stopped, gaveWay, JSON.stringify(warmUp));
            } finally {
                await browser.close();
            }
        });
    }
});

describe('a site sent from its precompressed copies', () => {
    let site, browser, page;
    before(async () => {
        site = await served({precompressed: true});
        ({browser, page} = await open(null));
    });
    after(async () => {
        await browser?.close();
        site?.server.close();
    });

    test('opens isolated, keeps the files decoded, and runs Hello, then again from the cache', async () => {
        page.send('Page.navigate', {url: site.origin + '/'});
        await runHello(page);
        const encodings = Object.fromEntries(site.sent.map((s) => [s.path, s.encoding]));
        for (const file of ['studio.js', 'toolchain/compiler_worker.js', ...COMPILER_FILES.filter((f) => !/core4/.test(f))]) {
            assert.equal(encodings[file], 'br', file);
        }
        assert.equal(await page.evaluate('crossOriginIsolated'), true);
        // What the service worker keeps is the file itself, and says so.
        for (const file of ['toolchain/llvm.core.wasm', 'toolchain/llvm-resources.tar', 'studio.js']) {
            const kept = await page.evaluate(`caches.match(${JSON.stringify(file)}).then(async (r) => ({
                bytes: (await r.arrayBuffer()).byteLength, encoding: r.headers.get('Content-Encoding'),
                length: r.headers.get('Content-Length'), embedder: r.headers.get('Cross-Origin-Embedder-Policy')}))`);
            assert.deepEqual(kept, {bytes: fs.statSync(path.join(SITE, file)).size, encoding: null, length: null,
                                    embedder: 'require-corp'}, file);
        }
        site.sent.length = 0;
        await page.navigate(site.origin + '/');
        await runHello(page);
        assert.deepEqual(site.compilerFetches(), []);
    });

    test('a page kept by an older service worker, without the isolation headers, still opens isolated', async () => {
        // (a service worker changed alone keeps the cache of its version)
        await page.evaluate(`(async () => {
            for (const name of await caches.keys()) {
                const cache = await caches.open(name);
                for (const request of await cache.keys()) {
                    const r = await cache.match(request);
                    if (!r.headers.has('Cross-Origin-Embedder-Policy')) continue;
                    const headers = new Headers(r.headers);
                    for (const h of ['Cross-Origin-Opener-Policy', 'Cross-Origin-Embedder-Policy', 'Cross-Origin-Resource-Policy']) headers.delete(h);
                    await cache.put(request, new Response(await r.arrayBuffer(), {status: r.status, headers}));
                }
            }
        })()`);
        await page.navigate(site.origin + '/');
        await page.waitFor(`${READY} || /^Programs cannot run/.test(document.getElementById('status')?.textContent)`, LONG_WAIT);
        assert.equal(await page.evaluate('crossOriginIsolated'), true);
    });
});

test('the build\'s compressed copies are the site\'s files, which files.json alone lists', () => {
    assert.deepEqual(LISTED.filter((f) => /\.(gz|br)$/.test(f.path)), []);
    const copies = [];
    (function list(dir) {
        for (const entry of fs.readdirSync(dir, {withFileTypes: true})) {
            const full = path.join(dir, entry.name);
            if (entry.isDirectory() && entry.name !== 'sdk') list(full);
            else if (/\.(gz|br)$/.test(entry.name)) copies.push(path.relative(SITE, full).split(path.sep).join('/'));
        }
    })(SITE);
    for (const file of COMPILER_FILES.filter((f) => !/core[34]/.test(f))) {
        assert.ok(copies.includes(file + '.gz') && copies.includes(file + '.br'), file);
    }
    for (const copy of copies) {
        const file = copy.replace(/\.(gz|br)$/, '');
        assert.ok(LISTED.some((f) => f.path === file) || file === 'files.json', copy);
        const bytes = fs.readFileSync(path.join(SITE, copy));
        const unpacked = copy.endsWith('.br') ? zlib.brotliDecompressSync(bytes) : zlib.gunzipSync(bytes);
        assert.ok(unpacked.equals(fs.readFileSync(path.join(SITE, file))), copy);
    }
});
