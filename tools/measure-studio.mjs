// Measures the studio in Debian's headless Chromium, served on 127.0.0.1:
// the first visit (empty cache) to the first frame of the Hello program, a
// later visit (cached) to the same, an edit's Run to its first frame, Stop
// of an endless loop to the page answering, the bytes sent (and what they
// are gzip-compressed), and the memory of the page with its workers and of
// the whole browser. Medians of REPEAT runs where it repeats.
//
//   node tools/measure-studio.mjs [SITE] [REPEAT]   (default build/studio, 5)
import fs from 'node:fs';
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

// The site's files, as sent and gzip-compressed.
let total = 0, compressed = 0;
for (const {path: file} of JSON.parse(fs.readFileSync(path.join(site, 'files.json'))).files) {
    const bytes = fs.readFileSync(path.join(site, file));
    total += bytes.length;
    compressed += zlib.gzipSync(bytes, {level: 6}).length;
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

let served = 0;
const {server, origin} = await serve(site);
server.on('request', (request, response) => {
    const write = response.write.bind(response);
    response.write = (chunk, ...rest) => {
        served += chunk.length;
        return write(chunk, ...rest);
    };
});

const READY = "window.studio && window.studio.runner && document.getElementById('status').textContent.startsWith('Ready')";
const FRAME = 'window.studio.firstFrameMs !== null';

// Navigation to the Hello program's first frame: the page opened, the
// compiler loaded, Run pressed as soon as it can be.
async function visit(page) {
    const started = Date.now();
    page.send('Page.navigate', {url: origin + '/'});
    await page.waitFor(READY, 120);
    await page.evaluate("window.studio.firstFrameMs = null, document.getElementById('run').click()");
    await page.waitFor(FRAME, 60);
    const total = Date.now() - started;
    const parts = await page.evaluate('({load: window.studio.compilerLoadMs, run: window.studio.firstFrameMs})');
    splits.push(`compiler ${(parts.load / 1000).toFixed(2)} s, Run ${(parts.run / 1000).toFixed(2)} s`);
    return total;
}
const splits = [];

const browser = await launch();
try {
    const page = await browser.page();
    await page.send('Emulation.setDeviceMetricsOverride', {width: 1500, height: 1100, deviceScaleFactor: 1, mobile: false});
    const first = await visit(page);
    const firstBytes = served;
    const later = [];
    for (let i = 0; i < repeat; i++) {
        served = 0;
        later.push(await visit(page));
    }
    const laterBytes = served;

    // An edit's Run: a changed literal, compiled and run to its first frame.
    const edits = [];
    for (let i = 0; i < repeat; i++) {
        const ms = await page.evaluate(`(async () => {
            const view = window.studio.editor.view;
            const text = view.state.doc.toString();
            const at = text.indexOf('radius 50');
            view.dispatch({changes: {from: 0, to: text.length, insert: text.replace(/DOVRA_draw_circle\\(2, 0, 0, \\d+\\)/, 'DOVRA_draw_circle(2, 0, 0, ${40 + i})')}});
            window.studio.firstFrameMs = null;
            const started = performance.now();
            document.getElementById('run').click();
            while (window.studio.firstFrameMs === null) await new Promise((r) => setTimeout(r, 5));
            return performance.now() - started;
        })()`);
        edits.push(ms);
    }

    // Stop: an endless loop running, Stop pressed, the page's next task.
    const stops = [];
    const loop = '#include \\"dovra/dovra.h\\"\\nint main() { for (volatile int i = 0;; i++) {} }\\n';
    for (let i = 0; i < repeat; i++) {
        await page.evaluate(`(() => {
            const view = window.studio.editor.view;
            view.dispatch({changes: {from: 0, to: view.state.doc.length, insert: "${loop}"}});
            document.getElementById('run').click();
        })()`);
        await page.waitFor("/^Running/.test(document.getElementById('status').textContent)", 60);
        await new Promise((r) => setTimeout(r, 300));
        stops.push(await page.evaluate(`new Promise((resolve) => {
            const started = performance.now();
            document.getElementById('stop').click();
            setTimeout(() => resolve(performance.now() - started), 0);
        })`));
    }

    // Memory with the cone builder running.
    await openExample(page, 'Cone builder');
    await page.evaluate("window.studio.firstFrameMs = null, document.getElementById('run').click()");
    await page.waitFor(FRAME, 60);
    await new Promise((r) => setTimeout(r, 2000));
    const pageBytes = await page.evaluate('performance.measureUserAgentSpecificMemory ? performance.measureUserAgentSpecificMemory().then((m) => m.bytes) : -1');
    const rss = treeRssKb(browser.pid);
    const browserKb = Object.values(rss).reduce((a, b) => a + b, 0);

    const s = (ms) => `${(ms / 1000).toFixed(2)} s`;
    console.log(`site: ${(total / 1e6).toFixed(1)} MB, gzip-compressed ${(compressed / 1e6).toFixed(1)} MB`);
    console.log(`first visit to the first frame (empty cache): ${s(first)}; ${(firstBytes / 1e6).toFixed(1)} MB sent`);
    console.log(`later visit to the first frame (cached): median ${s(median(later))} of ${later.map(s).join(', ')}; ${(laterBytes / 1e3).toFixed(0)} kB sent in ${repeat} visits`);
    console.log(`  of which, visit by visit (the first is the empty cache's): ${splits.join('; ')}`);
    console.log(`an edit's Run to its first frame: median ${median(edits).toFixed(0)} ms of ${edits.map((v) => v.toFixed(0)).join(', ')}`);
    console.log(`Stop to the page answering: median ${median(stops).toFixed(1)} ms of ${stops.map((v) => v.toFixed(1)).join(', ')}`);
    console.log(`memory, the cone builder running: page and its workers ${(pageBytes / 1e6).toFixed(0)} MB (measureUserAgentSpecificMemory); the whole browser ${(browserKb / 1024).toFixed(0)} MB resident (` +
                Object.entries(rss).map(([k, kb]) => `${k} ${(kb / 1024).toFixed(0)} MB`).join(', ') + ')');
} finally {
    await browser.close();
    server.close();
}
