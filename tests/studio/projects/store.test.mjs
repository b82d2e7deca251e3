// The project store on an IndexedDB kept in memory: projects and settings
// outlive the page that saved them, nothing invalid gets in, and a refused
// call changes nothing.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openStore } from '../../../studio/src/projects/store.js';
import { MAX_PROJECT_BYTES } from '../../../studio/src/projects/project.js';
import { MemoryIndexedDB } from './memory_indexeddb.mjs';
import { coneBuilderProject } from './fixtures.mjs';

// A clock the test moves: each call is one second later.
function steppingClock(start = Date.UTC(2025, 0, 1)) {
    let time = start;
    return () => (time += 1000);
}

function project(name, text = 'int main() {}\n', script = '') {
    return { name, files: { 'main.cpp': text }, script };
}

async function freshStore(options = {}) {
    const indexedDB = new MemoryIndexedDB(options);
    const store = await openStore(indexedDB, { now: steppingClock() });
    return { indexedDB, store };
}

test('projects and settings outlive the page that saved them', async () => {
    const { indexedDB, store } = await freshStore();
    const cone = coneBuilderProject('DOVRA_KBD(113);\n');
    const saved = await store.save({ ...cone, modified: 1, stray: 'not kept' });
    await store.setSetting('lastProject', 'Cone builder');
    await store.setSetting('layout', { editorWidth: 480, panes: ['log', 'canvas'] });
    store.close();

    // A reload: a new connection to the same browser storage.
    const again = await openStore(indexedDB);
    assert.deepEqual(await again.load('Cone builder'), { ...cone, modified: saved.modified });
    assert.equal(await again.getSetting('lastProject'), 'Cone builder');
    assert.deepEqual(await again.getSetting('layout'), { editorWidth: 480, panes: ['log', 'canvas'] });
    assert.equal(await again.getSetting('never set'), undefined);
    await again.setSetting('lastProject', undefined);
    assert.equal(await again.getSetting('lastProject'), undefined);
    assert.equal(await again.load('no such project'), null);
    assert.deepEqual(indexedDB.uncaught, []);
});

test('the list is newest first, and saving again replaces and moves a project up', async () => {
    const { store } = await freshStore();
    assert.deepEqual(await store.list(), []);
    // Started together, as a page may: every one lands.
    await Promise.all(['alpha', 'beta', 'gamma'].map((name) => store.save(project(name))));
    assert.deepEqual((await store.list()).map((entry) => entry.name), ['gamma', 'beta', 'alpha']);

    const resaved = await store.save(project('alpha', 'int main() { return 1; }\n', 'DOVRA_KBD(113);\n'));
    const list = await store.list();
    assert.deepEqual(list.map((entry) => entry.name), ['alpha', 'gamma', 'beta']);
    assert.equal(list[0].modified, resaved.modified);
    assert.ok(list[0].modified > list[1].modified && list[1].modified > list[2].modified);
    const alpha = await store.load('alpha');
    assert.equal(alpha.files['main.cpp'], 'int main() { return 1; }\n');
    assert.equal(alpha.script, 'DOVRA_KBD(113);\n');
});

