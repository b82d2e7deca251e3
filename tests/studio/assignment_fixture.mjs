// What the Check's tests share: the example assignment (a traffic light)
// made by the installed package's `dovra-grade assignment`, as a teacher
// makes it, a table of submissions of it, and the class grader's results
// for them, which the studio's Check must equal. Root: the sandbox.
import {execFileSync} from 'node:child_process';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {NATIVE, ROOT} from './support.mjs';

export const EXAMPLE = path.join(ROOT, 'examples', 'assignments', 'traffic_light');
export const REFERENCE = fs.readFileSync(path.join(EXAMPLE, 'reference', 'main.cpp'), 'utf8');
export const STARTER = fs.readFileSync(path.join(EXAMPLE, 'starter', 'main.cpp'), 'utf8');
const edit = (from, to) => {
    assert.ok(REFERENCE.includes(from), from);
    return REFERENCE.replace(from, to);
};

// name: main.cpp
export const SUBMISSIONS = {
    correct: REFERENCE,
    wrong_colour: edit('const int YELLOW = 5;', 'const int YELLOW = 13;'),
    missing_drawing: edit('DOVRA_draw_printf(BLACK, -60, -190, 12, "Clicks: %d", clicks);', ''),
    extra_drawing: edit('DOVRA_draw_printf(BLACK', 'DOVRA_draw_circle(4, 200, 200, 10);\n    DOVRA_draw_printf(BLACK'),
    loops: edit('lit = NEXT[lit];', 'for (volatile int spin = 0;; spin++) {\n            }\n            lit = NEXT[lit];'),
    // An endless loop on an int counter, in a function of its own: a time
    // limit in both, named where it runs (the counter wraps in the graded
    // build; the checked one would stop at its overflow).
    spins: edit('lit = NEXT[lit];', 'spin();\n            lit = NEXT[lit];')
        .replace('int main() {', 'void spin() {\n    for (volatile int turns = 0;; turns++) {\n    }\n}\n\nint main() {'),
    // A hash that wraps, as hashes do, its result never drawn: equal in both
    // (the checks would stop at its overflow, but a run that passes is not
    // looked at again).
    wraps: edit('    int lit = 0;', '    int hash = 17;\n    for (const char *c = "traffic light"; *c; c++) hash = hash * 1000003 + *c;\n' +
                '    volatile int seen = hash;\n    (void)seen;\n    int lit = 0;'),
    crashes: edit('lit = NEXT[lit];', 'int *volatile nowhere = nullptr;\n            lit = NEXT[*nowhere];'),
    // .at() past the end throws: an exception nothing catches ends the
    // graded run in both, and the checked build names it at its line.
    throws: edit('lit = NEXT[lit];', 'lit = std::vector<int>(NEXT, NEXT + 3).at(lit + 3);')
        .replace('#include "dovra/dovra.h"', '#include "dovra/dovra.h"\n#include <vector>'),
    does_not_build: edit('int clicks = 0;', 'int clicks = 0\n'),
    draws_nothing: '#include "dovra/dovra.h"\nint main() { return 0; }\n',
};
export const TIME = 2; // seconds a replay may take, for both

export const needsRoot = process.getuid?.() !== 0 && 'needs root (the grader\'s sandbox)';

// A work folder the sandbox's users can reach, removed after `use`.
export async function inWorkFolder(prefix, use) {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
    fs.chmodSync(work, 0o755);
    try {
        return await use(work);
    } finally {
        fs.rmSync(work, {recursive: true, force: true});
    }
}

// The package installed into WORK/prefix, and the assignment made from the
// example with a time limit of TIME: {grade, prefix, out, file (the
// student's), said (what the command printed)}.
export function makeAssignment(work, more = []) {
    const prefix = path.join(work, 'prefix');
    execFileSync('cmake', ['--install', NATIVE, '--prefix', prefix], {stdio: 'ignore'});
    const folder = path.join(work, 'traffic_light');
    fs.cpSync(EXAMPLE, folder, {recursive: true});
    const toml = fs.readFileSync(path.join(folder, 'assignment.toml'), 'utf8');
    fs.writeFileSync(path.join(folder, 'assignment.toml'), `time = ${TIME}\n` + toml);
    const grade = path.join(prefix, 'bin', 'dovra-grade');
    const out = path.join(work, 'out');
    const said = execFileSync(grade, ['assignment', folder, '--out', out, '--package', prefix, ...more],
                              {encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe']});
    const file = path.join(out, fs.readdirSync(out).find((f) => f.endsWith('.dovra-assignment')));
    return {grade, prefix, out, file, said};
}

// The class grader's results for submissions ({name: {file: text}}), by
// "name/check": each check's record of result.json.
export function gradeClass({grade, prefix, out}, work, submissions) {
    const subs = path.join(work, 'submissions');
    fs.rmSync(subs, {recursive: true, force: true});
    for (const [name, files] of Object.entries(submissions)) {
        fs.mkdirSync(path.join(subs, name), {recursive: true});
        for (const [file, text] of Object.entries(files)) fs.writeFileSync(path.join(subs, name, file), text);
    }
    const report = path.join(work, 'report');
    fs.rmSync(report, {recursive: true, force: true});
    execFileSync(grade, ['class', subs, '--reference', path.join(out, 'class', 'reference'), '--scripts',
                         path.join(out, 'class', 'scripts'), '--out', report, '--package', prefix,
                         '--time', String(TIME), '-j', '2'], {stdio: 'pipe'});
    const results = {};
    for (const name of Object.keys(submissions)) {
        const record = JSON.parse(fs.readFileSync(path.join(report, 'submissions', name, 'result.json'), 'utf8'));
        for (const s of record.scripts) results[`${name}/${s.script}`] = s;
    }
    return results;
}

// The kind of reason or note: its first word ("crashed", "time", "still",
// "stopped").
const kindOf = (reason) => (reason ? reason.replace(/^(no picture: )?/, '').split(/[ :(]/)[0] : null);

// The first place a note names ("main.cpp:39"), without its column.
const firstPlace = (note) => /\b([\w.-]+\.cpp:\d+)/.exec(note ?? '')?.[1] ?? null;

// Asserts that the studio's results for submission `name` are the grader's:
// the verdict, and the note on where it was busy or what the checks found
// (the same kind of note, at the same line).
export function assertSameVerdicts(name, ours, graded) {
    for (const result of ours) {
        const theirs = graded[`${name}/${result.name}`];
        const what = `${name} with ${result.name}: studio ${JSON.stringify([result.result, result.reason, result.pixels, result.feedback, result.fault])}, ` +
                     `grader ${JSON.stringify([theirs.result, theirs.reason, theirs.pixels, theirs.feedback, theirs.fault])}`;
        assert.equal(result.result, theirs.result, what);
        assert.equal(kindOf(result.reason), kindOf(theirs.reason ?? null), what);
        assert.equal(result.pixels, theirs.pixels ?? null, what);
        assert.deepEqual(result.feedback, theirs.feedback ?? [], what);
        assert.equal(kindOf(result.fault), kindOf(theirs.fault ?? null), what);
        assert.equal(firstPlace(result.fault), firstPlace(theirs.fault), what);
    }
}
