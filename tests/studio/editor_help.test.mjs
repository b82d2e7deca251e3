// The editor's help without a browser: the help made at build time from
// docs/api.md and dovra/dovra.h (every call of the header told, with its
// arguments; a reference that disagrees with the header refused), the
// call found around the cursor for signature help, the names read from
// the student's files, and the completions offered at a place.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {describe, test} from 'node:test';
import {pathToFileURL} from 'node:url';
import {apiHelp, apiPage, headingId} from '../../studio/tools/api-reference.mjs';
import {ApiHelp} from '../../studio/src/help/api_help.js';
import {completionSource} from '../../studio/src/help/completion.js';
import {projectNames} from '../../studio/src/help/project_names.js';
import {callAt} from '../../studio/src/help/signature_help.js';
import {ROOT} from './support.mjs';

const modules = path.join(ROOT, 'studio', 'node_modules');
const {EditorState} = await import(pathToFileURL(path.join(modules, '@codemirror/state/dist/index.js')).href);
const {CompletionContext} = await import(pathToFileURL(path.join(modules, '@codemirror/autocomplete/dist/index.js')).href);
const {cpp} = await import(pathToFileURL(path.join(modules, '@codemirror/lang-cpp/dist/index.js')).href);

const REFERENCE = fs.readFileSync(path.join(ROOT, 'docs', 'api.md'), 'utf8');
const HEADER = fs.readFileSync(path.join(ROOT, 'dovra', 'dovra.h'), 'utf8');

describe('the help made from the reference', () => {
    const help = apiHelp(REFERENCE, HEADER);
    const page = apiPage(REFERENCE);

    test('tells every call of the header, its arguments and where the reference tells it', () => {
        const declared = [...HEADER.matchAll(/\bint (DOVRA_\w+)\s*\(/g)].map((m) => m[1]);
        assert.deepEqual(help.calls.map((c) => c.name).sort(), [...new Set(declared)].sort());
        for (const call of help.calls) {
            assert.ok(call.does.length > 10, `${call.name}: ${call.does}`);
            assert.ok(page.includes(`id="${call.section}"`), `${call.name}: no heading ${call.section} in api.html`);
            for (const p of call.params) {
                assert.ok(p.means && p.valid, `${call.name}: the argument ${p.name} is not told in the Arguments table`);
            }
        }
        const circle = help.calls.find((c) => c.name === 'DOVRA_draw_circle');
        assert.equal(circle.signature, 'int DOVRA_draw_circle(int color, int x, int y, int radius)');
        assert.match(circle.params[0].valid, /0 to 23/);
        const printf = help.calls.find((c) => c.name === 'DOVRA_draw_printf');
        assert.equal(printf.variadic, true);
        assert.match(printf.signature, /const char \*format, \.\.\.\)$/);
    });

    test('names the 24 colours and the event kinds and modes', () => {
        assert.deepEqual(help.colours.map((c) => c.index), [...Array(24).keys()]);
        assert.equal(help.colours[2].name, 'red');
        const kinds = Object.fromEntries(help.constants.map((c) => [c.name, c.value]));
        assert.deepEqual(kinds, {DOVRA_MOUSE: 1, DOVRA_KBD: 2, DOVRA_PERIODIC: 3, DOVRA_EXIT: 4,
                                 ANIM_MODE_STOP: 0, ANIM_MODE_STEP: 1, ANIM_MODE_RUN: 2, ANIM_MODE_EXIT: 5});
        for (const c of help.constants) assert.ok(page.includes(`id="${c.section}"`), c.name);
    });

    test('a reference that disagrees with the header is refused, naming the call', () => {
        const withoutCircle = REFERENCE.split('\n').filter((l) => !l.includes('`DOVRA_draw_circle(')).join('\n');
        assert.throws(() => apiHelp(withoutCircle, HEADER), /does not describe DOVRA_draw_circle/);
        const renamed = REFERENCE.replace('`DOVRA_draw_circle(color, x, y, radius)`', '`DOVRA_draw_circle(colour, x, y, r)`');
        assert.throws(() => apiHelp(renamed, HEADER), /DOVRA_draw_circle the arguments \(colour, x, y, r\)/);
    });

    test('heading ids', () => {
        assert.equal(headingId('Start-up and shutdown'), 'start-up-and-shutdown');
        assert.equal(headingId('`main` instead of `WinMain`'), 'main-instead-of-winmain');
    });
});

