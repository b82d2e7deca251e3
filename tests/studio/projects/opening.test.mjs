// What the page opens when its address carries a project: never the
// address silently over newer kept work, nor kept work silently over a
// link; a tab's own address after a save that did not finish is its work.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chooseOpening } from '../../../studio/src/projects/opening.js';

const OLD = { name: 'Hello', files: { 'hello.cpp': 'old' }, script: '' };
const NEW = { name: 'Hello', files: { 'hello.cpp': 'new' }, script: '' };
const kept = (project, modified) => ({ ...project, modified });
const tab = (address, at, shared = false) => ({ address, at, shared });

test('the address against the kept copy', () => {
    // [what it shows, address, kept, tab record, opens, shared, note, the other version offered]
    const cases = [
        ['a link, nothing kept', OLD, null, null, 'old', true, null, null],
        ['a link equal to the kept copy', OLD, kept(OLD, 10), null, 'old', false, null, null],
        ['a link to another version', OLD, kept(NEW, 10), null, 'old', true, /different project named "Hello"/, 'new'],
        ['a reload after a save', NEW, kept(NEW, 10), tab('#a', 9), 'new', false, null, null],
        ['a reload before the save finished', NEW, kept(OLD, 10), tab('#a', 11), 'new', false, null, null],
        ['a reload before the first save', NEW, null, tab('#a', 11), 'new', false, null, null],
        ['a reload after another tab saved', OLD, kept(NEW, 12), tab('#a', 11), 'new', false, /changed in another tab/, 'old'],
        ['a reload of a shared project', OLD, kept(NEW, 12), tab('#a', 11, true), 'old', true, /different project/, 'new'],
        ['another address in this tab', OLD, kept(NEW, 12), tab('#b', 11), 'old', true, /different project/, 'new'],
    ];
    for (const [what, fromAddress, keptCopy, record, opens, shared, note, other] of cases) {
        const choice = chooseOpening({ address: '#a', fromAddress, kept: keptCopy, tab: record });
        assert.equal(choice.project.files['hello.cpp'], opens, what);
        assert.equal(choice.shared, shared, what);
        if (note) assert.match(choice.note, note, what);
        else assert.equal(choice.note, null, what);
        assert.equal(choice.other?.project.files['hello.cpp'] ?? null, other, what);
    }
    assert.equal(chooseOpening({ address: '#x', fromAddress: null, kept: null, tab: null }), null);
});
