// A project in a link's fragment: what goes in comes out, and no fragment
// anyone can write makes decodeProject throw, hang, eat memory or hand back
// something that is not a valid project.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { deflateRawSync, deflateSync as zlibDeflateSync } from 'node:zlib';
import { decodeProject, encodeProject } from '../../../studio/src/projects/share.js';
import { MAX_PROJECT_BYTES } from '../../../studio/src/projects/project.js';
import { coneBuilderProject, fflatePath, SHORT_SCRIPT } from './fixtures.mjs';

const { deflateSync } = await import(fflatePath);

const encoder = new TextEncoder();

// A fragment carrying these bytes as the deflated payload, as an attacker
// would make one.
function fragmentOfBytes(bytes) {
    return 'p=' + Buffer.from(deflateSync(bytes, { level: 9 })).toString('base64url');
}
function fragmentOfText(text) {
    return fragmentOfBytes(encoder.encode(text));
}
function fragmentOfJson(value) {
    return fragmentOfText(JSON.stringify(value));
}

test('the cone builder comes back from its fragment as it went in', (t) => {
    const project = coneBuilderProject(SHORT_SCRIPT);
    const fragment = encodeProject(project);
    t.diagnostic(`cone builder fragment: ${fragment.length} characters`);
    assert.match(fragment, /^p=[A-Za-z0-9_-]+$/, 'only characters a URL carries as they are');
    assert.deepEqual(decodeProject(fragment), project);
    assert.deepEqual(decodeProject('#' + fragment), project, 'location.hash keeps its #');
    // Compressed: a link of a few kilobytes, not the 20 KB of source.
    const sourceBytes = Object.values(project.files).reduce((sum, text) => sum + text.length, 0);
    assert.ok(fragment.length < sourceBytes / 2, `${fragment.length} characters for ${sourceBytes} of source`);
});

test('projects at the edges of what is allowed come back unchanged', () => {
    const cases = [
        { name: 'no files, no script', files: {}, script: '' },
        { name: 'x', files: { 'main.cpp': '' }, script: '' },
        {
            name: 'Eistüte 🍦 "quoted" \\ <b>',
            files: { 'main.cpp': 'int main() {}\r\n', 'util.hpp': '// é € 🍦\n', 'x.cc': '\t"\\n"' },
            script: 'DOVRA_KBD(113);\r\n',
        },
        // Names that are also the names of Object.prototype's members.
        { name: '__proto__', files: { '__proto__.h': 'a', 'constructor.cpp': 'b', 'toString.hpp': 'c' }, script: '' },
        // A lone surrogate (an editor can hold one) survives JSON and UTF-8.
        { name: 'surrogate', files: { 'main.cpp': 'a\ud800b' }, script: '' },
        { name: 'n'.repeat(100), files: { [`${'f'.repeat(96)}.cpp`]: 'x' }, script: 'DOVRA_PERIODIC(1);' },
    ];
    for (const project of cases) {
        assert.deepEqual(decodeProject(encodeProject(project)), project, project.name);
    }
});

test('a large project that does not compress comes back whole', () => {
    // 1.5 MB of noise: the base64 of a fragment this size is built in pieces.
    const letters = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ;{}()\n';
    const noise = Array.from(randomBytes(1_500_000), (byte) => letters[byte % letters.length]).join('');
    const project = { name: 'noise', files: { 'noise.cpp': noise }, script: '' };
    const fragment = encodeProject(project);
    assert.ok(fragment.length > 1_000_000, `${fragment.length} characters`);
    assert.deepEqual(decodeProject(fragment), project);
});

test('encodeProject refuses what it could not give back', () => {
    assert.throws(() => encodeProject({ name: '', files: {}, script: '' }), /needs a name/);
    assert.throws(() => encodeProject({ name: 'a', files: { 'notes.txt': '' }, script: '' }), /notes\.txt.*\.cpp/);
    // Within the size limit as a project, but quotes and backslashes take
    // twice the room written out: too large for a link, and it says so.
    const quoted = { name: 'quotes', files: { 'q.h': '"'.repeat(1_200_000) }, script: '' };
    assert.throws(() => encodeProject(quoted), /too large to share as a link/);
});

test('the inflated size is capped at the size limit, to the byte', () => {
    // A valid project whose JSON is exactly the limit, and one byte more.
    const head = '{"v":1,"n":"big","f":[["a.cpp","';
    const tail = '"]]}';
    const filler = MAX_PROJECT_BYTES - head.length - tail.length;
    const atLimit = decodeProject(fragmentOfText(head + 'a'.repeat(filler) + tail));
    assert.ok(atLimit, 'a payload of exactly the limit is taken');
    assert.equal(atLimit.files['a.cpp'].length, filler);
    assert.equal(decodeProject(fragmentOfText(head + 'a'.repeat(filler + 1) + tail)), null);
});

test('a zip bomb is refused without inflating it', () => {
    // 128 MB of spaces in a file's text deflate to a fragment of 780 KB
    // (made with Node's zlib, which is quicker at it than fflate).
    let bomb = new Uint8Array(128 * 1024 * 1024).fill(32);
    bomb.set(encoder.encode('{"v":1,"n":"bomb","f":[["a.cpp","'));
    const fragment = 'p=' + deflateRawSync(bomb, { level: 1 }).toString('base64url');
    bomb = null;
    // Inflating it would leave its 128 MB behind in buffers, which shows on
    // any machine; the time would not (all of it inflates in under a second).
    const before = process.memoryUsage().arrayBuffers;
    assert.equal(decodeProject(fragment), null);
    const grown = process.memoryUsage().arrayBuffers - before;
    assert.ok(grown < 16 * 1024 * 1024, `decoding took ${grown} more bytes of buffers`);
});

