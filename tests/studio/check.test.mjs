// One verdict: the studio's Check and `dovra-grade class` judge the same
// submissions of the example assignment (a traffic light) the same, check by
// check: the same result, the same kind of reason, the same pixels and the
// same feedback. The assignment's file, its class folder and the grader's
// results come from the installed package, as a teacher makes them (root:
// the sandbox). Also: the assignment file read back, and damaged ones said
// in one line.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import assert from 'node:assert/strict';
import {pathToFileURL} from 'node:url';
import {compileProject} from '../../studio/src/compiler/compile.js';
import {AssignmentError, readAssignment} from '../../studio/src/check/assignment_file.js';
import {runChecks} from '../../studio/src/check/check.js';
import {loadVerdict} from '../../studio/src/check/verdict.js';
import {NATIVE, ROOT, SITE, loadFonts, loadSdk, replayInWorker} from './support.mjs';

const {zipSync} = await import(pathToFileURL(path.join(ROOT, 'studio/node_modules/fflate/esm/index.mjs')).href);

const EXAMPLE = path.join(ROOT, 'examples', 'assignments', 'traffic_light');
const reference = fs.readFileSync(path.join(EXAMPLE, 'reference', 'main.cpp'), 'utf8');
const edit = (from, to) => {
    assert.ok(reference.includes(from), from);
    return reference.replace(from, to);
};

// name: main.cpp
const SUBMISSIONS = {
    correct: reference,
    wrong_colour: edit('const int YELLOW = 5;', 'const int YELLOW = 13;'),
    missing_drawing: edit('DOVRA_draw_printf(BLACK, -60, -190, 12, "Clicks: %d", clicks);', ''),
    extra_drawing: edit('DOVRA_draw_printf(BLACK', 'DOVRA_draw_circle(4, 200, 200, 10);\n    DOVRA_draw_printf(BLACK'),
    loops: edit('lit = NEXT[lit];', 'for (volatile int spin = 0;; spin++) {\n            }\n            lit = NEXT[lit];'),
    crashes: edit('lit = NEXT[lit];', 'int *volatile nowhere = nullptr;\n            lit = NEXT[*nowhere];'),
    does_not_build: edit('int clicks = 0;', 'int clicks = 0\n'),
    draws_nothing: '#include "dovra/dovra.h"\nint main() { return 0; }\n',
};
const TIME = 2; // seconds a replay may take, for both

function makeAssignment(work) {
    const prefix = path.join(work, 'prefix');
    execFileSync('cmake', ['--install', NATIVE, '--prefix', prefix], {stdio: 'ignore'});
    const folder = path.join(work, 'traffic_light');
    fs.cpSync(EXAMPLE, folder, {recursive: true});
    const toml = fs.readFileSync(path.join(folder, 'assignment.toml'), 'utf8');
    fs.writeFileSync(path.join(folder, 'assignment.toml'), `time = ${TIME}\n` + toml);
    const grade = path.join(prefix, 'bin', 'dovra-grade');
    const out = path.join(work, 'out');
    execFileSync(grade, ['assignment', folder, '--out', out, '--package', prefix], {stdio: 'pipe'});
    return {grade, prefix, out};
}

function gradeClass({grade, prefix, out}, work) {
    const subs = path.join(work, 'submissions');
    for (const [name, text] of Object.entries(SUBMISSIONS)) {
        fs.mkdirSync(path.join(subs, name), {recursive: true});
        fs.writeFileSync(path.join(subs, name, 'main.cpp'), text);
    }
    const report = path.join(work, 'report');
    execFileSync(grade, ['class', subs, '--reference', path.join(out, 'class', 'reference'), '--scripts',
                         path.join(out, 'class', 'scripts'), '--out', report, '--package', prefix,
                         '--time', String(TIME), '-j', '2'], {stdio: 'pipe'});
    const results = {};
    for (const name of Object.keys(SUBMISSIONS)) {
        const record = JSON.parse(fs.readFileSync(path.join(report, 'submissions', name, 'result.json'), 'utf8'));
        for (const s of record.scripts) results[`${name}/${s.script}`] = s;
    }
    return results;
}

// The kind of reason, which names the same thing in two words on each side
// ("crashed (SIGSEGV)" natively, "crashed (a null pointer read through, ...)" here).
const kindOf = (reason) => (reason ? reason.replace(/^(no picture: )?/, '').split(/[ :(]/)[0] : null);

test('the studio\'s Check and the class grader give one verdict', {skip: process.getuid?.() !== 0 && 'needs root'},
     async () => {
         const work = fs.mkdtempSync(path.join(os.tmpdir(), 'studio-check-'));
         fs.chmodSync(work, 0o755);
         try {
             const made = makeAssignment(work);
             const graded = gradeClass(made, work);
             const file = fs.readdirSync(made.out).find((f) => f.endsWith('.dovra-assignment'));
             const assignment = readAssignment(fs.readFileSync(path.join(made.out, file)));
             assert.deepEqual(assignment.checks.map((c) => c.name), ['one_click', 'start', 'three_clicks']);
             assert.equal(assignment.limits.time, TIME);
             const verdict = await loadVerdict(fs.readFileSync(path.join(SITE, 'verdict.wasm')));
             const sdk = loadSdk();
             const fonts = loadFonts();
             for (const [name, text] of Object.entries(SUBMISSIONS)) {
                 const built = await compileProject({'main.cpp': text}, sdk);
                 const ours = built.ok
                     ? await runChecks({assignment, verdict, replay: replayInWorker(new WebAssembly.Module(built.wasm), fonts)})
                     : assignment.checks.map((c) => ({name: c.name, result: 'no picture', reason: 'does not build',
                                                      pixels: null, feedback: []}));
                 for (const result of ours) {
                     const theirs = graded[`${name}/${result.name}`];
                     const what = `${name} with ${result.name}: studio ${JSON.stringify([result.result, result.reason, result.pixels, result.feedback])}, ` +
                                  `grader ${JSON.stringify([theirs.result, theirs.reason, theirs.pixels, theirs.feedback])}`;
                     assert.equal(result.result, theirs.result, what);
                     assert.equal(kindOf(result.reason), kindOf(theirs.reason ?? null), what);
                     assert.equal(result.pixels, theirs.pixels ?? null, what);
                     assert.deepEqual(result.feedback, theirs.feedback ?? [], what);
                 }
             }
         } finally {
             fs.rmSync(work, {recursive: true, force: true});
         }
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
