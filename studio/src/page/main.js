// The studio's page: the project (kept in the browser, and always in the
// page's address, so copying the address shares it), the editor, the
// compiler's messages, the running program's windows, and an assignment
// with its Check when the project is one.
import {assignmentFromAddress, isAssignmentAddress} from '../check/assignment_address.js';
import {readAssignment} from '../check/assignment_file.js';
import {mergeProjects} from '../projects/merge.js';
import {where} from '../runtime/fault_report.js';
import {chooseOpening} from '../projects/opening.js';
import {fileNameProblem, projectNameProblem, sameContents} from '../projects/project.js';
import {decodeProject, encodeProject} from '../projects/share.js';
import {openStore} from '../projects/store.js';
import {addFiles, projectZip, submissionZip} from '../projects/zip.js';
import {loadApiHelp} from '../help/api_help.js';
import {LiveCheck} from '../help/live_check.js';
import {AssignmentView} from './assignment_view.js';
import {missingCapability} from './capabilities.js';
import {checkProject} from './check_project.js';
import {DebuggerLink} from './debugger_link.js';
import {Editor} from './editor.js';
import {formatInFront} from './format_action.js';
import {showMessages as showCompilerMessages} from './messages_view.js';
import {wireFileButtons} from './file_buttons.js';
import {ensureIsolation} from './isolation.js';
import {ProgramView} from './program_view.js';
import {CLOSE_GRACE_MS} from './program_runner.js';
import {Runner} from './runner.js';
import {RunHintsView} from './run_hints_view.js';
import './studio.css';
import './program_view.css';

const $ = (id) => document.getElementById(id);
const LAST_PROJECT = 'last project';
// The setting that keeps a project's assignment file: this prefix and the
// project's name.
const ASSIGNMENT_OF = 'assignment of ';
// What this tab last wrote into its address ({address, shared, at}), for
// the tab's life: a reload tells its own address from a link by it.
const TAB = 'dovra-tab ' + location.pathname;

const state = {
    store: null,
    project: null, // {name, files, script}
    shared: false, // opened from an address: not kept until saved
    sharedAsOpened: null, // a shared project as it was opened, to tell whether it was edited
    assignment: null, // the project's assignment (readAssignment), or null
    assignmentFile: null, // its file's bytes
    checking: false,
    cannotRun: null, // why programs cannot run in this browser, if they cannot
    words: '', // the picture's list of drawings, as last heard
    wordsSaid: null,
    wordsTimer: null,
    base: null, // the kept version this tab's project was read as, or last saved as
    saving: Promise.resolve(), // the saves, one after the other
    channel: null, // tells the other tabs of this studio what was saved
    examples: [],
    fonts: null,
    fontsReady: null, // the fonts' loading
    runner: null,
    view: null,
    compiling: false, // a Run's compile under way
    runStarted: 0,
    firstFrameMs: null,
    frames: [], // the first pictures of a run
    graphicsId: null, // the running program's graphics window
    stopping: false,
    stopTimer: null,
};
// What the browser tests read.
window.studio = state;

function status(text, kind = '') {
    $('status').textContent = text;
    $('status').className = kind;
}

// A line above the editor about what was opened, kept until the next
// project opens (the status line changes as the compiler loads).
function notice(text, kind = '') {
    $('notice').hidden = !text;
    $('notice').textContent = text;
    $('notice').className = 'note ' + kind;
}

function download(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], {type}));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    a.click();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
}

// --- The project: kept after each change, and written into the address.

let keepTimer = null;
// The project's files in the editor, `active` in front, with its breakpoints.
function openEditor(active) {
    const breakpoints = state.project.breakpoints || {};
    state.editor.open(state.project.files, active);
    state.editor.setBreakpoints(breakpoints);
}

function projectChanged() {
    clearTimeout(keepTimer);
    keepTimer = setTimeout(keep, 300);
}

function tabRecord() {
    try {
        return JSON.parse(sessionStorage.getItem(TAB));
    } catch {
        return null;
    }
}

// Writes the project into the address, and notes it as this tab's own.
function writeAddress() {
    try {
        const address = '#' + encodeProject(state.project);
        sessionStorage.setItem(TAB, JSON.stringify({address, shared: state.shared, at: Date.now()}));
        history.replaceState(null, '', address);
    } catch (e) {
        status('This project is too large to share by its address: ' + e.message, 'error');
    }
}

