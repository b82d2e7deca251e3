// Format in the editor: the file in front laid out by clang-format
// (clang_format.js) and put back as one transaction of the smallest
// changes, so that the cursor, the breakpoints and the marks stay with the
// text that did not change, and one undo takes the whole Format back.
import {isolateHistory} from '@codemirror/commands';
import {keymap} from '@codemirror/view';
import {FormatError, formatSource} from './clang_format.js';

// Formats what `view` (a CodeMirror EditorView) shows, the text of the
// file `fileName`, in the style `styleText` (the text of a .clang-format
// file; left out, the package's). Resolves to {changed}: false when the
// file was laid out already (nothing is dispatched then). Rejects with
// clang_format.js's FormatError when the file cannot be formatted, and
// when it changed (an edit, another tab in front) while it was formatted.
export async function formatView(view, fileName, styleText) {
    const doc = view.state.doc;
    const formatted = await formatSource(doc.toString(), fileName, styleText);
    if (!view.state.doc.eq(doc)) {
        throw new FormatError('changed', `${fileName} changed while it was being formatted, so it was left as it is: ` +
                              'format it again.');
    }
    const transaction = formatTransaction(view.state, formatted);
    if (!transaction) return {changed: false};
    view.dispatch(transaction);
    return {changed: true};
}

// The transaction that turns the text of `state` into `formatted`: a user
// event 'format', an undo step of its own (typing just after it does not
// join it). null when the two are the same.
export function formatTransaction(state, formatted) {
    const changes = formatChanges(state.doc.toString(), formatted);
    if (!changes.length) return null;
    return {changes, userEvent: 'format', annotations: isolateHistory.of('full')};
}

// Shift+Alt+F runs `run(view)`, as in other editors. By the key's name or
// its place (KeyF): macOS types a character (Ï) for Option+Shift+F.
export function formatKeymap(run) {
    return keymap.of([{
        any(view, event) {
            if (!event.altKey || !event.shiftKey || event.ctrlKey || event.metaKey) return false;
            if (event.code !== 'KeyF' && event.key?.toLowerCase() !== 'f') return false;
            run(view);
            return true;
        },
    }]);
}

// The tokens a diff compares: a word (letters, digits, _ and any letter
// beyond ASCII) or one other character; what lies between is white space.
const TOKEN = /[\w\u0080-\uffff]+|\S/g;

function tokens(text) {
    const list = [];
    for (const m of text.matchAll(TOKEN)) list.push({text: m[0], from: m.index, to: m.index + m[0].length});
    return list;
}

// Beyond this many tokens added or removed, what lies between the common
// start and end is replaced at once (a Format rarely adds or removes more
// than a handful of tokens: a namespace's closing comment, sorted includes).
const MAX_EDITS = 1000;

// The changes that turn `before` into `after`, as CodeMirror takes them
// ({from, to, insert}, in order, positions in `before`), each as small as
// can be: the texts are compared token by token (a Format moves white
// space around tokens that stay), and each stretch between two tokens that
// stay is changed only where it differs.
export function formatChanges(before, after) {
    if (before === after) return [];
    const a = tokens(before);
    const b = tokens(after);
    const changes = [];
    let fromA = 0;
    let fromB = 0;
    for (const [i, j] of [...matchTokens(a.map((t) => t.text), b.map((t) => t.text)), [a.length, b.length]]) {
        const toA = i < a.length ? a[i].from : before.length;
        const toB = j < b.length ? b[j].from : after.length;
        const change = smallestChange(before, fromA, toA, after.slice(fromB, toB));
        if (change) changes.push(change);
        fromA = i < a.length ? a[i].to : toA;
        fromB = j < b.length ? b[j].to : toB;
    }
    return changes;
}

// The one change that makes before[from, to) read `insert`: what lies
// between their common start and common end. null when they read the same.
function smallestChange(before, from, to, insert) {
    let start = 0;
    while (from + start < to && start < insert.length && before[from + start] === insert[start]) start++;
    let end = 0;
    while (from + start < to - end && start < insert.length - end &&
           before[to - 1 - end] === insert[insert.length - 1 - end]) {
        end++;
    }
    if (from + start === to - end && start === insert.length - end) return null;
    return {from: from + start, to: to - end, insert: insert.slice(start, insert.length - end)};
}

// The pairs [i, j] of tokens a[i] = b[j] that stay, in order: the common
// start and end, and between them a shortest edit script (Myers' diff).
function matchTokens(a, b) {
    let start = 0;
    while (start < a.length && start < b.length && a[start] === b[start]) start++;
    let endA = a.length;
    let endB = b.length;
    while (endA > start && endB > start && a[endA - 1] === b[endB - 1]) {
        endA--;
        endB--;
    }
    const pairs = [];
    for (let i = 0; i < start; i++) pairs.push([i, i]);
    for (const [i, j] of shortestEdit(a.slice(start, endA), b.slice(start, endB))) pairs.push([start + i, start + j]);
    for (let i = endA, j = endB; i < a.length; i++, j++) pairs.push([i, j]);
    return pairs;
}

// Myers' O((N+M)D) diff: the pairs that stay, or none when more than
// MAX_EDITS tokens would be added or removed.
function shortestEdit(a, b) {
    const n = a.length;
    const m = b.length;
    const max = Math.min(n + m, MAX_EDITS);
    const offset = max + 1;
    const v = new Int32Array(2 * max + 3);
    // v as it was before each step d: its diagonals -d+1 .. d-1
    const trace = [];
    for (let d = 0; d <= max; d++) {
        trace.push(v.slice(offset - d + 1, offset + d));
        for (let k = -d; k <= d; k += 2) {
            const down = k === -d || (k !== d && v[offset + k - 1] < v[offset + k + 1]);
            let x = down ? v[offset + k + 1] : v[offset + k - 1] + 1;
            let y = x - k;
            while (x < n && y < m && a[x] === b[y]) {
                x++;
                y++;
            }
            v[offset + k] = x;
            if (x >= n && y >= m) return backtrack(trace, n, m);
        }
    }
    return [];
}

function backtrack(trace, n, m) {
    const pairs = [];
    let x = n;
    let y = m;
    for (let d = trace.length - 1; d > 0; d--) {
        const before = trace[d];
        const at = (k) => before[k + d - 1];
        const k = x - y;
        const prevK = k === -d || (k !== d && at(k - 1) < at(k + 1)) ? k + 1 : k - 1;
        const prevX = at(prevK);
        const prevY = prevX - prevK;
        while (x > prevX && y > prevY) pairs.push([--x, --y]);
        x = prevX;
        y = prevY;
    }
    while (x > 0 && y > 0) pairs.push([--x, --y]);
    return pairs.reverse();
}
