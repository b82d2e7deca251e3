// Two tabs' versions of one project joined file by file: each tab's change
// survives unless both changed the same file, where the later one wins and
// the file is named; a join that would be no valid project falls back to
// the later version whole.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SCRIPT, mergeProjects } from '../../../studio/src/projects/merge.js';

const version = (files, script = '') => ({ name: 'Hello', files, script });
const BASE = version({ 'main.cpp': 'm0', 'shapes.h': 'h0' }, 's0');

test('changes in different files are joined; one file changed in both keeps the later text', () => {
    // [what it shows, earlier, later, joined files, joined script, conflicts]
    const cases = [
        ['nothing changed', BASE, BASE, { 'main.cpp': 'm0', 'shapes.h': 'h0' }, 's0', []],
        ['each changed a file of its own', version({ 'main.cpp': 'm1', 'shapes.h': 'h0' }, 's0'),
            version({ 'main.cpp': 'm0', 'shapes.h': 'h2' }, 's0'), { 'main.cpp': 'm1', 'shapes.h': 'h2' }, 's0', []],
        ['both made the same change', version({ 'main.cpp': 'm1', 'shapes.h': 'h0' }, 's0'),
            version({ 'main.cpp': 'm1', 'shapes.h': 'h0' }, 's0'), { 'main.cpp': 'm1', 'shapes.h': 'h0' }, 's0', []],
        ['both changed one file', version({ 'main.cpp': 'm1', 'shapes.h': 'h0' }, 's0'),
            version({ 'main.cpp': 'm2', 'shapes.h': 'h0' }, 's0'), { 'main.cpp': 'm2', 'shapes.h': 'h0' }, 's0', ['main.cpp']],
        ['one added a file, the other removed one', version({ 'main.cpp': 'm0', 'shapes.h': 'h0', 'more.cpp': 'x' }, 's0'),
            version({ 'main.cpp': 'm0' }, 's0'), { 'main.cpp': 'm0', 'more.cpp': 'x' }, 's0', []],
        ['one removed a file the other changed', version({ 'main.cpp': 'm0', 'shapes.h': 'h1' }, 's0'),
            version({ 'main.cpp': 'm0' }, 's0'), { 'main.cpp': 'm0' }, 's0', ['shapes.h']],
        ['one recorded a script, the other edited', version({ 'main.cpp': 'm0', 'shapes.h': 'h0' }, 's1'),
            version({ 'main.cpp': 'm2', 'shapes.h': 'h0' }, 's0'), { 'main.cpp': 'm2', 'shapes.h': 'h0' }, 's1', []],
        ['both recorded', version({ 'main.cpp': 'm0', 'shapes.h': 'h0' }, 's1'),
            version({ 'main.cpp': 'm0', 'shapes.h': 'h0' }, 's2'), { 'main.cpp': 'm0', 'shapes.h': 'h0' }, 's2', [SCRIPT]],
    ];
    for (const [what, earlier, later, files, script, conflicts] of cases) {
        const joined = mergeProjects(BASE, earlier, later);
        assert.deepEqual(joined.project, { name: 'Hello', files, script }, what);
        assert.deepEqual(joined.conflicts, conflicts, what);
    }
});

test('a join that is no valid project gives the later version whole', () => {
    // Two new files whose names differ only in capitals.
    const earlier = version({ 'main.cpp': 'm1', 'shapes.h': 'h0', 'Draw.cpp': 'a' }, 's0');
    const later = version({ 'main.cpp': 'm0', 'shapes.h': 'h0', 'draw.cpp': 'b' }, 's0');
    const joined = mergeProjects(BASE, earlier, later);
    assert.deepEqual(joined.project, later);
    assert.deepEqual(joined.conflicts.sort(), ['Draw.cpp', 'draw.cpp', 'main.cpp']);
    // Every file removed, one in each.
    const none = mergeProjects(BASE, version({ 'shapes.h': 'h0' }, 's0'), version({ 'main.cpp': 'm0' }, 's0'));
    assert.deepEqual(none.project.files, { 'main.cpp': 'm0' });
});

test('the breakpoints come from the version that changed them, those of a file gone left out', () => {
    const marked = (files, breakpoints) => ({ ...version(files, 's0'), breakpoints });
    const files = { 'main.cpp': 'a\nb\nc', 'shapes.h': 'h0' };
    const base = marked(files, { 'main.cpp': [1] });
    // [what it shows, earlier, later, joined breakpoints (absent: none)]
    const cases = [
        ['only the earlier tab set one', marked(files, { 'main.cpp': [1, 3] }), base, { 'main.cpp': [1, 3] }],
        ['only the later tab cleared them', base, marked(files, {}), undefined],
        ['both changed them: the later wins', marked(files, { 'main.cpp': [2] }), marked(files, { 'main.cpp': [3] }),
            { 'main.cpp': [3] }],
        ['a file removed in one tab takes its breakpoints with it', marked(files, { 'main.cpp': [1], 'shapes.h': [1] }),
            marked({ 'main.cpp': 'a\nb\nc' }, { 'main.cpp': [1] }), { 'main.cpp': [1] }],
    ];
    for (const [what, earlier, later, breakpoints] of cases) {
        assert.deepEqual(mergeProjects(base, earlier, later).project.breakpoints, breakpoints, what);
    }
});