// Writes the project into the address and keeps it in the browser. The
// saves run one after the other, each from the version the last one kept.
function keep() {
    clearTimeout(keepTimer);
    keepTimer = null;
    writeAddress();
    if (state.shared || !state.store || (state.base && sameContents(state.project, state.base) &&
                                         sameBreakpoints(state.project, state.base))) {
        return state.saving;
    }
    const project = copyOf(state.project);
    state.saving = state.saving.then(() => save(project)).catch((e) => {
        status('The project could not be kept: ' + e.message, 'error');
    });
    return state.saving;
}

const copyOf = (project) => ({name: project.name, files: {...project.files}, script: project.script,
                               breakpoints: project.breakpoints || {}});
const sameBreakpoints = (a, b) => JSON.stringify(a.breakpoints || {}) === JSON.stringify(b.breakpoints || {});

// Saves what the page held when keep() was called. Another tab's changes
// saved meanwhile are joined in (a file both changed keeps this tab's text,
// the later edit, and the other tab's version is kept as a project of its
// own), and the editor takes them.
async function save(project) {
    const result = await state.store.saveChanges(project, state.base);
    let copy = null;
    if (result.replaced) {
        copy = {...result.replaced, name: await uniqueName(`${project.name} (other tab)`)};
        await state.store.save(copy);
        status(`"${project.name}" was changed in another tab too: ${result.conflicts.join(', ')} kept as in this tab; ` +
               `the other tab's version is kept as "${copy.name}".`, 'error');
        renderProjects();
    }
    state.channel?.postMessage({name: project.name, modified: result.modified, copy: copy && copy.name});
    // The page may have opened another project meanwhile.
    if (state.project.name !== project.name || state.shared) return;
    state.base = {...result.project, modified: result.modified};
    if (sameContents(result.project, project)) return;
    // Another tab's changes were joined in: the page takes them, with any
    // edit made here since this save began.
    const edited = !sameContents(state.project, project);
    show(edited ? mergeProjects(project, result.project, state.project).project : result.project);
    if (edited) projectChanged();
    else writeAddress();
}

// Shows another version of the project open (its files and script).
function show(version) {
    state.project.files = {...version.files};
    state.project.script = version.script;
    state.editor.update(state.project.files);
}

// Another tab saved a project: when it is this one, this tab takes the
// change (its own edits not yet kept are saved first, joined with it).
async function otherTabSaved({name, modified, copy}) {
    if (state.shared || !state.project || state.project.name !== name) {
        renderProjects();
        return;
    }
    if (state.base && state.base.modified >= modified) return;
    if (keepTimer !== null) {
        keep();
        return;
    }
    await state.saving;
    const kept = await state.store.load(name);
    if (!kept || (state.base && kept.modified <= state.base.modified)) return;
    if (keepTimer !== null) {
        keep(); // edited meanwhile: the save joins the change in
        return;
    }
    if (state.project.name !== name || state.shared) return; // left meanwhile
    state.base = kept;
    if (sameContents(kept, state.project)) return;
    show(kept);
    writeAddress();
    status(`"${name}" was changed in another tab: this tab shows that version now` +
           (copy ? `; the version replaced is kept as "${copy}".` : '.'));
    if (copy) renderProjects();
}

async function uniqueName(base) {
    const taken = new Set((await state.store.list()).map((p) => p.name));
    let name = base;
    for (let n = 2; taken.has(name); n++) name = `${base} (${n})`;
    return name;
}

function openProject(project, {shared = false, note = null, assignment = null} = {}) {
    state.project = {name: project.name, files: {...project.files}, script: project.script || '',
                     breakpoints: project.breakpoints || {}};
    state.shared = shared;
    state.sharedAsOpened = shared ? copyOf(state.project) : null;
    state.liveCheck?.cancel();
    notice('');
    showAssignment(assignment);
    if (!assignment && !shared) findAssignment(project.name);
    // A kept project is read as its kept version; one opened from an
    // address is saved as it stands.
    state.base = !shared && project.modified !== undefined ? {...copyOf(project), modified: project.modified} : null;
    showNote(note);
    openEditor();
    state.editor.mark([]);
    $('messages').textContent = '';
    $('shared-note').hidden = !shared;
    $('project-name').textContent = project.name;
    document.title = project.name + ' - DOVRA Studio';
    if (!shared && state.store) state.store.setSetting(LAST_PROJECT, project.name);
    renderProjects();
    keep();
}

