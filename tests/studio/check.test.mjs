// One verdict: the studio's Check and `dovra-grade class` judge the same
// submissions of the example assignment (a traffic light) the same, check by
// check: the same result, the same kind of reason, the same pixels, the same
// feedback and the same kind of note at the same line (where an endless
// loop runs, what the checks found), whatever the machine's speed. The assignment's file, its class folder and the grader's
// results come from the installed package, as a teacher makes them (root:
// the sandbox). Also: the assignment file read back, and damaged ones said
// in one line.
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import assert from 'node:assert/strict';
import {pathToFileURL} from 'node:url';
import {compileProject} from '../../studio/src/compiler/compile.js';
import {AssignmentError, readAssignment} from '../../studio/src/check/assignment_file.js';
import {notBuilt, runChecks} from '../../studio/src/check/check.js';
import {loadVerdict} from '../../studio/src/check/verdict.js';
import {SUBMISSIONS, TIME, assertSameVerdicts, gradeClass, inWorkFolder, makeAssignment, needsRoot} from './assignment_fixture.mjs';
import {ROOT, SITE, loadFonts, loadSdk, replayInWorker} from './support.mjs';

const {zipSync} = await import(pathToFileURL(path.join(ROOT, 'studio/node_modules/fflate/esm/index.mjs')).href);

test('the studio\'s Check and the class grader give one verdict', {skip: needsRoot}, () =>
    inWorkFolder('studio-check-', async (work) => {
        const made = makeAssignment(work);
        const graded = gradeClass(made, work, Object.fromEntries(
            Object.entries(SUBMISSIONS).map(([name, text]) => [name, {'main.cpp': text}])));
        const assignment = readAssignment(fs.readFileSync(made.file));
        assert.deepEqual(assignment.checks.map((c) => c.name), ['one_click', 'start', 'three_clicks']);
        assert.equal(assignment.limits.time, TIME);
        const verdict = await loadVerdict(fs.readFileSync(path.join(SITE, 'verdict.wasm')));
        const sdk = loadSdk();
        const fonts = loadFonts();
        for (const [name, text] of Object.entries(SUBMISSIONS)) {
            const built = await compileProject({'main.cpp': text}, sdk, {checks: false});
            const checked = async () => {
                const build = await compileProject({'main.cpp': text}, sdk, {checks: true});
                return build.ok ? replayInWorker(build.wasm, fonts) : null;
            };
            const ours = built.ok
                ? await runChecks({assignment, verdict, replay: replayInWorker(built.wasm, fonts), checked})
                : notBuilt(assignment);
            assertSameVerdicts(name, ours, graded);
        }
    }));

test('a run is judged by the graded build, with its notes: where it was busy, what the checks found, a run near its limit', async () => {
    const picture = {width: 1, height: 1, rgb: new Uint8Array(3)};
    const assignment = {limits: {time: 2.5}, tolerance: {pixels: 0, channel: 0},
                        checks: ['a', 'b', 'c', 'd', 'e'].map((name) => ({name, points: 1, script: name, expected: picture,
                                                                          drawings: 'blue circle\n'}))};
    const verdict = {comparePictures: (expected, got) => ({differing: got.rgb[0] ? 1 : 0, difference: null}),
                     compareDrawings: () => ['missing: blue circle']};
    const busy = {text: 'still running in spin at main.cpp:3, called from main at main.cpp:8', places: []};
    const graded = {
        a: {ended: {exitCode: 0}, picture, drawings: '', seconds: 1.6}, // passes, near its limit of 3 s
        b: {ended: {stopped: 'time', busy}, picture: null, drawings: 'red circle\n', seconds: 3},
        c: {ended: {trap: 'the program stopped: a null pointer read through, in main at main.cpp:4:3',
                    fault: {kind: 'a null pointer read through'}}, picture: null, drawings: '', seconds: 0.1},
        d: {ended: {exitCode: 0}, picture: {...picture, rgb: new Uint8Array([9, 0, 0])}, drawings: '', seconds: 0.1},
        e: {ended: {timedOut: 11}, picture: null, drawings: '', seconds: 11},
    };
    const checkedRuns = [];
    const checked = async () => (script) => {
        checkedRuns.push(script);
        return {ended: {trap: 'the program stopped: array index 3 out of bounds, in main at main.cpp:5:9'}};
    };
    const results = await runChecks({assignment, verdict, replay: async (script) => graded[script], checked});
    assert.deepEqual(results.map((r) => [r.name, r.result, r.reason, r.fault ?? null, r.warning ?? null, r.feedback]), [
        ['a', 'equal', null, null, 'took 1.6 s of 3: the grader may stop it on a slower machine', []],
        // a time limit says where it was busy, not which drawings happened to stand
        ['b', 'no picture', 'time limit: more than 3 s of processor time', busy.text, null, []],
        ['c', 'no picture', 'crashed (a null pointer read through)',
         'stopped: array index 3 out of bounds, in main at main.cpp:5:9', null, ['missing: blue circle']],
        ['d', 'different', null, 'built with checks, it stops: array index 3 out of bounds, in main at main.cpp:5:9', null,
         ['missing: blue circle']],
        ['e', 'no picture', 'time limit: ran past 11 s', null, null, []],
    ]);
    assert.deepEqual(checkedRuns, ['c', 'd'], 'only the runs that went wrong are looked at again');
});

test('a damaged assignment file is said in one line', () => {
    const manifest = {format: 1, title: 'T', instructions: '# T', starter: {'main.cpp': 'int main() {}'},
                      checks: [{name: 'one', points: 1, script: '', picture: {file: 'p.rgb', width: 2, height: 1}}]};
    const file = (m, members = {'p.rgb': new Uint8Array(6)}) =>
        zipSync({'assignment.json': new TextEncoder().encode(JSON.stringify(m)), ...members});
    assert.equal(readAssignment(file(manifest)).checks[0].expected.rgb.length, 6);
    const cases = [
        ['not a zip', new TextEncoder().encode('hello'), /not an assignment, or it is damaged/],
        ['no manifest', zipSync({'x.txt': new Uint8Array(1)}), /holds no assignment.json/],
        ['newer format', file({...manifest, format: 9}), /made for a newer studio \(format 9/],
        ['no starter source', file({...manifest, starter: {'a.h': ''}}), /no starter .cpp file/],
        ['a picture of the wrong size', file(manifest, {'p.rgb': new Uint8Array(5)}), /expected picture of the check one/],
        ['no checks', file({...manifest, checks: []}), /has no check/],
        ['too large', new Uint8Array((16 << 20) + 1), /larger than 16 MB/],
    ];
    for (const [what, bytes, said] of cases) {
        assert.throws(() => readAssignment(bytes), (e) => e instanceof AssignmentError && said.test(e.message) &&
                      !e.message.includes('\n'), what);
    }
});
