// Help on a name: over a package's call or constant, what the reference
// says of it (its declaration, what it does, what it returns, a link to
// the API page); over a name of the student's own files, its declaration,
// the comment above it and its place. Shown on hover, and by F1 for the
// name at the cursor (Escape or a move hides it), when it is also said to
// a screen reader.
import {StateEffect, StateField} from '@codemirror/state';
import {EditorView, hoverTooltip, keymap, showTooltip} from '@codemirror/view';
import {helpElement, helpText} from './api_help.js';
import {projectNames} from './project_names.js';

// The word at `pos`: {name, from, to} or null.
function wordAt(state, pos) {
    const line = state.doc.lineAt(pos);
    const text = line.text;
    let from = pos - line.from;
    let to = from;
    while (from > 0 && /\w/.test(text[from - 1])) from--;
    while (to < text.length && /\w/.test(text[to])) to++;
    if (from === to || !/^[A-Za-z_]/.test(text[from])) return null;
    return {name: text.slice(from, to), from: line.from + from, to: line.from + to};
}

const showHelp = StateEffect.define();

export function nameHelp({help, files, active, say = () => {}}) {
    // {element, text} of the help on a word, or null.
    function about(state, word) {
        const api = help();
        const found = api?.lookUp(word.name);
        if (found) return {element: helpElement(api, found), text: helpText(api, found)};
        const own = projectNames(files(), active(), state, word.from).find((d) => d.name === word.name);
        if (!own) return null;
        const box = document.createElement('div');
        box.className = 'help';
        const declaration = document.createElement('div');
        declaration.className = 'help-signature';
        declaration.textContent = own.detail;
        box.append(declaration);
        const where = document.createElement('p');
        where.textContent = `${own.help ? own.help + ' ' : ''}(${own.file}:${own.line})`;
        box.append(where);
        return {element: box, text: `${own.detail}. ${where.textContent}`};
    }
    const tooltip = (word, found) => ({
        pos: word.from, end: word.to, above: true,
        create: () => {
            const dom = document.createElement('div');
            dom.className = 'cm-name-help';
            dom.append(found.element);
            return {dom};
        },
    });
    // The help shown by the key: {word, found} while shown.
    const byKey = StateField.define({
        create: () => null,
        update(value, tr) {
            for (const e of tr.effects) if (e.is(showHelp)) return e.value;
            return value && (tr.docChanged || tr.selection) ? null : value;
        },
        provide: (f) => showTooltip.from(f, (v) => (v ? tooltip(v.word, v.found) : null)),
    });
    return [
        byKey,
        hoverTooltip((view, pos) => {
            const word = wordAt(view.state, pos);
            const found = word && about(view.state, word);
            return found ? tooltip(word, found) : null;
        }, {hoverTime: 400}),
        keymap.of([
            {key: 'F1', preventDefault: true, run: (view) => {
                const word = wordAt(view.state, view.state.selection.main.head);
                const found = word && about(view.state, word);
                if (!found) {
                    say(word ? `No help on ${word.name}.` : 'Put the cursor on a name for its help.');
                    return true;
                }
                view.dispatch({effects: showHelp.of({word, found})});
                say(found.text);
                return true;
            }},
            {key: 'Escape', run: (view) => {
                if (!view.state.field(byKey)) return false;
                view.dispatch({effects: showHelp.of(null)});
                return true;
            }},
        ]),
        EditorView.baseTheme({
            '.cm-tooltip.cm-name-help': {padding: '4px 8px', maxWidth: '36em'},
        }),
    ];
}