// A one-line note about the project opened, with a button that opens the
// other version it names; none when note is null.
function showNote(note) {
    $('address-note').hidden = !note;
    if (!note) return;
    $('address-note-text').textContent = note.text;
    $('address-note-open').textContent = note.other.label;
    $('address-note-open').onclick = () => openProject(note.other.project, {shared: note.other.shared});
}

async function renderProjects() {
    // The list first, then the menu in one go: menus made side by side
    // never mix their entries.
    const kept = state.store ? await state.store.list() : [];
    const select = $('projects');
    select.textContent = '';
    const add = (value, text) => {
        const option = document.createElement('option');
        option.value = value;
        option.textContent = text;
        select.appendChild(option);
        return option;
    };
    if (state.shared) add('', state.project.name + ' (shared, not saved)').selected = true;
    for (const {name} of kept) {
        const option = add('project:' + name, name);
        if (!state.shared && state.project && name === state.project.name) option.selected = true;
    }
    const group = document.createElement('optgroup');
    group.label = 'Examples';
    state.examples.forEach((example, i) => {
        const option = document.createElement('option');
        option.value = 'example:' + i;
        option.textContent = example.name;
        group.appendChild(option);
    });
    select.appendChild(group);
    add('new', 'New project…');
}

async function chooseProject(value) {
    if (value.startsWith('project:')) {
        const project = await state.store.load(value.slice(8));
        if (project) openProject(project);
    } else if (value.startsWith('example:')) {
        const example = state.examples[+value.slice(8)];
        const project = {...example, name: await uniqueName(example.name)};
        await state.store.save(project);
        openProject(project);
    } else if (value === 'new') {
        const name = prompt('The new project\'s name:', await uniqueName('My program'));
        const problem = name === null ? '' : projectNameProblem(name);
        if (name !== null && !problem) {
            const hello = state.examples[0];
            const project = {name: await uniqueName(name), files: {...hello.files}, script: ''};
            await state.store.save(project);
            openProject(project);
        } else if (problem) {
            status(problem, 'error');
        }
    }
    renderProjects();
}

async function saveSharedCopy() {
    const project = {...state.project, name: await uniqueName(state.project.name)};
    await state.store.save(project);
    openProject(project);
    status('Saved as "' + project.name + '" in this browser.');
}

async function renameProject() {
    const name = prompt('Rename the project to:', state.project.name);
    if (name === null || name === state.project.name) return;
    try {
        if (!state.shared) {
            await state.store.rename(state.project.name, name);
            if (state.assignmentFile) {
                await state.store.setSetting(ASSIGNMENT_OF + name, state.assignmentFile);
                await state.store.setSetting(ASSIGNMENT_OF + state.project.name, undefined);
            }
        }
        const assignment = state.assignment && {parsed: state.assignment, bytes: state.assignmentFile};
        state.project.name = name;
        openProject(state.project, {shared: state.shared, assignment});
    } catch (e) {
        status(e.message, 'error');
    }
}

async function deleteProject() {
    if (state.shared || !confirm(`Delete the project "${state.project.name}" from this browser?`)) return;
    await state.store.remove(state.project.name);
    await state.store.setSetting(ASSIGNMENT_OF + state.project.name, undefined);
    const rest = await state.store.list();
    if (rest.length) openProject(await state.store.load(rest[0].name));
    else chooseProject('example:0');
}

function newFile() {
    const name = prompt('The new file\'s name (such as shapes.cpp or shapes.h):', '');
    if (name === null) return;
    const problem = fileNameProblem(name) || (state.project.files[name] !== undefined ? `${name} is already there` : null);
    if (problem) {
        status(problem, 'error');
        return;
    }
    state.project.files[name] = '';
    state.editor.addFile(name, '');
    projectChanged();
}

function removeFile(name) {
    if (Object.keys(state.project.files).length <= 1) {
        status('A project keeps at least one file.', 'error');
        return;
    }
    if (!confirm(`Remove ${name} from the project?`)) return;
    delete state.project.files[name];
    state.editor.removeFile(name);
    projectChanged();
}