test('the call around the cursor, and which of its arguments', () => {
    // Each case: the text, the cursor at |, the call expected ([name, index]) or null.
    const cases = [
        ['DOVRA_draw_circle(|', ['DOVRA_draw_circle', 0]],
        ['DOVRA_draw_circle(2, 10, |', ['DOVRA_draw_circle', 2]],
        ['DOVRA_draw_circle(2, f(1, 2), |)', ['DOVRA_draw_circle', 2]],
        ['DOVRA_draw_circle(2, f(1, |', ['f', 1]],
        ['DOVRA_draw_text(0, 1, 2, 3, "a, (b|', null], // in a string
        ['DOVRA_draw_text(0, 1, 2, 3, "a, (b", |', ['DOVRA_draw_text', 5]],
        ["DOVRA_draw_text(',', |", ['DOVRA_draw_text', 1]],
        ['DOVRA_draw_circle(1, // a comment, (\n  2, |', ['DOVRA_draw_circle', 2]],
        ['x = DOVRA_draw_circle(1, 2, 3, 4); |', null],
        ['if (x |', null],
        ['while (DOVRA_next_event(&x, |', ['DOVRA_next_event', 1]],
        ['int a[] = {1, |', null],
        ['draw(v[1, |', null], // an index, not an argument
    ];
    for (const [marked, expected] of cases) {
        const at = marked.indexOf('|');
        const found = callAt(marked.replace('|', ''), at);
        assert.deepEqual(found && [found.name, found.index], expected, marked);
    }
});

const PROJECT = {
    'main.cpp': `#include "dovra/dovra.h"
#include "scoops.h"
// How many scoops are on the cone.
int scoop_count = 0;
static void draw_scene(int offset) {
    int local_size = 3;
    DOVRA_draw_circle(2, offset, 0, local_size);
}
int main() {
    int clicks = 0;
    sc
}
`,
    'scoops.h': `// One scoop of ice cream.
struct Scoop {
    int flavour;
    int height;
};
enum Topping { SPRINKLES, CHERRY };
// Adds a scoop on top.
void add_scoop(Scoop &scoop, int flavour);
`,
};

// The state of main.cpp with the cursor at `marker`'s end.
function stateAt(marker) {
    const text = PROJECT['main.cpp'];
    const at = text.indexOf(marker) + marker.length;
    return {state: EditorState.create({doc: text, selection: {anchor: at}, extensions: [cpp()]}), at};
}

test("the student's names: functions, globals, types, members, enumerators, and the locals in scope", () => {
    const {state, at} = stateAt('    sc');
    const names = projectNames(PROJECT, 'main.cpp', state, at);
    const byName = Object.fromEntries(names.map((n) => [n.name, n]));
    for (const [name, kind] of [['scoop_count', 'variable'], ['draw_scene', 'function'], ['main', 'function'],
                                ['clicks', 'variable'], ['Scoop', 'type'], ['flavour', 'property'], ['height', 'property'],
                                ['Topping', 'type'], ['SPRINKLES', 'constant'], ['CHERRY', 'constant'],
                                ['add_scoop', 'function']]) {
        assert.equal(byName[name]?.kind, kind, name);
    }
    assert.equal(byName.local_size, undefined, "another function's local");
    assert.equal(byName.offset, undefined, "another function's parameter");
    assert.equal(byName.scoop_count.help, 'How many scoops are on the cone.');
    assert.equal(byName.add_scoop.help, 'Adds a scoop on top.');
    assert.deepEqual([byName.add_scoop.file, byName.add_scoop.line], ['scoops.h', 8]);
    assert.deepEqual(byName.add_scoop.params.map((p) => p.name), ['scoop', 'flavour']);
    assert.match(byName.draw_scene.detail, /void draw_scene\(int offset\)/);

    const inside = stateAt('    int local_size = 3;\n    ');
    const there = projectNames(PROJECT, 'main.cpp', inside.state, inside.at).map((n) => n.name);
    assert.ok(there.includes('offset') && there.includes('local_size'), there.join());
    assert.ok(!there.includes('clicks'));
});

test('completion offers the package and the student names at a word, nowhere in comments or strings', async () => {
    const help = new ApiHelp(apiHelp(REFERENCE, HEADER));
    const source = completionSource({help: () => help, files: () => PROJECT, active: () => 'main.cpp'});
    const {state, at} = stateAt('    sc');
    const result = await source(new CompletionContext(state, at, false));
    const labels = result.options.map((o) => o.label);
    for (const name of ['DOVRA_draw_circle', 'DOVRA_next_event', 'DOVRA_MOUSE', 'ANIM_MODE_RUN', 'scoop_count', 'Scoop',
                        'clicks']) {
        assert.ok(labels.includes(name), name);
    }
    assert.equal(result.from, at - 2);
    const circle = result.options.find((o) => o.label === 'DOVRA_draw_circle');
    assert.equal(circle.detail, '(int color, int x, int y, int radius)');
    assert.equal(new Set(labels).size, labels.length, 'each name once');

    for (const text of ['// DOVRA_dr', 'x = "DOVRA_dr', '#include "DOVRA_dr']) {
        const s = EditorState.create({doc: text, extensions: [cpp()]});
        assert.equal(await source(new CompletionContext(s, text.length, true)), null, text);
    }
});
