// Measures the studio in Debian's headless Chromium, served on 127.0.0.1:
// the first visit (empty cache) to the first frame of the Hello program;
// later visits, each in the browser started again with its profile (its
// caches full), to the same, Run pressed as soon as the page says Ready,
// with whether the compiler's compiled code came from the browser's cache;
// the same with Run pressed as soon as the page shows the project, Hello
// unchanged since its last Run (its program kept), and with Hello edited
// (compiled anew); the first Run of a later visit once the compiler has warmed up (of Hello
// unchanged, and edited); an edit's Run to its first frame; Stop of an
// endless loop to the page answering; the memory of the page with its
// workers and of the whole browser; and first visits over an emulated
// 20 Mbit/s link (40 ms latency), from a server that sends the site as it is
// and from one that sends its precompressed copies, to the editor usable
// and to the first frame, with the bytes sent. Medians of REPEAT runs
// where it repeats.
//
//   node tools/measure-studio.mjs [SITE] [REPEAT]   (default build/studio, 5)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {openExample} from '../tests/studio/support.mjs';
import {launch, serve} from '../tests/web/devtools.mjs';

const site = path.resolve(process.argv[2] || 'build/studio');
const repeat = Number(process.argv[3] || 5);
if (!fs.existsSync(path.join(site, 'files.json'))) {
    console.error(`measure-studio: no studio in ${site}: tools/studio.sh build first`);
    process.exit(2);
}
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const s = (ms) => `${(ms / 1000).toFixed(2)} s`;
const mb = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;
const figures = (values, show = s) => `median ${show(median(values))} of ${values.map(show).join(', ')}`;

// The site's files, as they are, gzip-compressed, and as the precompressed
// copies beside them send them (the smaller copy, else the file).
let total = 0, compressed = 0, precompressed = 0;
for (const {path: file} of JSON.parse(fs.readFileSync(path.join(site, 'files.json'))).files) {
    const full = path.join(site, file);
    const bytes = fs.readFileSync(full);
    total += bytes.length;
    compressed += zlib.gzipSync(bytes, {level: 6}).length;
    precompressed += Math.min(bytes.length, ...['.br', '.gz'].filter((e) => fs.existsSync(full + e))
        .map((e) => fs.statSync(full + e).size));
}

