// Signature help: while the cursor is among a call's arguments, the call's
// declaration stands above it, the argument being typed marked, with what
// it means and its valid values (a colour: 0 to 23 and the palette's
// names). The package's calls and the student's own functions alike;
// Escape hides it until the cursor leaves the call.
import {StateEffect, StateField} from '@codemirror/state';
import {EditorView, keymap, showTooltip} from '@codemirror/view';
import {helpElement, signatureElement} from './api_help.js';
import {projectNames} from './project_names.js';

// How far back the call's opening bracket is looked for.
const LOOK_BACK = 4000;

// The call whose arguments hold `pos`: {name, from (the name's start),
// open (the bracket's place), index (of the argument at pos)} or null.
// Read from the text before the cursor: brackets, strings, characters and
// comments followed, so that a call half typed (no closing bracket yet)
// is found as well as a whole one.
export function callAt(text, pos) {
    const start = Math.max(0, pos - LOOK_BACK);
    const stack = []; // open brackets: {char, at, commas}
    let i = start;
    while (i < pos) {
        const c = text[i];
        if (c === '/' && text[i + 1] === '/') {
            const end = text.indexOf('\n', i);
            if (end < 0 || end >= pos) return null; // in a comment
            i = end;
        } else if (c === '/' && text[i + 1] === '*') {
            const end = text.indexOf('*/', i + 2);
            if (end < 0 || end + 2 > pos) return null;
            i = end + 2;
            continue;
        } else if (c === '"' || c === "'") {
            let j = i + 1;
            while (j < pos && text[j] !== c && text[j] !== '\n') j += text[j] === '\\' ? 2 : 1;
            if (j >= pos) return null; // in a string
            i = j;
        } else if (c === '(' || c === '[' || c === '{') {
            stack.push({char: c, at: i, commas: 0});
        } else if (c === ')' || c === ']' || c === '}') {
            stack.pop();
        } else if (c === ',' && stack.length) {
            stack[stack.length - 1].commas++;
        }
        i++;
    }
    const open = stack[stack.length - 1];
    if (!open || open.char !== '(') return null;
    const before = /([A-Za-z_]\w*)\s*$/.exec(text.slice(Math.max(0, open.at - 200), open.at));
    if (!before || /^(if|while|for|switch|return|sizeof|catch)$/.test(before[1])) return null;
    return {name: before[1], from: open.at - before[0].length, open: open.at, index: open.commas};
}

const closeSignature = StateEffect.define();

// help(): the ApiHelp or null; files(), active(): the project and the file
// in front (for the student's own functions).
export function signatureHelp({help, files, active}) {
    // The call the help is about ({name, open, index}), or null; `closed`
    // holds the bracket of a call whose help Escape hid.
    const field = StateField.define({
        create: () => ({call: null, closed: -1}),
        update(value, tr) {
            let closed = value.closed;
            for (const e of tr.effects) if (e.is(closeSignature)) closed = value.call?.open ?? -1;
            if (!tr.docChanged && !tr.selection && closed === value.closed) return value;
            // (a selection's start: a snippet's argument is selected)
            const at = tr.state.selection.main.from;
            const call = callAt(tr.state.doc.sliceString(Math.max(0, at - LOOK_BACK), at), Math.min(at, LOOK_BACK));
            if (!call) return {call: null, closed: -1};
            const offset = Math.max(0, at - LOOK_BACK);
            const found = {...call, from: call.from + offset, open: call.open + offset};
            if (tr.docChanged && closed >= 0) closed = tr.changes.mapPos(closed);
            return {call: found, closed: found.open === closed ? closed : -1};
        },
        provide: (f) => showTooltip.compute([f], (state) => {
            const {call, closed} = state.field(f);
            if (!call || call.open === closed) return null;
            const about = describe(call, state);
            if (!about) return null;
            return {
                pos: call.from, above: true, strictSide: false, arrow: false,
                create: () => {
                    const dom = document.createElement('div');
                    dom.className = 'cm-signature-help';
                    dom.append(about);
                    return {dom};
                },
            };
        }),
    });
    // The help on a call, as an element: the package's, else the student's own.
    function describe(call, state) {
        const api = help();
        const found = api?.lookUp(call.name);
        if (found?.kind === 'call') {
            return helpElement(api, found, call.index);
        }
        const own = projectNames(files(), active(), state, call.open)
            .find((d) => d.name === call.name && (d.kind === 'function' || d.kind === 'method'));
        if (!own) return null;
        const box = document.createElement('div');
        box.className = 'help';
        const params = (own.params ?? []).map((p) => `${p.type} ${p.name}`.trim());
        const head = own.detail.slice(0, own.detail.indexOf('(') + 1);
        box.append(signatureElement({signature: `${head}${params.join(', ')})`, params, variadic: false}, call.index));
        if (own.help) {
            const p = document.createElement('p');
            p.textContent = own.help;
            box.append(p);
        }
        return box;
    }
    return [
        field,
        keymap.of([{key: 'Escape', run: (view) => {
            const {call, closed} = view.state.field(field);
            if (!call || call.open === closed) return false;
            view.dispatch({effects: closeSignature.of(null)});
            return true;
        }}]),
        EditorView.baseTheme({
            '.cm-tooltip.cm-signature-help': {padding: '4px 8px', maxWidth: '36em'},
        }),
    ];
}