test('no hostile fragment throws or gives a project', () => {
    const valid = encodeProject({ name: 'ok', files: { 'main.cpp': 'int main() {}' }, script: '' });
    const good = { v: 1, n: 'ok', f: [['main.cpp', 'x']] };
    assert.ok(decodeProject(fragmentOfJson(good)), 'the hand-made fragments below differ from a good one only as named');
    const cases = {
        'not a string': [undefined, null, 42, {}, ['p=']],
        'no payload': ['', '#', 'p=', '#p=', 'q=' + valid.slice(2), valid.slice(2), ' ' + valid],
        'not base64url': ['p=!!!!', 'p=abc=', 'p=ab+/', 'p=A', `p=${valid.slice(2)}%20`, 'p=\u00e9\u00e9\u00e9\u00e9'],
        'not raw deflate': [
            'p=' + Buffer.from('hello, world').toString('base64url'),
            'p=' + Buffer.from([0xff, 0xff, 0xff, 0xff]).toString('base64url'),
            valid.slice(0, Math.floor(valid.length / 2)), // cut short
            // The same JSON, zlib-wrapped instead of raw.
            'p=' + zlibDeflateSync(JSON.stringify(good)).toString('base64url'),
        ],
        'not JSON, or not UTF-8': [
            fragmentOfText('{"v":1,'),
            fragmentOfText('undefined'),
            fragmentOfBytes(new Uint8Array([0x7b, 0xff, 0xfe, 0x7d])),
            fragmentOfBytes(Uint8Array.of(...encoder.encode('{"v":1,"n":"'), 0xc3, ...encoder.encode('","f":[]}'))),
        ],
        'wrong shape': [
            fragmentOfJson(null),
            fragmentOfJson([1, 'ok', []]),
            fragmentOfJson('ok'),
            fragmentOfJson({ ...good, v: 2 }),
            fragmentOfJson({ ...good, v: '1' }),
            fragmentOfJson({ n: 'ok', f: good.f }),
            fragmentOfJson({ ...good, n: 7 }),
            fragmentOfJson({ ...good, f: { 'main.cpp': 'x' } }),
            fragmentOfJson({ ...good, f: [['main.cpp', 5]] }),
            fragmentOfJson({ ...good, f: [['main.cpp']] }),
            fragmentOfJson({ ...good, f: [['main.cpp', 'x', 'y']] }),
            fragmentOfJson({ ...good, f: ['main.cpp'] }),
            fragmentOfJson({ ...good, f: [{ 0: 'main.cpp', 1: 'x', length: 2 }] }),
            fragmentOfJson({ ...good, s: 5 }),
            fragmentOfJson({ ...good, s: null }),
        ],
        'names a project cannot have': [
            fragmentOfJson({ ...good, n: '' }),
            fragmentOfJson({ ...good, n: '   ' }),
            fragmentOfJson({ ...good, n: 'x'.repeat(101) }),
            fragmentOfJson({ ...good, n: 'two\nlines' }),
            fragmentOfJson({ ...good, f: [['../../etc/passwd.h', 'x']] }),
            fragmentOfJson({ ...good, f: [['dir/main.cpp', 'x']] }),
            fragmentOfJson({ ...good, f: [['C:\\main.cpp', 'x']] }),
            fragmentOfJson({ ...good, f: [['main.exe', 'x']] }),
            fragmentOfJson({ ...good, f: [['.cpp', 'x']] }),
            fragmentOfJson({ ...good, f: [['main.cpp', 'x'], ['main.cpp', 'y']] }),
            fragmentOfJson({ ...good, f: [['Main.cpp', 'x'], ['main.cpp', 'y']] }),
            fragmentOfJson({ ...good, f: [['__proto__', 'x']] }),
            fragmentOfJson({ ...good, f: [['constructor', 'x']] }),
        ],
        'too long to be a project': ['p=' + 'A'.repeat(4 * 1024 * 1024)],
    };
    for (const [kind, fragments] of Object.entries(cases)) {
        for (const fragment of fragments) {
            let result;
            assert.doesNotThrow(() => (result = decodeProject(fragment)), `${kind}: ${String(fragment).slice(0, 60)}`);
            assert.equal(result, null, `${kind}: ${String(fragment).slice(0, 60)}`);
        }
    }
});

test('keys such as __proto__ in a fragment change no prototype', () => {
    const polluting = '{"v":1,"n":"ok","f":[["main.cpp","x"]],"__proto__":{"polluted":1},"constructor":{"prototype":{"polluted":1}}}';
    const project = decodeProject(fragmentOfText(polluting));
    // Unknown keys are ignored: the project is the known fields, nothing else.
    assert.deepEqual(project, { name: 'ok', files: { 'main.cpp': 'x' }, script: '' });
    assert.equal(Object.getPrototypeOf(project), Object.prototype);
    assert.equal(Object.getPrototypeOf(project.files), Object.prototype);
    assert.equal({}.polluted, undefined);
    assert.equal(decodeProject(fragmentOfText('{"v":1,"n":"ok","f":[["__proto__",{"polluted":1}]]}')), null);
    assert.equal({}.polluted, undefined);
});
