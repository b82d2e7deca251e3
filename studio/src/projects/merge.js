// Two versions of one project, edited apart from a common version (two
// tabs, each changed since both last read it), joined file by file: a file
// changed in one version only takes that change, a file changed in both
// takes the later version's text and is named among the conflicts. The
// script (DOVRA.SCR) is joined as a file is; the breakpoints are taken
// whole from the version that changed them (the later, when both did),
// those of files no longer there left out.

import { keptBreakpoints, projectProblem } from './project.js';

export const SCRIPT = 'DOVRA.SCR';

const textOf = (project, name) => (Object.hasOwn(project.files, name) ? project.files[name] : undefined);

// base, earlier, later: { name, files, script }. Gives { project, conflicts }:
// the joined project (named as `later`) and the names of the files, and
// SCRIPT, that both changed differently. A join that is no valid project
// (two new files whose names differ only in capitals, or one too large)
// gives `later` whole, every file that differs from `earlier` a conflict.
export function mergeProjects(base, earlier, later) {
    const names = new Set([...Object.keys(base.files), ...Object.keys(earlier.files), ...Object.keys(later.files)]);
    const files = {};
    const conflicts = [];
    for (const name of [...names].sort()) {
        const text = pick(textOf(base, name), textOf(earlier, name), textOf(later, name), () => conflicts.push(name));
        if (text !== undefined) files[name] = text;
    }
    const script = pick(base.script, earlier.script, later.script, () => conflicts.push(SCRIPT));
    const project = { name: later.name, files, script };
    const marks = (p) => JSON.stringify(keptBreakpoints(p.breakpoints, p.files));
    const breakpoints = keptBreakpoints(JSON.parse(pick(marks(base), marks(earlier), marks(later), () => {})), files);
    if (Object.keys(breakpoints).length > 0) project.breakpoints = breakpoints;
    if (Object.keys(files).length > 0 && !projectProblem(project)) return { project, conflicts };
    const differing = [...names].filter((name) => textOf(earlier, name) !== textOf(later, name));
    if (earlier.script !== later.script) differing.push(SCRIPT);
    const whole = { name: later.name, files: { ...later.files }, script: later.script };
    if (later.breakpoints) whole.breakpoints = later.breakpoints;
    return { project: whole, conflicts: differing };
}

// One file's text in the join (undefined: the file is not there).
function pick(base, earlier, later, conflict) {
    if (later === base || later === earlier) return earlier;
    if (earlier === base) return later;
    conflict();
    return later;
}
