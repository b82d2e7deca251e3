// One verdict: the studio's comparison (verdict.wasm) and the class
// grader's (the native verdict library, through the grader's own Python)
// give the same count, difference picture and feedback, case by case, on
// a table of cases and on many made at random.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import assert from 'node:assert/strict';
import {loadVerdict} from '../../studio/src/check/verdict.js';
import {NATIVE, ROOT, SITE} from './support.mjs';

function nativeVerdict(cases) {
    const library = path.join(NATIVE, 'grading', 'libdovra_verdict.so');
    assert.ok(fs.existsSync(library), `${library} is missing: build the linux preset first`);
    const out = execFileSync('python3', [path.join(ROOT, 'tests', 'studio', 'native_verdict.py')], {
        input: JSON.stringify(cases), env: {...process.env, DOVRA_VERDICT_LIBRARY: library}, maxBuffer: 1 << 28,
    });
    return JSON.parse(out);
}

// A small generator of the same cases every run.
function random(seed) {
    let s = seed >>> 0;
    return (n) => {
        s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
        return s % n;
    };
}

const COLORS = ['red', 'blue', 'light gray', 'black'];
function drawing(r) {
    const n = () => r(10) - 5;
    const color = COLORS[r(COLORS.length)];
    switch (r(6)) {
    case 0: return `${color} circle at (${n()},${n()}), radius ${r(3) + 1}`;
    case 1: return `${color} rectangle with bounding box (${n()},${n()}) to (${n()},${n()}), filled`;
    case 2: return `${color} rectangle with bounding box (${n()},${n()}) to (${n()},${n()}) with line width ${r(2) + 1}`;
    case 3: return `${color} text at (${n()},${n()}), "${['a', 'b 1', 'é'.repeat(r(200)), 'x"y'][r(4)]}"`;
    case 4: return `${color} triangle at (${n()},${n()}), (${n()},${n()}), (${n()},${n()})`;
    default: return ['garbage', '  ', 'red circle at', ' x circle at (1,1)'][r(4)];
    }
}

function drawingCases() {
    const cases = [];
    for (let seed = 1; seed <= 400; seed++) {
        const r = random(seed);
        const expected = Array.from({length: r(8)}, () => drawing(r));
        let got = [...expected];
        if (r(2)) got = Array.from({length: r(8)}, () => drawing(r));
        else for (let k = r(4); k > 0; k--) got.splice(r(got.length + 1), r(2), drawing(r));
        cases.push({expectedText: expected.join('\n'), gotText: got.join(r(5) ? '\n' : '\r\n')});
    }
    const many = (y, count) => Array.from({length: count}, (_, i) => `black circle at (${i},${y}), radius 1`).join('\n');
    cases.push({expectedText: many(0, 500), gotText: many(1, 450)}, {expectedText: '', gotText: many(0, 50)},
               {expectedText: '', gotText: ''});
    return cases;
}

function pictureCases() {
    const cases = [];
    for (let seed = 1; seed <= 60; seed++) {
        const r = random(seed);
        const width = r(20) + 1, height = r(20) + 1;
        const make = (h) => ({width, height: h, rgb: Array.from({length: width * h * 3}, () => r(3))});
        const expected = make(height);
        const got = r(10) === 0 ? make(height + 1) : r(5) === 0 ? expected : make(height);
        cases.push({expected, got, tolerance: r(3)});
    }
    return cases;
}

test('the studio and the grader give one verdict', async () => {
    const studio = await loadVerdict(fs.readFileSync(path.join(SITE, 'verdict.wasm')));
    const drawings = drawingCases();
    const pictures = pictureCases();
    const native = nativeVerdict([...drawings, ...pictures]);
    drawings.forEach((c, i) => assert.deepEqual(studio.compareDrawings(c.expectedText, c.gotText), native[i],
                                                JSON.stringify(c)));
    pictures.forEach((c, i) => {
        const asBytes = (p) => ({...p, rgb: Uint8Array.from(p.rgb)});
        const got = studio.comparePictures(asBytes(c.expected), asBytes(c.got), c.tolerance);
        const want = native[drawings.length + i];
        assert.equal(got.differing, want.differing, `picture case ${i}`);
        assert.deepEqual(got.difference ? Array.from(got.difference.rgb) : null, want.difference, `picture case ${i}`);
    });
    // A sample of what the student reads, to be sure the cases say something.
    assert.deepEqual(studio.compareDrawings('red circle at (0,0), radius 5', 'blue circle at (0,0), radius 5'),
                     ['expected red circle at (0,0), radius 5; got blue circle at (0,0), radius 5']);
});
