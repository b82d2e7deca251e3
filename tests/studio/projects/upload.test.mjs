// Files uploaded into a project: source files are taken, everything else is
// refused with its reason, nothing already in the project is lost unless
// the student asked to replace it, and the project given is never changed.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { addFiles, uploadFiles } from '../../../studio/src/projects/zip.js';
import { MAX_PROJECT_BYTES, projectProblem } from '../../../studio/src/projects/project.js';

function base() {
    return { name: 'shapes', files: { 'main.cpp': 'int main() {}\n' }, script: 'DOVRA_KBD(113);\n' };
}

test('addFiles takes source files and refuses the rest, each with its reason', () => {
    const project = base();
    const before = structuredClone(project);
    const { project: result, refused } = addFiles(project, [
        { name: 'circle.cpp', text: 'void circle() {}\n' },
        { name: 'circle.h', text: '#pragma once\n' },
        { name: 'shapes.hpp', text: '' },
        { name: 'legacy.cc', text: '// old\n' },
        { name: 'notes.txt', text: 'hello' },
        { name: 'Makefile', text: 'all:' },
        { name: 'src/extra.cpp', text: '' },
        { name: '..\\evil.cpp', text: '' },
        { name: 'my file.cpp', text: '' },
        { name: 'picture.cpp', text: 'PNG\u0000\u0000' },
        { name: 'main.cpp', text: 'int main() { return 1; }\n' },
        { name: 'MAIN.CPP', text: '' },
        { name: 'Main.cpp', text: '' },
        { name: 'huge.cpp', text: 'x'.repeat(MAX_PROJECT_BYTES + 1) },
    ]);
    assert.deepEqual(Object.keys(result.files).sort(), ['circle.cpp', 'circle.h', 'legacy.cc', 'main.cpp', 'shapes.hpp']);
    assert.equal(result.files['main.cpp'], 'int main() {}\n', 'the file already there is kept');
    assert.equal(result.script, project.script);
    assert.equal(projectProblem(result), null);
    const reasons = Object.fromEntries(refused.map(({ name, reason }) => [name, reason]));
    assert.deepEqual(Object.keys(reasons), [
        'notes.txt', 'Makefile', 'src/extra.cpp', '..\\evil.cpp', 'my file.cpp', 'picture.cpp', 'main.cpp', 'MAIN.CPP', 'Main.cpp', 'huge.cpp',
    ]);
    const expected = {
        'notes.txt': /must end in \.cpp, \.h, \.hpp or \.cc/,
        Makefile: /must end in \.cpp/,
        'src/extra.cpp': /no folders/,
        '..\\evil.cpp': /no folders/,
        'my file.cpp': /no spaces/,
        'picture.cpp': /binary file/,
        'main.cpp': /already has a file named main\.cpp/,
        'MAIN.CPP': /small letters/,
        'Main.cpp': /already has a file named main\.cpp/,
        'huge.cpp': /huge\.cpp is 2\.1 MB; a file can be at most 2 MB/,
    };
    for (const [name, pattern] of Object.entries(expected)) {
        assert.match(reasons[name], pattern, name);
        assert.doesNotMatch(reasons[name], /\n/, `${name}: one line`);
    }
    assert.deepEqual(project, before, 'the project given is not changed');
});

test('with replace, a file of the same name (in any case) is replaced', () => {
    const { project, refused } = addFiles(
        base(),
        [{ name: 'Main.cpp', text: 'int main() { return 2; }\n' }],
        { replace: true }
    );
    assert.deepEqual(refused, []);
    assert.deepEqual(project.files, { 'Main.cpp': 'int main() { return 2; }\n' });
});

test('files are refused once the project would pass its size limit, counting what is replaced', () => {
    const half = 'x'.repeat(MAX_PROJECT_BYTES / 2);
    const { project, refused } = addFiles(base(), [
        { name: 'a.cpp', text: half },
        { name: 'b.cpp', text: half }, // with a.cpp, over the limit
        { name: 'c.h', text: 'int c;\n' }, // still fits
    ]);
    assert.deepEqual(Object.keys(project.files).sort(), ['a.cpp', 'c.h', 'main.cpp']);
    assert.deepEqual(refused.map((entry) => entry.name), ['b.cpp']);
    assert.match(refused[0].reason, /b\.cpp would make the project 2\.1 MB; a project can be at most 2 MB/);
    assert.equal(projectProblem(project), null);

    // Replacing a large file by another as large fits: the old one goes.
    const replaced = addFiles(project, [{ name: 'a.cpp', text: half.replace(/x/g, 'y') }], { replace: true });
    assert.deepEqual(replaced.refused, []);
    assert.equal(replaced.project.files['a.cpp'][0], 'y');
});

test('uploadFiles reads UTF-8 and Windows-1252 files and refuses what it cannot take unread', async () => {
    const read = [];
    // A File that records whether it was read.
    class WatchedFile extends File {
        arrayBuffer() {
            read.push(this.name);
            return super.arrayBuffer();
        }
    }
    const utf8 = new WatchedFile(['// café 🍦\nint x;\n'], 'utf8.cpp');
    const withBom = new WatchedFile([new Uint8Array([0xef, 0xbb, 0xbf]), 'int y;\n'], 'bom.h');
    // "café" as a Windows editor of old saves it: not UTF-8.
    const latin = new WatchedFile([new Uint8Array([0x2f, 0x2f, 0x20, 0x63, 0x61, 0x66, 0xe9, 0x20, 0x80, 0x0a])], 'old.cpp');
    const big = new WatchedFile([new Uint8Array(MAX_PROJECT_BYTES + 1)], 'big.cpp');
    const text = new WatchedFile(['hello'], 'readme.txt');
    const { project, refused } = await uploadFiles(base(), [utf8, withBom, latin, big, text]);

    assert.equal(project.files['utf8.cpp'], '// café 🍦\nint x;\n');
    assert.equal(project.files['bom.h'], 'int y;\n');
    assert.equal(project.files['old.cpp'], '// café €\n');
    assert.deepEqual(refused.map((entry) => entry.name), ['big.cpp', 'readme.txt']);
    assert.match(refused[0].reason, /at most 2 MB/);
    assert.deepEqual(read, ['utf8.cpp', 'bom.h', 'old.cpp'], 'refused files are not read');
});