async function upload(fileList) {
    const texts = await Promise.all([...fileList].map(async (f) => ({name: f.name, text: await f.text()})));
    const {project, refused} = addFiles(state.project, texts, {replace: true});
    state.project.files = project.files;
    openEditor(texts.find((t) => project.files[t.name] !== undefined)?.name);
    status(refused.length ? 'Not added: ' + refused.map((r) => `${r.name} (${r.reason})`).join('; ')
                          : `Added ${texts.length} file${texts.length === 1 ? '' : 's'}.`, refused.length ? 'error' : '');
    projectChanged();
}

// --- Assignments: opened from a file or an address, kept with the
// project made from their starter files, checked as the grader checks.

function showAssignment(assignment) {
    state.assignment = assignment ? assignment.parsed : null;
    state.assignmentFile = assignment ? assignment.bytes : null;
    state.assignmentView.show(state.assignment);
    $('show-assignment').hidden = true;
}

// Shows the assignment kept with the project `name`, if any.
async function findAssignment(name) {
    if (!state.store) return;
    const bytes = await state.store.getSetting(ASSIGNMENT_OF + name).catch(() => undefined);
    if (!bytes || state.shared || state.project.name !== name || state.assignment) return;
    try {
        showAssignment({parsed: readAssignment(bytes), bytes});
    } catch (e) {
        status(`The assignment kept with "${name}" cannot be read: ${e.message}.`, 'error');
    }
}

// The kept project made from an assignment of this title, or null.
async function projectOfAssignment(title) {
    for (const {name} of await state.store.list()) {
        const bytes = await state.store.getSetting(ASSIGNMENT_OF + name);
        if (!bytes) continue;
        try {
            if (readAssignment(bytes).title === title) return name;
        } catch {
            // a damaged file kept earlier belongs to no assignment
        }
    }
    return null;
}

// Opens an assignment file (its bytes). What is wrong with the file is
// thrown, in one line.
// A student's work on it, kept in this browser, opens again with the file
// as given now (a teacher may have mended a check); else its starter
// files become a new project. The work open before is kept first: a
// project opened from a link and changed here is saved under its own name.
async function openAssignment(bytes) {
    const assignment = readAssignment(bytes);
    const notes = [];
    if (state.project) {
        if (keepTimer !== null) keep();
        await state.saving;
        if (state.shared && state.store && !sameContents(state.project, state.sharedAsOpened)) {
            const copy = {...copyOf(state.project), name: await uniqueName(state.project.name)};
            await state.store.save(copy);
            notes.push(`your changes to "${state.sharedAsOpened.name}" are kept as "${copy.name}"`);
        }
    }
    const parsed = {parsed: assignment, bytes};
    if (!state.store) {
        openProject({name: assignment.title, files: assignment.starter, script: ''}, {shared: true, assignment: parsed});
        notice(`"${assignment.title}" is open, but this browser keeps no projects: download your work before you leave.`,
               'error');
        return;
    }
    let name = await projectOfAssignment(assignment.title);
    let project = name && await state.store.load(name);
    if (project) {
        notes.unshift(`your work on "${assignment.title}" is open again`);
    } else {
        name = await uniqueName(assignment.title);
        project = {name, files: {...assignment.starter}, script: ''};
        await state.store.save(project);
        project = await state.store.load(name);
        notes.unshift(`its starter files are your project "${name}", kept in this browser`);
    }
    await state.store.setSetting(ASSIGNMENT_OF + name, bytes);
    openProject(project, {assignment: parsed});
    notice(`Opened the assignment "${assignment.title}": ${notes.join('; ')}.`);
}

async function openAssignmentFile(file) {
    if (file.size > 16 * 1024 * 1024) {
        notice(`${file.name} cannot be opened: the assignment file is larger than 16 MB.`, 'error');
        return;
    }
    try {
        await openAssignment(new Uint8Array(await file.arrayBuffer()));
    } catch (e) {
        notice(`${file.name} cannot be opened: ${e.message}.`, 'error');
    }
}

