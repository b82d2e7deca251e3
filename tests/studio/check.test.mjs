// One verdict: the studio's Check and `dovra-grade class` judge the same
// submissions of the example assignment (a traffic light) the same, check by
// check: the same result, the same kind of reason, the same pixels and the
// same feedback. The assignment's file, its class folder and the grader's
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
            const built = await compileProject({'main.cpp': text}, sdk);
            const ours = built.ok
                ? await runChecks({assignment, verdict, replay: replayInWorker(new WebAssembly.Module(built.wasm), fonts)})
                : notBuilt(assignment);
            assertSameVerdicts(name, ours, graded);
        }
    }));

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