// Resident memory (kB) of a process and its descendants.
function treeRssKb(root) {
    const parents = new Map();
    for (const entry of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        try {
            const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
            const rss = /VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${entry}/status`, 'utf8'));
            parents.set(Number(entry), {parent: Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]),
                                        rss: rss ? Number(rss[1]) : 0});
        } catch {
            // gone meanwhile
        }
    }
    const byKind = {};
    const visit = (pid) => {
        let kind = 'browser';
        try {
            kind = /--type=([\w-]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'))?.[1] ?? 'browser';
        } catch {
            // gone meanwhile
        }
        byKind[kind] = (byKind[kind] ?? 0) + (parents.get(pid)?.rss ?? 0);
        for (const [child, info] of parents) if (info.parent === pid) visit(child);
    };
    visit(root);
    return byKind;
}

// A server of the site that counts the bytes it sends.
async function server(options = {}) {
    const served = await serve(site, options);
    served.sent = 0;
    served.server.on('request', (request, response) => {
        const write = response.write.bind(response);
        response.write = (chunk, ...rest) => {
            served.sent += chunk.length;
            return write(chunk, ...rest);
        };
    });
    return served;
}

const READY = "window.studio && window.studio.runner && document.getElementById('status').textContent.startsWith('Ready')";
const EDITOR = 'window.studio && window.studio.editor && window.studio.editor.view.state.doc.length > 0';
const FRAME = 'window.studio.firstFrameMs !== null';
const WARMED = 'window.studio.runner.warmUp !== null';
// The page shows the project and Run answers (before the compiler has loaded).
const OPENED = `${EDITOR} && window.studio.runner`;

// A later visit comes from a browser started again with the profile, as
// on another day: its caches full, nothing of the last one in memory.
async function browserWith(profile) {
    const browser = await launch(undefined, {profile});
    const page = await browser.page();
    await page.send('Emulation.setDeviceMetricsOverride', {width: 1500, height: 1100, deviceScaleFactor: 1, mobile: false});
    // Whether the compiler's module was compiled from the browser's cache.
    page.cacheHit = false;
    page.on((method, params) => {
        if (method === 'Tracing.dataCollected' && params.value.some((e) => e.name === 'v8.wasm.moduleCacheHit')) {
            page.cacheHit = true;
        }
    });
    await page.send('Tracing.start', {categories: 'disabled-by-default-devtools.timeline', transferMode: 'ReportEvents'});
    return {browser, page};
}

async function endTracing(page) {
    const done = new Promise((resolve) => page.on((method) => method === 'Tracing.tracingComplete' && resolve()));
    await page.send('Tracing.end');
    await done;
}

// Run pressed; resolves once the program shows its first picture: ms.
async function run(page) {
    const started = Date.now();
    await page.evaluate("window.studio.firstFrameMs = null, document.getElementById('run').click()");
    await page.waitFor(FRAME, 60);
    return Date.now() - started;
}

// Replaces Hello's circle radius, so that its source compiles anew.
const editHello = (page, radius) => page.evaluate(`(() => {
    const view = window.studio.editor.view;
    const text = view.state.doc.toString();
    view.dispatch({changes: {from: 0, to: text.length, insert: text.replace(/DOVRA_draw_circle\\(2, 0, 0, \\d+\\)/, 'DOVRA_draw_circle(2, 0, 0, ${radius})')}});
})()`);

// A visit: navigation to the page, its parts, and the first frame of Hello
// with Run pressed as soon as the page says Ready (`runAt` 'ready'), as
// soon as it shows the project ('opened'), or once the compiler has warmed
// up ('warm'); `edit`: Hello edited first, or not. Leaves the browser open a while, as a student does: the browser
// writes the compiled code it keeps as it tiers the compiler up.
async function visit(page, origin, {runAt = 'ready', edit = null} = {}) {
    const started = Date.now();
    page.send('Page.navigate', {url: origin + '/'});
    await page.waitFor(runAt === 'opened' ? OPENED : READY, 120);
    const ready = Date.now() - started;
    if (runAt === 'warm') await page.waitFor(WARMED, 60);
    if (edit !== null) await editHello(page, edit);
    const runMs = await run(page);
    const parts = await page.evaluate(`({created: window.studio.runner.created, load: window.studio.runner.loadParts,
                                         warmUp: window.studio.runner.warmUp, compile: window.studio.lastCompile.ms})`);
    return {ready, run: runMs, total: Date.now() - started, parts};
}

// Emulates a link: `bytesPerSecond` down, `latency` ms, in the page and in
// its service worker (whose fetches the page's emulation does not reach).
async function throttle(browser, page, {bytesPerSecond, latency}) {
    const conditions = {offline: false, latency, downloadThroughput: bytesPerSecond, uploadThroughput: bytesPerSecond / 4};
    browser.on(async (message) => {
        if (message.method !== 'Target.attachedToTarget') return;
        const session = message.params.sessionId;
        await browser.send('Network.enable', {}, session);
        await browser.send('Network.emulateNetworkConditions', conditions, session);
        await browser.send('Runtime.runIfWaitingForDebugger', {}, session);
    });
    await browser.send('Target.setAutoAttach', {autoAttach: true, waitForDebuggerOnStart: true, flatten: true,
                                                filter: [{type: 'service_worker'}]});
    await page.send('Network.enable');
    await page.send('Network.emulateNetworkConditions', conditions);
}

// A first visit over the emulated link: to the editor usable, to the
// compiler ready, to the first frame (Run pressed at Ready); bytes sent.
async function throttledFirstVisit(options) {
    const served = await server(options);
    const browser = await launch();
    try {
        const page = await browser.page();
        await page.send('Emulation.setDeviceMetricsOverride', {width: 1500, height: 1100, deviceScaleFactor: 1, mobile: false});
        await throttle(browser, page, {bytesPerSecond: 20e6 / 8, latency: 40});
        const started = Date.now();
        page.send('Page.navigate', {url: served.origin + '/'});
        await page.waitFor(EDITOR, 300);
        const editor = Date.now() - started;
        await page.waitFor(READY, 300);
        const ready = Date.now() - started;
        await run(page);
        return {editor, ready, frame: Date.now() - started, sent: served.sent};
    } finally {
        await browser.close();
        served.server.close();
    }
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'dovra-measure-'));
const local = await server();
const results = {};
try {
    // The first visit, then later ones with Run pressed at Ready.
    let {browser, page} = await browserWith(profile);
    results.first = await visit(page, local.origin);
    results.firstSent = local.sent;
    await new Promise((r) => setTimeout(r, 2000));
    await browser.close();
    results.later = [];
    results.hits = 0;
    local.sent = 0;
    for (let i = 0; i < repeat; i++) {
        ({browser, page} = await browserWith(profile));
        results.later.push(await visit(page, local.origin));
        await new Promise((r) => setTimeout(r, 2000));
        await endTracing(page);
        results.hits += page.cacheHit ? 1 : 0;
        await browser.close();
    }
    results.laterSent = local.sent;

    // Later visits with Run pressed as soon as the page shows the project,
    // Hello unchanged since its last Run (built then, kept), and with Run
    // pressed at Ready, Hello edited first (compiled anew).
    results.laterOpened = [];
    results.laterEdited = [];
    for (let i = 0; i < repeat; i++) {
        for (const [options, list] of [[{runAt: 'opened'}, results.laterOpened], [{edit: 70 + i}, results.laterEdited]]) {
            ({browser, page} = await browserWith(profile));
            list.push(await visit(page, local.origin, options));
            await new Promise((r) => setTimeout(r, 1000));
            await browser.close();
        }
    }

    // The first Run once the compiler has warmed up: Hello as it was (its
    // object kept from the warm-up, on the last Run's project), and edited.
    results.warmUnchanged = [];
    results.warmEdited = [];
    for (let i = 0; i < repeat; i++) {
        for (const [edit, list] of [[null, results.warmUnchanged], [60 + i, results.warmEdited]]) {
            ({browser, page} = await browserWith(profile));
            list.push(await visit(page, local.origin, {runAt: 'warm', edit}));
            await new Promise((r) => setTimeout(r, 1000));
            await browser.close();
        }
    }

    // In one more later visit: an edit's Run, Stop, and the memory.
    ({browser, page} = await browserWith(profile));
    await visit(page, local.origin);
    await page.waitFor(WARMED, 60);
    results.edits = [];
    for (let i = 0; i < repeat; i++) {
        await editHello(page, 40 + i);
        results.edits.push(await run(page));
    }

    // Stop: an endless loop running, Stop pressed, the page's next task.
    results.stops = [];
    const loop = '#include \\"dovra/dovra.h\\"\\nint main() { for (volatile int i = 0;; i++) {} }\\n';
    for (let i = 0; i < repeat; i++) {
        await page.evaluate(`(() => {
            const view = window.studio.editor.view;
            view.dispatch({changes: {from: 0, to: view.state.doc.length, insert: "${loop}"}});
            document.getElementById('run').click();
        })()`);
        await page.waitFor("/^Running/.test(document.getElementById('status').textContent)", 60);
        await new Promise((r) => setTimeout(r, 300));
        results.stops.push(await page.evaluate(`new Promise((resolve) => {
            const started = performance.now();
            document.getElementById('stop').click();
            setTimeout(() => resolve(performance.now() - started), 0);
        })`));
    }

    // Memory with the cone builder running.
    await openExample(page, 'Cone builder');
    await run(page);
    await new Promise((r) => setTimeout(r, 2000));
    results.pageBytes = await page.evaluate('performance.measureUserAgentSpecificMemory ? performance.measureUserAgentSpecificMemory().then((m) => m.bytes) : -1');
    results.rss = treeRssKb(browser.pid);
    await browser.close();
} finally {
    local.server.close();
    fs.rmSync(profile, {recursive: true, force: true});
}

// First visits over a 20 Mbit/s link: the site as it is, and precompressed.
const slowPlain = await throttledFirstVisit({});
const slowCompressed = await throttledFirstVisit({precompressed: true});

const {first, later, warmUnchanged, warmEdited} = results;
// (a site from before the compiler told its parts gives only the totals)
const part = (v) => (v.parts.load ? `page ${s(v.parts.created)} + compiler ${s(v.parts.load.files)} (package ${s(v.parts.load.package)}) = ` : '') +
    `Ready ${s(v.ready)}; Run ${s(v.run)} (compile ${s(v.parts.compile)})`;
console.log(`site: ${mb(total)}; gzip-compressed ${mb(compressed)}; as its precompressed copies send it ${mb(precompressed)}`);
console.log(`first visit to the first frame (empty cache): ${s(first.total)}; ${mb(results.firstSent)} sent`);
console.log(`  ${part(first)}` + (first.parts.load ? `, download ${s(first.parts.load.download)}` : ''));
console.log(`later visit to the first frame, Run pressed at Ready: ${figures(later.map((v) => v.total))}; ` +
            `${(results.laterSent / 1e3).toFixed(0)} kB sent in ${repeat} visits; the compiler's compiled code from the cache in ${results.hits} of ${repeat}`);
console.log(`  to Ready ${figures(later.map((v) => v.ready))}; Run ${figures(later.map((v) => v.run))}`);
for (const v of later) console.log(`  ${part(v)}` + (v.parts.warmUp ? `; warm-up ${v.parts.warmUp.stopped ? 'gave way' : 'ran'}` : ''));
console.log(`later visit to the first frame, Run pressed as the page shows the project, Hello unchanged since its last Run: ` +
            `${figures(results.laterOpened.map((v) => v.total))} (Run pressed at ${figures(results.laterOpened.map((v) => v.ready))})`);
console.log(`later visit to the first frame, Hello edited, Run pressed at Ready: ${figures(results.laterEdited.map((v) => v.total))}`);
for (const v of results.laterEdited) console.log(`  ${part(v)}`);
console.log(`the first Run, once the compiler has warmed up, to its first frame: Hello unchanged ${figures(warmUnchanged.map((v) => v.run))}; ` +
            `Hello edited ${figures(warmEdited.map((v) => v.run))}`);
const warmUps = [...warmUnchanged, ...warmEdited].filter((v) => v.parts.warmUp).map((v) => v.parts.warmUp.ms);
if (warmUps.length) console.log(`  the warm-up: ${figures(warmUps)}`);
console.log(`an edit's Run to its first frame: ${figures(results.edits, (v) => `${v.toFixed(0)} ms`)}`);
console.log(`Stop to the page answering: ${figures(results.stops, (v) => `${v.toFixed(1)} ms`)}`);
const browserKb = Object.values(results.rss).reduce((a, b) => a + b, 0);
console.log(`memory, the cone builder running: page and its workers ${(results.pageBytes / 1e6).toFixed(0)} MB (measureUserAgentSpecificMemory); the whole browser ${(browserKb / 1024).toFixed(0)} MB resident (` +
            Object.entries(results.rss).map(([k, kb]) => `${k} ${(kb / 1024).toFixed(0)} MB`).join(', ') + ')');
for (const [name, v] of [['as it is', slowPlain], ['precompressed', slowCompressed]]) {
    console.log(`first visit over 20 Mbit/s (40 ms), the site ${name}: editor usable ${s(v.editor)}, Ready ${s(v.ready)}, ` +
                `first frame ${s(v.frame)}; ${mb(v.sent)} sent`);
}