test('save refuses an invalid project with one line a student can read, and keeps nothing', async () => {
    const { store } = await freshStore();
    const files = (entries) => Object.fromEntries(entries);
    const cases = [
        ['no project', null, /not a project/],
        ['no name', { name: '', files: {}, script: '' }, /needs a name/],
        ['a blank name', { name: '   ', files: {}, script: '' }, /needs a name/],
        ['a name of 101 characters', { name: 'x'.repeat(101), files: {}, script: '' }, /at most 100 characters.*101/],
        ['a name with a line break', { name: 'a\nb', files: {}, script: '' }, /line breaks/],
        ['a name ending in a space', { name: 'cone ', files: {}, script: '' }, /start or end with a space/],
        ['no files', { name: 'p', script: '' }, /no list of files/],
        ['files as a list', { name: 'p', files: ['main.cpp'], script: '' }, /no list of files/],
        ['no script', { name: 'p', files: {} }, /script.*not text/],
        ['a file of numbers', { name: 'p', files: { 'main.cpp': 42 }, script: '' }, /main\.cpp is not text/],
        ['a text file', { name: 'p', files: { 'notes.txt': '' }, script: '' }, /"notes\.txt".*\.cpp, \.h, \.hpp or \.cc/],
        ['a capital extension', { name: 'p', files: { 'main.CPP': '' }, script: '' }, /small letters/],
        ['a folder', { name: 'p', files: { 'src/main.cpp': '' }, script: '' }, /no folders/],
        ['a Windows folder', { name: 'p', files: { 'src\\main.cpp': '' }, script: '' }, /no folders/],
        ['only an extension', { name: 'p', files: { '.cpp': '' }, script: '' }, /needs a name before its \.cpp/],
        ['a space in a file name', { name: 'p', files: { 'my file.cpp': '' }, script: '' }, /no spaces/],
        ['a hidden file', { name: 'p', files: { '.main.cpp': '' }, script: '' }, /cannot start with/],
        ['a device name', { name: 'p', files: { 'con.h': '' }, script: '' }, /device/],
        ['a file name of 101 characters', { name: 'p', files: { [`${'f'.repeat(97)}.cpp`]: '' }, script: '' }, /too long/],
        ['a __proto__ file', { name: 'p', files: JSON.parse('{"__proto__": ""}'), script: '' }, /"__proto__".*\.cpp/],
        ['names differing in case', { name: 'p', files: files([['Main.cpp', ''], ['main.cpp', '']]), script: '' }, /capital letters/],
        ['2 MB and one byte', { name: 'p', files: { 'a.cpp': 'x'.repeat(MAX_PROJECT_BYTES - 5) }, script: '' }, /2\.1 MB.*at most 2 MB/],
        // Fewer than 2 M characters, but more than 2 MB as UTF-8 (é takes two bytes).
        ['2 MB of accents', { name: 'p', files: { 'a.cpp': 'é'.repeat(MAX_PROJECT_BYTES / 2) }, script: '' }, /at most 2 MB/],
    ];
    for (const [what, bad, message] of cases) {
        const error = await store.save(bad).then(
            () => assert.fail(`${what}: saved`),
            (error) => error
        );
        assert.ok(error instanceof Error, what);
        assert.match(error.message, message, what);
        assert.doesNotMatch(error.message, /\n/, `${what}: one line`);
    }
    assert.deepEqual(await store.list(), []);

    // The limits themselves are allowed.
    const atLimit = { name: 'n'.repeat(100), files: { 'a.cpp': '' }, script: '' };
    atLimit.files['a.cpp'] = 'x'.repeat(MAX_PROJECT_BYTES - 100 - 'a.cpp'.length);
    await store.save(atLimit);
    await store.save({ name: 'long file name', files: { [`${'f'.repeat(96)}.cpp`]: '' }, script: '' });
    assert.equal((await store.list()).length, 2);
});

test('rename moves a project and never overwrites another', async () => {
    const { store } = await freshStore();
    await store.save(project('first', 'int first;\n'));
    await store.save(project('second', 'int second;\n'));

    const renamed = await store.rename('first', 'third');
    assert.equal(renamed.name, 'third');
    assert.equal(await store.load('first'), null);
    assert.equal((await store.load('third')).files['main.cpp'], 'int first;\n');
    assert.deepEqual((await store.list()).map((entry) => entry.name), ['third', 'second']);

    const refusals = [
        [['third', 'second'], /A project named "second" already exists/],
        [['missing', 'fourth'], /no project named "missing"/],
        [['third', ''], /needs a name/],
        [['third', 'y'.repeat(101)], /at most 100 characters/],
    ];
    for (const [[from, to], message] of refusals) {
        await assert.rejects(store.rename(from, to), message, `${from} -> ${to}`);
    }
    // Both projects are as they were.
    assert.equal((await store.load('third')).files['main.cpp'], 'int first;\n');
    assert.equal((await store.load('second')).files['main.cpp'], 'int second;\n');
    assert.deepEqual((await store.list()).map((entry) => entry.name), ['third', 'second']);

    // The same name again changes nothing.
    await store.rename('second', 'second');
    assert.deepEqual((await store.list()).map((entry) => entry.name), ['third', 'second']);
});

test('remove deletes one project and says whether there was one', async () => {
    const { store } = await freshStore();
    await store.save(project('keep'));
    await store.save(project('drop'));
    assert.equal(await store.remove('drop'), true);
    assert.equal(await store.remove('drop'), false);
    assert.equal(await store.load('drop'), null);
    assert.deepEqual((await store.list()).map((entry) => entry.name), ['keep']);
});

test('a full browser storage is named as such and loses nothing already kept', async () => {
    const { store } = await freshStore({ quotaBytes: 100_000 });
    await store.save(project('small', 'int small;\n'));
    await assert.rejects(store.save(project('big', 'x'.repeat(200_000))), /no room left/);
    await assert.rejects(store.save(project('small', 'x'.repeat(200_000))), /no room left/);
    assert.equal((await store.load('small')).files['main.cpp'], 'int small;\n');
    assert.deepEqual((await store.list()).map((entry) => entry.name), ['small']);
});