// Compiles the project as the grader builds it and runs every visible
// check of its assignment (check_project.js).
async function check() {
    const assignment = state.assignment;
    if (!assignment || state.checking) return;
    if (state.cannotRun) {
        state.assignmentView.busy('Checks cannot run here: ' + state.cannotRun);
        state.assignmentView.idle();
        return;
    }
    if (!state.runner || !state.fonts) {
        status('The compiler is not ready yet: press Check again when it says Ready.', 'error');
        return;
    }
    state.checking = true;
    const view = state.assignmentView;
    try {
        const {compiled, results, ms} = await checkProject({
            runner: state.runner, files: {...state.project.files}, assignment, fonts: state.fonts,
            say: (text) => view.busy(text),
        });
        if (compiled.type === 'failed') {
            view.idle();
            view.busy('The compiler failed: ' + compiled.message);
            return;
        }
        showMessages(compiled.output, compiled.diagnostics);
        if (compiled.ok) state.checkMs = ms;
        if (state.assignment !== assignment) return; // another project was opened meanwhile
        state.checkResults = results;
        view.showResults(results);
        if (!compiled.ok) status('It does not compile: the checks cannot run (click an error to go to its line).', 'error');
    } catch (e) {
        view.busy('The Check could not run: ' + e.message);
    } finally {
        state.checking = false;
        view.idle();
    }
}

function downloadSubmission() {
    try {
        download(state.project.name.replace(/[^\w.-]+/g, '_') + '-submission.zip', submissionZip(state.project),
                 'application/zip');
        status('The submission holds your files, at the top of the zip: hand it in as it is.');
    } catch (e) {
        status(e.message, 'error');
    }
}

function format() {
    if (!state.project) return;
    formatInFront({project: state.project, editor: state.editor, say: status, kept: (files) => {
        state.project.files = files;
        projectChanged();
    }});
}

// --- Compiling and running.

function showMessages(output, diagnostics) {
    showCompilerMessages($('messages'), output, diagnostics, (file, line, column) => state.editor.goTo(file, line, column));
    state.editor.mark(diagnostics);
}

async function run() {
    if (!state.runner || state.compiling) return;
    stop(false);
    state.hints?.clear();
    state.liveCheck?.cancel();
    state.runStarted = performance.now();
    state.firstFrameMs = null;
    state.graphicsId = null;
    state.graphicsInView = false;
    state.frames = [];
    // Run waits while compiling, keeping the keyboard (a disabled button
    // would drop it to the page's start).
    state.compiling = true;
    $('run').setAttribute('aria-disabled', 'true');
    status('Compiling…');
    let compiled;
    let debug = false;
    try {
        // Built for the debugger: with a breakpoint, or asked after a fault.
        debug = state.debugger.wanted() || state.debugNext;
        state.debugNext = false;
        compiled = await state.runner.compile({...state.project.files}, {debug});
        // (a program kept from an earlier Run may come before the fonts)
        state.fonts ??= Object.fromEntries(await state.fontsReady);
    } finally {
        state.compiling = false;
        $('run').removeAttribute('aria-disabled');
    }
    if (compiled.type === 'failed' || !compiled.ok) state.view.outdated();
    if (compiled.type === 'failed') {
        status('The compiler failed: ' + compiled.message, 'error');
        return;
    }
    showMessages(compiled.output, compiled.diagnostics);
    if (!compiled.ok) {
        const errors = compiled.diagnostics.filter((d) => d.severity === 'error').length;
        status(errors ? `It does not compile: ${errors} error${errors === 1 ? '' : 's'} (click one to go to its line).`
                      : 'It does not compile.', 'error');
        return;
    }
    state.lastCompile = {ms: compiled.ms, unwindMs: compiled.unwindMs ?? 0}; // for the figures
    // The last run's windows go; their room is kept until the new run's
    // first picture, so that the editor beside them does not jump.
    $('program').style.minWidth = $('program').offsetWidth + 'px';
    state.view.clear();
    const describe = $('describe').checked;
    $('picture-words').hidden = !describe;
    $('picture-words').textContent = '';
    state.runner.run(compiled.wasm, {fonts: state.fonts, script: new TextEncoder().encode(state.project.script), describe,
                                     debug: debug ? state.debugger.runOptions(compiled, state.project.files) : null});
    state.debugger.started(debug);
    state.debugged = debug;
    $('stop').disabled = false;
    status(compiled.kept ? 'Running (unchanged since it was last built).'
                         : `Running (compiled in ${(compiled.ms / 1000).toFixed(1)} s).`);
    state.view.focus();
}

