// What a Check costs in the studio: the example assignment's reference
// (a program like a student's) compiled once, then its visible checks
// replayed and judged RUNS times, each replay in a worker of its own as the
// Check runs it (tests/studio/replay_worker.mjs), in Node by the studio's
// compiler, runtime and verdict. Prints the compile's time and the Check's
// median, fastest and slowest. Then the same in the studio's page in
// headless Chromium: the assignment opened from its address, the
// reference typed, and Check pressed RUNS times (the page's own timing of
// its compile and of its checks).
//
//   node tools/measure-check.mjs ASSIGNMENT-FILE [RUNS]   (default 5; needs tools/studio.sh build)
//
// The assignment file is the one `dovra-grade assignment
// examples/assignments/traffic_light --out OUT` writes.
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {compileProject} from '../studio/src/compiler/compile.js';
import {readAssignment} from '../studio/src/check/assignment_file.js';
import {runChecks} from '../studio/src/check/check.js';
import {loadVerdict} from '../studio/src/check/verdict.js';
import {SITE, loadFonts, loadSdk, replayInWorker, typeInto} from '../tests/studio/support.mjs';
import {launch, serve} from '../tests/web/devtools.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const [file, runsArgument] = process.argv.slice(2);
if (!file || !fs.existsSync(file)) {
    console.error('usage: node tools/measure-check.mjs ASSIGNMENT-FILE [RUNS]\n' +
                  '(sudo dovra-grade assignment examples/assignments/traffic_light --out OUT writes one)');
    process.exit(2);
}
const RUNS = Number(runsArgument) || 5;
const assignment = readAssignment(fs.readFileSync(file));
const verdict = await loadVerdict(fs.readFileSync(path.join(SITE, 'verdict.wasm')));
const sdk = loadSdk();
const fonts = loadFonts();
const reference = fs.readFileSync(path.join(ROOT, 'examples', 'assignments', 'traffic_light', 'reference', 'main.cpp'),
                                  'utf8');

let started = performance.now();
const built = await compileProject({'main.cpp': reference}, sdk, {checks: false}); // the build a Check grades
const compiled = performance.now() - started;
if (!built.ok) throw new Error(built.output);
const times = [];
for (let run = 0; run < RUNS; run++) {
    started = performance.now();
    const results = await runChecks({assignment, verdict, replay: replayInWorker(built.wasm, fonts)});
    times.push(performance.now() - started);
    if (results.some((r) => r.result !== 'equal')) throw new Error('the reference is not equal: ' + JSON.stringify(results));
}
const s = (ms) => (ms / 1000).toFixed(2) + ' s';
const spread = (list) => {
    list.sort((a, b) => a - b);
    return `median ${s(list[list.length >> 1])}, fastest ${s(list[0])}, slowest ${s(list[list.length - 1])}`;
};
console.log(`Node: compile (a fresh compiler) ${s(compiled)}`);
console.log(`Node: Check of ${assignment.checks.length} scripts, ${RUNS} runs: ${spread(times)}`);

// The page.
const {server, origin} = await serve(SITE);
const browser = await launch();
try {
    const page = await browser.page();
    await page.send('Emulation.setDeviceMetricsOverride', {width: 1500, height: 1100, deviceScaleFactor: 1, mobile: false});
    page.send('Page.navigate', {url: `${origin}/#a=${fs.readFileSync(file).toString('base64url')}`});
    await page.waitFor("window.studio && window.studio.runner && window.studio.assignment && " +
                       "document.getElementById('status').textContent.startsWith('Ready')", 120);
    await typeInto(page, reference);
    const compiles = [], checks = [];
    for (let run = 0; run < RUNS; run++) {
        // A space more each time: the compiler never answers from a cache.
        await typeInto(page, reference + ' '.repeat(run + 1));
        await page.evaluate("window.studio.checkResults = null, document.getElementById('check').click()");
        await page.waitFor('window.studio.checkResults && !window.studio.checking', 120);
        const passed = await page.evaluate("window.studio.checkResults.every((r) => r.result === 'equal')");
        if (!passed) throw new Error('the reference is not equal in the page');
        const {compile, checks: ms} = JSON.parse(await page.evaluate('JSON.stringify(window.studio.checkMs)'));
        compiles.push(compile);
        checks.push(ms);
    }
    console.log(`Chromium: compile for the Check, ${RUNS} runs: ${spread(compiles)}`);
    console.log(`Chromium: Check of ${assignment.checks.length} scripts after the compile, ${RUNS} runs: ${spread(checks)}`);
} finally {
    await browser.close();
    server.close();
}
