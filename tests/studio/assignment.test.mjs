// An assignment as its teacher and a student take it, in headless
// Chromium: the teacher makes the example's assignment with the installed
// `dovra-grade assignment --studio URL`; the student opens the address it
// prints in a fresh browser, reads the instructions, presses Check on each
// program of the table (the studio's verdict, check by check, equal to the
// class grader's), ends with the right one, downloads the submission, and
// that zip scores full marks in the class grader and in the Gradescope
// autograder made with it. Also: the assignment opened again brings the
// student's work back, a damaged file changes nothing, and a changed
// project from a link is kept before the assignment opens over it.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import {pathToFileURL} from 'node:url';
import {launch, serve} from '../web/devtools.mjs';
import {
    REFERENCE, STARTER, SUBMISSIONS, assertSameVerdicts, gradeClass, inWorkFolder, makeAssignment, needsRoot,
} from './assignment_fixture.mjs';
import {encodeProject} from '../../studio/src/projects/share.js';
import {LONG_WAIT, ROOT, SHORT_WAIT, SITE, typeInto} from './support.mjs';

const {unzipSync} = await import(pathToFileURL(path.join(ROOT, 'studio/node_modules/fflate/esm/index.mjs')).href);
const POINTS = {one_click: 2, start: 1, three_clicks: 2};

async function open(page, url) {
    await page.send('Emulation.setDeviceMetricsOverride', {width: 1500, height: 1100, deviceScaleFactor: 1, mobile: false});
    page.send('Page.navigate', {url});
    await page.waitFor("window.studio && window.studio.runner && document.getElementById('status').textContent.startsWith('Ready')", LONG_WAIT);
}

// Presses Check and gives its results as the page shows them.
async function check(page) {
    await page.evaluate("window.studio.checkResults = null, document.getElementById('check').click()");
    await page.waitFor('window.studio.checkResults && !window.studio.checking', LONG_WAIT);
    return JSON.parse(await page.evaluate(`JSON.stringify(window.studio.checkResults.map((r) => ({
        name: r.name, result: r.result, reason: r.reason, pixels: r.pixels, feedback: r.feedback, score: r.score,
        fault: r.fault})))`));
}

// What the page shows of each check: its verdict, its feedback lines, the captions of its pictures, its notes.
const shown = (page) => page.evaluate(`JSON.stringify([...document.querySelectorAll('.check-results > li')].map((li) => [
    li.querySelector('.check-verdict').textContent, [...li.querySelectorAll('.check-feedback li')].map((l) => l.textContent),
    [...li.querySelectorAll('figcaption')].map((f) => f.textContent),
    [...li.querySelectorAll('.check-note')].map((n) => n.textContent)]))`).then(JSON.parse);

async function downloaded(page, folder, click) {
    fs.mkdirSync(folder, {recursive: true});
    await page.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: folder});
    await page.evaluate(click);
    const end = Date.now() + SHORT_WAIT * 1000;
    for (;;) {
        const done = fs.readdirSync(folder).filter((f) => f.endsWith('.zip'));
        if (done.length) return path.join(folder, done[0]);
        if (Date.now() > end) throw new Error('nothing was downloaded');
        await new Promise((r) => setTimeout(r, 100));
    }
}

