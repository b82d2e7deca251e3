// The first program of docs/api.md in the built site: the example "First
// program" and the About page's "Start here" hold docs/examples/first_program.cpp
// as it is, Hello stays the first example, the examples between them read
// each kind of event, and the program built by the studio draws what the
// native build draws for a click, a key and ticks.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';
import {compileProject} from '../../studio/src/compiler/compile.js';
import {runProgram} from '../../studio/src/runtime/program.js';
import {ROOT, SITE, differingPixels, loadFonts, loadSdk, nativeReplay, recordingPage} from './support.mjs';

const FIRST_PROGRAM = fs.readFileSync(path.join(ROOT, 'docs', 'examples', 'first_program.cpp'), 'utf8');
const examples = JSON.parse(fs.readFileSync(path.join(SITE, 'examples.json'), 'utf8'));

test('the examples: Hello first, the first program as the docs have it, every kind of event read', () => {
    assert.equal(examples[0].name, 'Hello');
    const first = examples.find((e) => e.name === 'First program');
    assert.ok(first, `no example "First program" among ${examples.map((e) => e.name).join(', ')}`);
    assert.deepEqual(first.files, {'first_program.cpp': FIRST_PROGRAM});
    const sources = examples.flatMap((e) => Object.values(e.files)).join('\n');
    for (const kind of ['DOVRA_MOUSE', 'DOVRA_KBD', 'DOVRA_PERIODIC', 'DOVRA_EXIT']) {
        assert.match(sources, new RegExp(`\\b${kind}\\b`), `no example reads ${kind}`);
    }
});

test('the About page starts with the first program, as text, and links to the reference', () => {
    const html = fs.readFileSync(path.join(SITE, 'about.html'), 'utf8');
    const shown = /<h2 id="start-here">Start here<\/h2>[\s\S]*?<pre tabindex="0"><code>([\s\S]*?)<\/code><\/pre>/.exec(html);
    assert.ok(shown, 'no "Start here" with a program');
    const text = shown[1].replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
    assert.equal(text + '\n', FIRST_PROGRAM);
    assert.doesNotMatch(shown[1], /[<>]/, 'the program\'s < and > are escaped');
    assert.match(html, /<a href="api\.html">/);
});

test('the first program built by the studio draws the native build\'s picture for a click, keys and ticks', async () => {
    const built = await compileProject({'first_program.cpp': FIRST_PROGRAM}, loadSdk());
    assert.ok(built.ok, built.output);
    const script = 'DOVRA_MOUSE(100, 50);\nDOVRA_KBD(114);\nDOVRA_MOUSE(-100, 50);\nDOVRA_PERIODIC(5);\n';
    const page = recordingPage();
    const ended = runProgram({module: new WebAssembly.Module(built.wasm), env: ['DOVRA_REPLAY=DOVRA.SCR'],
                              fonts: loadFonts(), script: new TextEncoder().encode(script), page});
    assert.deepEqual(ended, {exitCode: 0});
    assert.equal(differingPixels(page.graphics().last, nativeReplay('tests/first_program', script)), 0);
});