function stop(byUser = true) {
    $('stop').disabled = true;
    if (!byUser) {
        // A new run: whatever runs, or is closing, ends now.
        clearTimeout(state.stopTimer);
        state.stopping = false;
        state.runner?.stop();
        return;
    }
    if (!state.runner || state.stopping) return;
    if (!state.runner.running) {
        // A program that stopped at a fault, kept for its debugger: put away.
        if (state.runner.debugged) {
            state.runner.stop();
            state.debugger.closed();
        }
        return;
    }
    state.view.ended('Stopped.');
    status('Stopped.');
    if (state.debugger.stopped) {
        // Stopped in the debugger, it would not hear its close box.
        state.runner.stop();
        state.debugger.closed();
        return;
    }
    state.stopping = true;
    if (state.graphicsId !== null) state.runner.send([4, state.graphicsId]); // the close box
    clearTimeout(state.stopTimer);
    // A program that did not end at its close box is busy: it is asked to
    // stop where it is, which says where, and ended after a second grace.
    const end = () => {
        state.stopping = false;
        state.runner.stop();
    };
    state.stopTimer = setTimeout(() => {
        state.stopTimer = state.runner.interrupt() ? setTimeout(end, CLOSE_GRACE_MS) : end();
    }, CLOSE_GRACE_MS);
}

function ended(result) {
    $('program').style.minWidth = '';
    state.debugger.ended();
    if (state.stopping) {
        // Stopped by the user, and it ended within its grace: it was stopped,
        // where it was busy if it was.
        clearTimeout(state.stopTimer);
        state.stopping = false;
        if (result.busy) showPlaces('Stopped: still running', result.busy.places, {separator: ' '});
        return;
    }
    $('stop').disabled = true;
    const text = result.trap ? result.trap.replace(/^t/, 'T') + '.'
        : result.exitCode === 0 ? 'The program ended.' : `The program ended with exit code ${result.exitCode}.`;
    state.view.ended(text);
    status(text, result.trap || result.exitCode ? 'error' : '');
    if (result.fault) showFault(result.fault);
}

// A fault under what the program printed: each place a link to its line,
// the first one marked in the editor.
// A run not built for the debugger offers to run again with it, which
// stops at the fault with the variables there.
function showFault({kind, places}) {
    const row = showPlaces('The program stopped: ' + kind, places);
    if (state.debugged) return;
    const again = document.createElement('button');
    again.type = 'button';
    again.className = 'again';
    again.textContent = 'Run again in the debugger';
    again.onclick = () => {
        state.debugNext = true;
        run();
    };
    row.append(' ', again);
}

// `lead`, then the places (the first after `separator`) as links to their lines.
function showPlaces(lead, places, {separator = ', '} = {}) {
    const row = document.createElement('div');
    row.className = 'message error fault';
    row.append(lead);
    places.forEach((place, i) => {
        row.append((i === 0 ? separator : ', called from ') + (place.function ? `${i === 0 ? 'in ' : ''}${place.function} ` : '') + 'at ');
        const link = document.createElement('button');
        link.className = 'place';
        link.textContent = where(place);
        link.onclick = () => state.editor.goTo(place.file, place.line, place.column);
        row.append(link);
    });
    row.append('.');
    $('messages').appendChild(row);
    const first = places[0];
    if (first) state.editor.mark([{file: first.file, line: first.line, column: first.column, severity: 'error', message: lead}]);
    return row;
}

function programCall(name, args) {
    if (name === 'createWindow' && args[1] === 'DOVRA Graphics') state.graphicsId = args[0];
    if (name === 'present' && state.firstFrameMs === null) {
        // The first picture of a run (for the tests and the figures).
        state.firstFrameMs = performance.now() - state.runStarted;
    }
    if (name !== 'finished') state.view[name](...args);
    if (name === 'present' && state.frames.length < 8) state.frames.push(state.view.picture(args[0]));
    if (name === 'present' && args[0] === state.graphicsId && !state.graphicsInView) {
        // The run's first picture: its window is brought into view, however the page is laid out.
        state.graphicsInView = true;
        $('program').style.minWidth = '';
        $('program').querySelector('canvas[aria-label="DOVRA Graphics"]')?.closest('.dovra-window')
            ?.scrollIntoView({block: 'nearest', inline: 'nearest'});
    }
}