test('settings take string keys and values the browser can keep', async () => {
    const { store } = await freshStore();
    await assert.rejects(store.setSetting('', 1), /setting needs a name/);
    await assert.rejects(store.getSetting(7), /setting needs a name/);
    await assert.rejects(store.setSetting('callback', () => {}), /Could not keep the setting "callback"/);
    assert.equal(await store.getSetting('callback'), undefined);
});

test('a browser without IndexedDB gets a message, not a TypeError', async () => {
    await assert.rejects(openStore(undefined), /cannot keep projects/);
    await assert.rejects(openStore(null), /cannot keep projects/);
});

test('breakpoints are kept with a project; what is malformed is dropped, never the project', async () => {
    const { store } = await freshStore();
    // main.cpp has 4 lines (the last one empty), shapes.h 2 (a Windows line break).
    const files = { 'main.cpp': 'int main() {\n    return 0;\n}\n', 'shapes.h': 'struct S;\r\nint f();' };
    const cases = [
        ['in order, each once', { 'main.cpp': [3, 1, 3] }, { 'main.cpp': [1, 3] }],
        ['lines beyond the text or not whole numbers from 1',
         { 'main.cpp': [0, -2, 1.5, '2', null, 4, 5, NaN], 'shapes.h': [2, 3] }, { 'main.cpp': [4], 'shapes.h': [2] }],
        ['a file not in the project', { 'gone.cpp': [1], 'shapes.h': [1] }, { 'shapes.h': [1] }],
        ['a file\'s lines not a list', { 'main.cpp': '1', 'shapes.h': { 0: 1 } }, undefined],
        ['none left', { 'main.cpp': [] }, undefined],
        ['a list, not a map of files', [[1]], undefined],
        ['text', 'main.cpp:1', undefined],
        ['null', null, undefined],
    ];
    for (const [what, breakpoints, expected] of cases) {
        const saved = await store.save({ name: 'kept', files, script: '', breakpoints });
        assert.deepEqual(await store.load('kept'),
                         { name: 'kept', files, script: '', ...(expected ? { breakpoints: expected } : {}), modified: saved.modified },
                         what);
    }
    // Saved with the page's changes too.
    const first = await store.saveChanges({ name: 'kept', files, script: '', breakpoints: { 'main.cpp': [2] } }, null);
    assert.deepEqual(first.project.breakpoints, { 'main.cpp': [2] });
    assert.deepEqual((await store.load('kept')).breakpoints, { 'main.cpp': [2] });
});

test('two pages saving one project keep both pages\' changes', async () => {
    const { store } = await freshStore();
    const base = { name: 'two', files: { 'main.cpp': 'm0', 'shapes.h': 'h0' }, script: '' };
    const first = await store.saveChanges(base, null);
    const read = { ...base, modified: first.modified };

    // Page one changes main.cpp, then page two, from the same version, shapes.h.
    const one = await store.saveChanges({ ...base, files: { ...base.files, 'main.cpp': 'm1' } }, read);
    assert.deepEqual(one.conflicts, []);
    const two = await store.saveChanges({ ...base, files: { ...base.files, 'shapes.h': 'h2' } }, read);
    assert.deepEqual(two.project.files, { 'main.cpp': 'm1', 'shapes.h': 'h2' });
    assert.equal(two.replaced, null);
    assert.ok(two.modified > one.modified);
    assert.deepEqual((await store.load('two')).files, { 'main.cpp': 'm1', 'shapes.h': 'h2' });

    // Both change main.cpp: the later save wins and gives the version it replaced.
    const mine = await store.saveChanges({ ...two.project, files: { ...two.project.files, 'main.cpp': 'mine' } },
                                         { ...two.project, modified: two.modified });
    const later = await store.saveChanges({ ...two.project, files: { ...two.project.files, 'main.cpp': 'later' } },
                                          { ...two.project, modified: two.modified });
    assert.deepEqual(later.conflicts, ['main.cpp']);
    assert.equal(later.replaced.files['main.cpp'], 'mine');
    assert.equal((await store.load('two')).files['main.cpp'], 'later');
    assert.ok(later.modified > mine.modified);
});

test('a save never takes a time at or before the kept one, whatever the clock', async () => {
    const store = await openStore(new MemoryIndexedDB(), { now: () => 5 });
    const first = await store.saveChanges(project('still'), null);
    const second = await store.saveChanges(project('still', 'int b;\n'), { ...project('still'), modified: first.modified });
    assert.ok(second.modified > first.modified);
    // A page that read the second version is not mistaken for one that read the first.
    const third = await store.saveChanges(project('still', 'int c;\n'), { ...project('still', 'int b;\n'), modified: second.modified });
    assert.deepEqual(third.conflicts, []);
    assert.equal((await store.load('still')).files['main.cpp'], 'int c;\n');
});
