// What the run's notes cost a program that makes no mistake: the runtime's
// side (run_hints.js: a look at the clock each time busy_stop.cpp asks,
// a flag at each look for input) and the package's (its check of each
// drawing against the window). Each program is built against the package
// as it was (BASE, a site built before) and as it is (the site under
// test), and run as the page's Run runs it, with the notes asked for and
// without: the time from its start to its first picture, and a replay's
// whole run (the bouncing ball: 200 frames of drawing). Medians of REPEAT
// runs, the four ways taken in turn. Then the page's own figure, in
// headless Chromium: each site's Run of its Hello program, unchanged (kept,
// so not compiled again), to its first picture.
//
//   DOVRA_STUDIO_SITE=SITE node tests/studio/run_hints_bench.mjs BASE-SITE [REPEAT]
import fs from 'node:fs';
import path from 'node:path';
import {compileProject} from '../../studio/src/compiler/compile.js';
import {runProgram} from '../../studio/src/runtime/program.js';
import {ROOT, SITE, loadFonts, projectFrom, recordingPage} from './support.mjs';
import {READY} from './studio_page.mjs';
import {launch, serve} from '../web/devtools.mjs';
import {readTree} from '../../studio/tools/tree.mjs';

const base = process.argv[2];
const repeat = Number(process.argv[3] || 15);
if (!base || !fs.existsSync(path.join(base, 'sdk', 'lib', 'libdovra.a'))) {
    console.error('usage: DOVRA_STUDIO_SITE=SITE node tests/studio/run_hints_bench.mjs BASE-SITE [REPEAT]');
    process.exit(2);
}
const sdkOf = (site) => ({include: readTree(path.join(site, 'sdk', 'include'), /\.h$/),
                          lib: readTree(path.join(site, 'sdk', 'lib'), /\.a$/)});
const fonts = loadFonts();
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const encode = (text) => new TextEncoder().encode(text);

const PROGRAMS = [
    ['Hello', {'hello.cpp': fs.readFileSync(path.join(ROOT, 'studio/examples/hello.cpp'), 'utf8')}, 'DOVRA_PERIODIC(1);\n'],
    ['cone builder', projectFrom(path.join(ROOT, 'app')), 'DOVRA_PERIODIC(3);\nDOVRA_MOUSE(-250, 233);\n'],
    ['bouncing ball', projectFrom(path.join(ROOT, 'examples/bouncing_ball')), 'DOVRA_PERIODIC(200);\n'],
];

// One run, replaying `script` from start-up: [ms to the first picture, ms in all].
function once(built, script, hints) {
    const page = recordingPage();
    let first = null;
    const started = performance.now();
    const present = page.present;
    page.present = (...args) => {
        first ??= performance.now() - started;
        present(...args);
    };
    runProgram({module: built.module, wasmBytes: built.bytes, fonts, page, env: ['DOVRA_REPLAY=DOVRA.SCR'],
                script: encode(script), onHint: hints ? () => {} : null});
    return [first, performance.now() - started];
}

console.log(`# the notes' cost: ${repeat} runs each, medians; the package as before: ${base}, as now: ${SITE}`);
for (const [name, files, script] of PROGRAMS) {
    const ways = [];
    for (const [site, label] of [[base, 'before'], [SITE, 'now']]) {
        const built = await compileProject(files, sdkOf(site));
        if (!built.ok) throw new Error(built.output);
        const compiled = {module: new WebAssembly.Module(built.wasm), bytes: built.wasm};
        for (const hints of [false, true]) ways.push({label: `package ${label}, notes ${hints ? 'on' : 'off'}`, compiled, hints, first: [], all: []});
    }
    for (const way of ways) once(way.compiled, script, way.hints); // warmed up
    for (let i = 0; i < repeat; i++) {
        for (const way of ways) {
            const [first, all] = once(way.compiled, script, way.hints);
            way.first.push(first);
            way.all.push(all);
        }
    }
    for (const way of ways) {
        console.log(`${name}, ${way.label}: first picture ${median(way.first).toFixed(1)} ms, ` +
                    `the whole replay ${median(way.all).toFixed(1)} ms`);
    }
}

// The page's Run of Hello to its first picture, on `site`: the REPEAT runs
// after two that warm it up.
async function pageRuns(site) {
    const {server, origin} = await serve(site);
    const browser = await launch();
    try {
        const page = await browser.page();
        await page.send('Emulation.setDeviceMetricsOverride', {width: 1366, height: 900, deviceScaleFactor: 1, mobile: false});
        page.send('Page.navigate', {url: origin + '/'});
        await page.waitFor(READY, 300);
        const times = [];
        for (let i = 0; i < repeat + 2; i++) {
            await page.evaluate("window.studio.firstFrameMs = null, document.getElementById('run').click()");
            await page.waitFor('window.studio.firstFrameMs !== null', 300);
            if (i >= 2) times.push(await page.evaluate('window.studio.firstFrameMs'));
        }
        return times;
    } finally {
        await browser.close();
        server.close();
    }
}

const pages = {before: [], now: []};
for (let round = 0; round < 2; round++) {
    pages.before.push(...await pageRuns(base));
    pages.now.push(...await pageRuns(SITE));
}
for (const [label, times] of Object.entries(pages)) {
    console.log(`the page's Run of Hello (kept) to its first picture, site ${label}: ${median(times).toFixed(0)} ms`);
}