// The picture in words: the package's list of what is drawn, shown (and
// read out by a screen reader, politely) at most once a second.
const MOST_DRAWINGS_SAID = 50;
function pictureWords(text) {
    state.words = text;
    if (state.wordsTimer) return; // said again when the second is over
    const say = () => {
        const lines = state.words.split('\n').filter((line) => line.trim());
        const more = lines.length - MOST_DRAWINGS_SAID;
        $('picture-words').textContent = !lines.length ? 'The picture is empty.'
            : `The picture: ${lines.slice(0, MOST_DRAWINGS_SAID).join('; ')}${more > 0 ? `; and ${more} more` : ''}.`;
        state.wordsSaid = state.words;
        state.wordsTimer = setTimeout(() => {
            state.wordsTimer = null;
            if (state.words !== state.wordsSaid) say();
        }, 1000);
    };
    say();
}

function programOutput(stream, line) {
    const row = document.createElement('div');
    row.className = 'message output ' + stream;
    row.textContent = line;
    $('messages').appendChild(row);
}

// --- Start.

async function start() {
    // Isolation before anything is opened: a first visit reloads here, and
    // the page it leaves has written nothing (see isolation.js).
    // Not isolated, programs wait another way (capabilities.js).
    await ensureIsolation({latestAddress: () => tabRecord()?.address});
    const problem = missingCapability();
    loadApiHelp().then((help) => {
        state.apiHelp = help;
    });
    state.editor = new Editor({
        tabs: $('tabs'), host: $('editor'), help: 'keys-help', onRun: run, onNewFile: newFile, onRemoveFile: removeFile,
        apiHelp: () => state.apiHelp, onFormat: format,
        onChange: (name, text) => {
            state.project.files[name] = text;
            projectChanged();
            state.liveCheck?.changed({...state.project.files});
        },
        onBreakpoints: (all) => {
            if (!state.project) return;
            state.project.breakpoints = all;
            projectChanged();
            state.debugger?.breakpointsChanged(all);
        },
    });
    state.assignmentView = new AssignmentView($('assignment'), {
        onCheck: check,
        onDownload: downloadSubmission,
        onClose: () => {
            $('assignment').hidden = true;
            $('show-assignment').hidden = false;
        },
    });
    $('show-assignment').onclick = () => {
        $('assignment').hidden = false;
        $('show-assignment').hidden = true;
    };
    $('open-assignment').onchange = (e) => {
        const file = e.target.files[0];
        e.target.value = '';
        if (file) openAssignmentFile(file);
    };
    // A file dropped on the page: an assignment opens, source files join the project.
    document.addEventListener('dragover', (e) => {
        if (e.dataTransfer?.types.includes('Files')) e.preventDefault();
    });
    document.addEventListener('drop', (e) => {
        const files = [...(e.dataTransfer?.files ?? [])];
        if (!files.length) return;
        e.preventDefault();
        const assignment = files.find((f) => f.name.endsWith('.dovra-assignment'));
        if (assignment) openAssignmentFile(assignment);
        else upload(files);
    });
    state.view = new ProgramView($('program'), (record) => state.runner && state.runner.send(record),
                                 {others: $('program-others')});
    state.hints = new RunHintsView($('program'), {onPlace: ({file, line}) => state.editor.goTo(file, line, 1)});
    $('run').onclick = run;
    // Whether the picture is described is the student's choice, kept in this browser.
    $('describe').checked = localStorage.getItem('dovra-describe') === 'on';
    $('describe').onchange = () => localStorage.setItem('dovra-describe', $('describe').checked ? 'on' : 'off');
    $('stop').onclick = () => stop(true);
    $('format').onclick = format;
    $('projects').onchange = (e) => chooseProject(e.target.value);
    $('rename').onclick = renameProject;
    $('delete').onclick = deleteProject;
    $('save-shared').onclick = saveSharedCopy;
    $('upload').onchange = (e) => upload(e.target.files).finally(() => (e.target.value = ''));
    $('download').onclick = () => {
        try {
            download(state.project.name.replace(/[^\w.-]+/g, '_') + '.zip', projectZip(state.project), 'application/zip');
        } catch (e) {
            status(e.message, 'error');
        }
    };
    $('script-download').onclick = () => download('DOVRA.SCR', state.project.script, 'text/plain');
    wireFileButtons();
    $('script-load').onchange = async (e) => {
        const file = e.target.files[0];
        e.target.value = '';
        if (!file) return;
        if (file.size > 16 * 1024 * 1024) return status('A script of more than 16 MB is not loaded.', 'error');
        state.project.script = await file.text();
        projectChanged();
        status(`DOVRA.SCR loaded (${file.size} bytes): Ctrl+P in the program plays it.`);
    };
    document.addEventListener('keydown', (e) => {
        if ((e.ctrlKey || e.metaKey) && e.key === 'Enter') {
            e.preventDefault();
            run();
        }
    });

    state.examples = await (await fetch('examples.json')).json();
    const fromAddress = location.hash.length > 1 ? decodeProject(location.hash) : null;
    try {
        state.store = await openStore();
    } catch (e) {
        status('Projects cannot be kept in this browser: ' + e.message, 'error');
    }
    if ('BroadcastChannel' in self) {
        state.channel = new BroadcastChannel('dovra-studio ' + location.pathname);
        state.channel.onmessage = ({data}) => otherTabSaved(data).catch((e) => status(e.message, 'error'));
    }
    let opened = false;
    let failed = null;
    if (isAssignmentAddress(location.hash)) {
        try {
            const bytes = await assignmentFromAddress(location.hash, document.baseURI);
            await openAssignment(bytes);
            opened = true;
        } catch (e) {
            failed = 'The assignment in this address cannot be opened: ' + e.message + '.';
        }
        if (!opened) history.replaceState(null, '', location.pathname + location.search);
    }
    if (opened) {
        // the assignment's project is open
    } else if (fromAddress) {
        const kept = state.store && await state.store.load(fromAddress.name);
        const choice = chooseOpening({address: location.hash, fromAddress, kept, tab: tabRecord()});
        openProject(choice.project, {shared: choice.shared, note: choice.note && {text: choice.note, other: choice.other}});
        opened = true;
    } else if (state.store) {
        // The project last opened, else the one last changed, else (a
        // first visit) the first example, kept under its own name. A
        // start-up cut short by a reload may have kept it already: it is
        // opened then, never copied again.
        const last = await state.store.getSetting(LAST_PROJECT);
        const newest = (await state.store.list())[0];
        const hello = state.examples[0];
        let project = (last && await state.store.load(last)) || (newest && await state.store.load(newest.name)) ||
                      await state.store.load(hello.name);
        if (!project) {
            await state.store.save(hello);
            project = await state.store.load(hello.name);
        }
        openProject(project);
        opened = true;
    }
    if (!opened) openProject(state.examples[0], {shared: true});
    if (failed) notice(failed, 'error');

    if (problem) {
        state.cannotRun = problem;
        status('Programs cannot run here: ' + problem, 'error');
        $('run').disabled = true;
        return;
    }
    // A compiler kept from an earlier visit loads without a progress bar.
    const kept = 'caches' in self && await caches.match('toolchain/llvm.core.wasm').catch(() => null);
    status('Loading the compiler…');
    $('progress').hidden = !!kept;
    const fontNames = ['LiberationSans-Regular.ttf', 'LiberationMono-Regular.ttf'];
    const fonts = Promise.all(fontNames.map(async (name) =>
        [name, new Uint8Array(await (await fetch('fonts/' + name)).arrayBuffer())]));
    state.runner = new Runner({
        progress: (done, total) => {
            $('progress').max = total;
            $('progress').value = done;
        },
        loaded: (ms, failure) => {
            $('progress').hidden = true;
            state.compilerLoadMs = ms;
            if (failure) status('The compiler could not be loaded: ' + failure, 'error');
            else fonts.then(() => status('Ready: press Run (Ctrl+Enter).'));
        },
        call: programCall,
        output: programOutput,
        drawings: pictureWords,
        hint: (hint) => state.hints.add(hint),
        script: (bytes) => {
            state.project.script = new TextDecoder('windows-1252').decode(bytes);
            projectChanged();
        },
        ended,
        debug: (data) => state.debugger.message(data),
    });
    state.debugger = new DebuggerLink({host: $('debugger'), editor: state.editor, runner: state.runner,
                                       onStop: () => stop(true)});
    state.liveCheck = new LiveCheck({check: (files) => state.runner.check(files), mark: (found) => state.editor.mark(found),
                                     onChecked: (answer) => {
                                         state.lastCheckMs = answer.ms;
                                         state.lastCheckAt = Date.now();
                                     }});
    state.fontsReady = fonts;
    state.fonts = Object.fromEntries(await fonts);
    // Leaving the page keeps the project as it stands (a recording's lines too).
    addEventListener('pagehide', () => {
        if (keepTimer !== null) keep();
    });
}

start().catch((e) => status('The studio could not start: ' + e.message, 'error'));
