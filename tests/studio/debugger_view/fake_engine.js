// The debugger's test page script: the studio's Editor and a DebuggerView
// wired to a fake engine that stops where the test says, with values kept
// as trees (each part read only when the view asks, a moment later, as
// from a worker). Every callback is kept for debugger_view.test.mjs, which
// drives the page through `window.fake`.
import {Editor} from '../../../studio/src/page/editor.js';
import {DebuggerView, attachDebuggerKeys} from '../../../studio/src/page/debugger_view.js';

const calls = [];
// Every key that reached the window, and whether something kept it from
// the browser.
const keys = [];
window.addEventListener('keydown', (e) => keys.push({key: e.key, prevented: e.defaultPrevented}));

const editor = new Editor({
    tabs: document.getElementById('tabs'),
    host: document.getElementById('editor'),
    help: 'keys-help',
    onChange: (name) => calls.push(['change', name]),
    onRun: () => calls.push(['run']),
    onNewFile: () => calls.push(['new file']),
    onRemoveFile: (name) => calls.push(['remove file', name]),
    onBreakpoints: (all) => calls.push(['breakpoints', all]),
});

// A value as the engine knows it: {name, value, type, parts?}.
const v = (name, value, type, parts) => ({name, value, type, parts});

// Where the program stops, by name: its frames, and each frame's variables.
const ball = (x, radius) => v('ball', '0x10a0', 'Ball *', [
    v('*ball', `{pos = {x = ${x}, y = 2}, radius = ${radius}}`, 'Ball', [
        v('pos', `{x = ${x}, y = 2}`, 'Point', [v('x', String(x), 'int'), v('y', '2', 'int')]),
        v('radius', String(radius), 'int'),
    ]),
]);
const mainFrame = (radius) => ({locals: [v('b', `{pos = {x = 1, y = 2}, radius = ${radius}}`, 'Ball')], args: [], globals: []});
const STOPS = {
    first: {
        reason: 'breakpoint', file: 'main.cpp', line: 7,
        frames: [{name: 'grow', file: 'main.cpp', line: 7}, {name: 'main', file: 'main.cpp', line: 14}],
        variables: [
            {args: [ball(1, 20), v('by', '5', 'int')], locals: [v('old', '20', 'int')], globals: [v('count', '1', 'int')]},
            mainFrame(20),
        ],
    },
    second: {
        reason: 'step', file: 'main.cpp', line: 8,
        frames: [{name: 'grow', file: 'main.cpp', line: 8}, {name: 'main', file: 'main.cpp', line: 14}],
        variables: [
            {args: [ball(1, 25), v('by', '5', 'int')], locals: [v('old', '25', 'int'), v('fresh', '0', 'int')],
             globals: [v('count', '2', 'int')]},
            mainFrame(25),
        ],
    },
    // grow called from grow: the innermost frame is another call.
    deeper: {
        reason: 'step', file: 'main.cpp', line: 7,
        frames: [{name: 'grow', file: 'main.cpp', line: 7}, {name: 'grow', file: 'main.cpp', line: 9},
                 {name: 'main', file: 'main.cpp', line: 14}],
        variables: [
            {args: [ball(9, 99), v('by', '6', 'int')], locals: [v('old', '99', 'int')], globals: [v('count', '3', 'int')]},
            {args: [ball(1, 25), v('by', '5', 'int')], locals: [v('old', '25', 'int')], globals: [v('count', '3', 'int')]},
            mainFrame(25),
        ],
    },
};

let stop = null; // the current stop's data
let handles = new Map(); // handle -> parts
const expanded = []; // the names of the values whose parts were read

// The rows of a list of values: parts behind an opaque handle.
function nodes(values) {
    return values.map(({name, value, type, parts}) => {
        const handle = parts ? {id: handles.size + 1} : null;
        if (handle) handles.set(handle, {name, parts});
        return {name, value, type, handle};
    });
}

function variablesOf(index) {
    const frame = stop.variables[index] ?? {};
    return {args: nodes(frame.args ?? []), locals: nodes(frame.locals ?? []), globals: nodes(frame.globals ?? [])};
}

// What onExpand answers, settable by a test (undefined: the parts).
let answer;

const view = new DebuggerView(document.getElementById('debugger'), {
    onCommand: (kind) => calls.push(['command', kind]),
    onSelectFrame: (index) => {
        calls.push(['select frame', index]);
        view.showVariables(index, variablesOf(index));
    },
    onShowPlace: (file, line) => calls.push(['show place', file, line]),
    onExpand: async (handle) => {
        await new Promise((resolve) => setTimeout(resolve, 5));
        if (answer !== undefined) return answer(handle);
        const known = handles.get(handle);
        if (!known) throw new Error('a handle of another stop');
        expanded.push(known.name);
        return nodes(known.parts);
    },
});
attachDebuggerKeys(document, view);

window.fake = {
    editor, view, calls, keys, expanded,
    take() {
        const taken = {calls: calls.splice(0), keys: keys.splice(0), expanded: expanded.splice(0)};
        return JSON.stringify(taken);
    },
    stopAt(name, selected = 0, extra = {}) {
        stop = STOPS[name];
        handles = new Map();
        view.stopped({reason: stop.reason, file: stop.file, line: stop.line, message: null, frames: stop.frames,
                      selected, variables: variablesOf(selected), ...extra});
    },
    answerWith(fn) {
        answer = fn;
    },
    // The rows on show: [{path, depth, text, said, expanded, changed}], depth 0
    // for a frame's own variables.
    rows() {
        return JSON.stringify([...document.querySelectorAll('.var-row')].map((row) => ({
            path: JSON.parse(row.dataset.path).slice(1).join('.'),
            depth: ancestors(row, 'var-list') - 1,
            text: `${row.querySelector('.var-name').textContent} = ${row.querySelector('.var-value').textContent}`,
            said: row.textContent,
            expanded: row.getAttribute('aria-expanded'),
            changed: row.parentElement.classList.contains('changed'),
        })));
    },
};

function ancestors(element, className) {
    let count = 0;
    for (let e = element; e; e = e.parentElement) if (e.classList.contains(className)) count++;
    return count;
}
