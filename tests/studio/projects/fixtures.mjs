// Projects made from the repository's own programs, for the project tests.

import { readFileSync, readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

export const repoRoot = fileURLToPath(new URL('../../../', import.meta.url));

// fflate as the studio's modules get it (tests/ has no node_modules of its own).
export const fflatePath = path.join(repoRoot, 'studio/node_modules/fflate/esm/index.mjs');

// A click, a character, ticks and q: what the install test plays too.
export const SHORT_SCRIPT = 'DOVRA_MOUSE(10, 20);\nDOVRA_KBD(99);\nDOVRA_PERIODIC(5);\nDOVRA_KBD(113);\n';

// The cone builder (app/*.cpp, app/*.h) as a studio project. A project has
// no folders, so its includes of "app/x.h" become "x.h".
export function coneBuilderProject(script = '') {
    const folder = path.join(repoRoot, 'app');
    const files = {};
    for (const name of readdirSync(folder).sort()) {
        if (!/\.(cpp|h)$/.test(name)) continue;
        files[name] = readFileSync(path.join(folder, name), 'utf8').replace(/#include "app\//g, '#include "');
    }
    return { name: 'Cone builder', files, script };
}

export function clickShapesProject(script = '') {
    const text = readFileSync(path.join(repoRoot, 'examples/click_shapes/click_shapes.cpp'), 'utf8');
    return { name: 'click shapes', files: { 'click_shapes.cpp': text }, script };
}
