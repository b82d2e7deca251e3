// build-page.mjs as a command: run through a checkout reached by a
// symbolic link it still builds (or says why not), never exits quietly
// having done nothing.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import {ROOT} from './support.mjs';

test('build-page runs when named through a symbolic link', () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'build-page-link-'));
    try {
        const link = path.join(folder, 'checkout');
        fs.symlinkSync(ROOT, link);
        for (const script of [path.join(ROOT, 'studio/tools/build-page.mjs'), path.join(link, 'studio/tools/build-page.mjs')]) {
            const run = spawnSync(process.execPath, [script], {encoding: 'utf8'});
            assert.equal(run.status, 1, script);
            assert.match(run.stderr, /^build-page: usage: build-page\.mjs SITE OUT-DIR SOURCE/, script);
        }
    } finally {
        fs.rmSync(folder, {recursive: true, force: true});
    }
});