test('a student opens the assignment, checks, fixes and submits it for full marks', {skip: needsRoot}, () =>
    inWorkFolder('studio-assignment-', async (work) => {
        const {server, origin} = await serve(SITE);
        const browser = await launch();
        try {
            // The teacher: one command, which prints the address.
            const made = makeAssignment(work, ['--studio', origin + '/']);
            const address = /^ {2}(http\S+#a=\S+)$/m.exec(made.said)?.[1];
            assert.ok(address, made.said);
            assert.match(made.said, /#assignment=traffic_light\.dovra-assignment$/m);
            const order = ['wrong_colour', 'missing_drawing', 'extra_drawing', 'loops', 'spins', 'wraps', 'crashes',
                           'does_not_build', 'draws_nothing', 'correct'];
            const graded = gradeClass(made, work, Object.fromEntries(order.map((n) => [n, {'main.cpp': SUBMISSIONS[n]}])));

            // The student: the address in a fresh browser.
            const page = await browser.page();
            await open(page, address);
            assert.equal(await page.evaluate("document.querySelector('.assignment-title').textContent"), 'Traffic light');
            assert.match(await page.evaluate("document.querySelector('.instructions > div').innerHTML"),
                         /<li>The housing: a black rectangle/);
            assert.equal(await page.evaluate('window.studio.project.files["main.cpp"]'), STARTER);
            assert.equal(await page.evaluate("document.getElementById('assignment').hidden"), false);
            assert.match(await page.evaluate("document.getElementById('notice').textContent"),
                         /starter files are your project "Traffic light", kept in this browser/);

            // The starter as it comes: the start is right, the clicks are not.
            const first = await check(page);
            assert.deepEqual(first.map((r) => [r.name, r.result]),
                             [['one_click', 'different'], ['start', 'equal'], ['three_clicks', 'different']]);
            const [oneClick] = await shown(page);
            assert.match(oneClick[0], /^different: \d+ pixels differ$/);
            assert.ok(oneClick[1].some((line) => /circle/.test(line)), oneClick[1].join('\n'));
            assert.deepEqual(oneClick[2], ['expected', 'yours', 'difference']);

            // Each program of the table, judged as the class grader judged it;
            // those that race nothing against a limit, again on a machine
            // four times slower (the whole browser throttled, its workers too).
            for (const name of order) {
                await typeInto(page, SUBMISSIONS[name]);
                assertSameVerdicts(name, await check(page), graded);
            }
            await page.send('Emulation.setCPUThrottlingRate', {rate: 4});
            for (const name of ['spins', 'wraps', 'crashes']) {
                await typeInto(page, SUBMISSIONS[name]);
                assertSameVerdicts(name, await check(page), graded);
            }
            await page.send('Emulation.setCPUThrottlingRate', {rate: 1});
            // The page shows where an endless loop was busy.
            await typeInto(page, SUBMISSIONS.spins);
            await check(page);
            assert.match((await shown(page))[0][3].join(' '), /still running in spin at main\.cpp:\d+, called from main at main\.cpp:\d+/);
            await typeInto(page, SUBMISSIONS.correct);
            const last = await check(page);
            assert.deepEqual(Object.fromEntries(last.map((r) => [r.name, r.score])), POINTS);
            assert.match(await page.evaluate("document.querySelector('.check-summary').textContent"),
                         /^Every check passed: 5 of 5 points/);
            const timing = JSON.parse(await page.evaluate('JSON.stringify(window.studio.checkMs)'));
            console.log(`# the last Check in Chromium: compile ${timing.compile.toFixed(0)} ms, ` +
                        `three checks ${timing.checks.toFixed(0)} ms`);

            // Submitted: the zip, as the class grader and Gradescope take it.
            const zip = await downloaded(page, path.join(work, 'downloads'),
                                         "document.getElementById('download-submission').click()");
            const files = unzipSync(new Uint8Array(fs.readFileSync(zip)));
            assert.deepEqual(Object.keys(files), ['main.cpp']);
            assert.equal(new TextDecoder().decode(files['main.cpp']), REFERENCE);
            const classResults = gradeClass(made, work, {student: {'main.cpp': REFERENCE}});
            for (const name of [...Object.keys(POINTS), 'many_clicks']) {
                assert.equal(classResults[`student/${name}`].result, 'equal', name);
            }
            const bundle = path.join(work, 'bundle');
            fs.mkdirSync(bundle);
            for (const [name, bytes] of Object.entries(unzipSync(new Uint8Array(fs.readFileSync(path.join(made.out, 'autograder.zip')))))) {
                fs.mkdirSync(path.dirname(path.join(bundle, name)), {recursive: true});
                if (!name.endsWith('/')) fs.writeFileSync(path.join(bundle, name), bytes, {mode: 0o755});
            }
            execFileSync(made.grade, ['gradescope-setup', bundle], {stdio: 'pipe'});
            const submission = path.join(work, 'gradescope-submission'); // as Gradescope unpacks an upload
            fs.mkdirSync(submission);
            for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(submission, name), bytes);
            const results = path.join(work, 'gradescope-results');
            execFileSync(made.grade, ['gradescope-run', bundle, '--submission', submission, '--results', results],
                         {stdio: 'pipe'});
            const tests = JSON.parse(fs.readFileSync(path.join(results, 'results.json'), 'utf8')).tests;
            assert.deepEqual(Object.fromEntries(tests.map((t) => [t.name, [t.score, t.max_score]])),
                             {start: [1, 1], one_click: [2, 2], three_clicks: [2, 2], many_clicks: [3, 3]});

            // The address opened again, in a new tab: the student's work, not the starter.
            await page.evaluate("document.getElementById('projects').value = 'example:0', " +
                                "document.getElementById('projects').dispatchEvent(new Event('change'))");
            await page.waitFor("window.studio.project.name.startsWith('Hello')", SHORT_WAIT);
            const again = await browser.page();
            await open(again, address);
            assert.equal(await again.evaluate('window.studio.project.name'), 'Traffic light');
            assert.equal(await again.evaluate('window.studio.project.files["main.cpp"]'), REFERENCE);
            assert.match(await again.evaluate("document.getElementById('notice').textContent"),
                         /your work on "Traffic light" is open again/);

            // A damaged assignment file, uploaded: one line, and the work stays open.
            const damaged = path.join(work, 'damaged.dovra-assignment');
            fs.writeFileSync(damaged, fs.readFileSync(made.file).subarray(0, 500));
            const {root} = await again.send('DOM.getDocument', {});
            const {nodeId} = await again.send('DOM.querySelector', {nodeId: root.nodeId, selector: '#open-assignment'});
            await again.send('DOM.setFileInputFiles', {nodeId, files: [damaged]});
            await again.waitFor("document.getElementById('notice').textContent.includes('cannot be opened')", SHORT_WAIT);
            assert.match(await again.evaluate("document.getElementById('notice').textContent"),
                         /^damaged\.dovra-assignment cannot be opened: the file is not an assignment, or it is damaged/);
            assert.equal(await again.evaluate('window.studio.project.files["main.cpp"]'), REFERENCE);

            // A project from someone's link, changed and not saved, then the assignment opened over it:
            // the change is kept as a project of its own.
            const sketch = await browser.page();
            await open(sketch, `${origin}/#${encodeProject({name: 'Sketch', files: {'main.cpp': 'int main() {}\n'}, script: ''})}`);
            assert.equal(await sketch.evaluate('window.studio.shared'), true);
            await typeInto(sketch, 'int main() { return 0; } // mine\n');
            const input = await sketch.send('DOM.querySelector', {
                nodeId: (await sketch.send('DOM.getDocument', {})).root.nodeId, selector: '#open-assignment'});
            await sketch.send('DOM.setFileInputFiles', {nodeId: input.nodeId, files: [made.file]});
            await sketch.waitFor("window.studio.project.name === 'Traffic light'", SHORT_WAIT);
            assert.match(await sketch.evaluate("document.getElementById('notice').textContent"),
                         /your changes to "Sketch" are kept as "Sketch"/);
            assert.equal(await sketch.evaluate('window.studio.store.load("Sketch").then((p) => p.files["main.cpp"])'),
                         'int main() { return 0; } // mine\n');
            assert.equal(await sketch.evaluate('window.studio.project.files["main.cpp"]'), REFERENCE);
            for (const tab of [page, again, sketch]) assert.deepEqual(tab.errors, []);
        } finally {
            await browser.close();
            server.close();
        }
    }));
