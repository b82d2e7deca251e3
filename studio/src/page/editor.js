// The editor: CodeMirror 6 with C++ highlighting, one tab per file of the
// project (each file keeps its own undo history), compiler diagnostics as
// marks at their lines, and Ctrl+Enter to run. Tab indents; Escape, then
// Tab, moves the keyboard on (CodeMirror's way out). The tabs answer the
// arrow keys, and Delete removes a tab's file. Breakpoints (a click on a
// line's number, or F9) and the debugger's stop line: breakpoint_gutter.js.
import {EditorView, basicSetup} from 'codemirror';
import {cpp} from '@codemirror/lang-cpp';
import {indentUnit} from '@codemirror/language';
import {lintGutter, setDiagnostics} from '@codemirror/lint';
import {EditorState, Prec} from '@codemirror/state';
import {indentWithTab} from '@codemirror/commands';
import {keymap} from '@codemirror/view';
import {breakpointGutter, breakpointLines, breakpointsChanged, setBreakpointLines, setStopLine} from './breakpoint_gutter.js';
import {editorHelp} from '../help/editor_help.js';
import {codeColours} from './code_colours.js';
import {formatKeymap, formatView} from '../format/format_command.js';

export class Editor {
    // tabs: the element for the tab bar; host: the editor's element;
    // onChange(name, text) after each edit; onRun() for Ctrl+Enter;
    // onTabs(names, active) when the tabs change; `help`, the id of the
    // text that tells its keys; onBreakpoints(all) when the breakpoints
    // change (set or cleared by the student, moved or dropped by an edit,
    // dropped with their file), `all` as breakpoints() gives them;
    // apiHelp() the package's help for completion, signature help and
    // hover (help/api_help.js; null while it loads); onFormat() for
    // Shift+Alt+F.
    constructor({tabs, host, help, onChange, onRun, onNewFile, onRemoveFile, onBreakpoints = () => {},
                 apiHelp = () => null, onFormat = () => {}}) {
        this.tabsElement = tabs;
        this.onChange = onChange;
        this.onNewFile = onNewFile;
        this.onRemoveFile = onRemoveFile;
        this.onBreakpoints = onBreakpoints;
        this.states = new Map();
        this.active = null;
        this.stop = null; // {file, line} while the program is stopped
        this.reported = '{}';
        // Where a breakpoint set or cleared is said to a screen reader.
        this.said = document.createElement('div');
        this.said.className = 'visually-hidden';
        this.said.setAttribute('role', 'status');
        host.after(this.said);
        this.extensions = [
            Prec.high(breakpointGutter({onToggle: (line, set) => this.say(
                `Breakpoint ${set ? 'set' : 'removed'} at ${this.active}:${line}`)})),
            basicSetup, cpp(), codeColours, lintGutter(), EditorState.tabSize.of(4), indentUnit.of('    '),
            editorHelp({help: apiHelp, files: () => this.files(), active: () => this.active, say: (text) => this.say(text)}),
            // (tabindex: the text is reachable by Tab, which is what makes
            // the scroller around a long program keyboard-reachable)
            EditorView.contentAttributes.of({'aria-label': 'Source code', tabindex: '0', ...(help ? {'aria-describedby': help} : {})}),
            Prec.highest(keymap.of([{key: 'Mod-Enter', run: () => (onRun(), true)}])),
            Prec.highest(formatKeymap(() => onFormat())),
            keymap.of([indentWithTab]),
            EditorView.updateListener.of((update) => {
                if (update.docChanged && this.active && !this.updating) {
                    this.onChange(this.active, update.state.doc.toString());
                }
                if (breakpointsChanged(update) && !this.updating) this.reportBreakpoints();
            }),
        ];
        this.view = new EditorView({parent: host, state: EditorState.create({doc: '', extensions: this.extensions})});
        // The new-file button stands after the tab list, not in it: a tab
        // list holds tabs only.
        this.addButton = document.createElement('button');
        this.addButton.className = 'tab add';
        this.addButton.textContent = '+';
        this.addButton.title = 'New file';
        this.addButton.setAttribute('aria-label', 'New file');
        this.addButton.onclick = () => this.onNewFile();
        tabs.after(this.addButton);
    }

    // Shows a project's files, the first .cpp file (or `active`) in front.
    open(files, active) {
        this.states.clear();
        this.stop = null;
        this.reported = '{}';
        for (const [name, text] of Object.entries(files)) {
            this.states.set(name, EditorState.create({doc: text, extensions: this.extensions}));
        }
        const names = this.names();
        this.active = null;
        this.show(names.includes(active) ? active : names.find((n) => n.endsWith('.cpp')) ?? names[0]);
    }

    // Takes the project's files as another tab changed them, without
    // calling onChange: files gone or added, texts replaced where they
    // differ. The file in front stays in front when it is still there,
    // with its cursor and undo history (the change is one step to undo).
    update(files) {
        if (this.active && this.states.has(this.active)) this.states.set(this.active, this.view.state);
        for (const name of [...this.states.keys()]) if (!Object.hasOwn(files, name)) this.states.delete(name);
        for (const [name, text] of Object.entries(files)) {
            const state = this.states.get(name);
            if (!state) {
                this.states.set(name, EditorState.create({doc: text, extensions: this.extensions}));
            } else if (state.doc.toString() !== text) {
                this.states.set(name, state.update({changes: smallestChange(state.doc.toString(), text)}).state);
            }
        }
        const active = this.states.has(this.active) ? this.active : this.names()[0];
        this.updating = true;
        try {
            this.view.setState(this.states.get(active));
        } finally {
            this.updating = false;
        }
        this.active = active;
        this.renderTabs();
        if (this.diagnostics) this.mark(this.diagnostics);
        this.reportBreakpoints();
    }

    // Lays out the file in front in the style `styleText` (a .clang-format
    // file's text): one step to undo. Resolves to {changed}; rejects with
    // the reason in one line (format/clang_format.js).
    format(styleText) {
        return formatView(this.view, this.active, styleText);
    }

    // Every file's text: {name: text}.
    files() {
        const all = {};
        for (const name of this.states.keys()) all[name] = this.stateOf(name).doc.toString();
        return all;
    }

    names() {
        return [...this.states.keys()].sort((a, b) => {
            const rank = (n) => (n.endsWith('.cpp') ? 0 : 1);
            return rank(a) - rank(b) || a.localeCompare(b);
        });
    }

    addFile(name, text) {
        this.states.set(name, EditorState.create({doc: text, extensions: this.extensions}));
        this.show(name);
    }

    removeFile(name) {
        this.states.delete(name);
        if (this.active === name) {
            this.active = null;
            this.show(this.names()[0]);
        } else {
            this.renderTabs();
        }
        this.reportBreakpoints();
    }

    show(name) {
        if (this.active && this.states.has(this.active)) this.states.set(this.active, this.view.state);
        this.active = name ?? null;
        this.view.setState(name ? this.states.get(name) : EditorState.create({doc: '', extensions: this.extensions}));
        this.renderTabs();
        if (this.diagnostics) this.mark(this.diagnostics);
    }

    renderTabs() {
        const bar = this.tabsElement;
        bar.textContent = '';
        for (const name of this.names()) {
            const tab = document.createElement('button');
            tab.className = 'tab' + (name === this.active ? ' active' : '');
            tab.textContent = name;
            tab.title = name;
            tab.setAttribute('role', 'tab');
            tab.setAttribute('aria-selected', String(name === this.active));
            tab.setAttribute('aria-keyshortcuts', 'Delete');
            tab.onclick = () => this.show(name);
            tab.onkeydown = (e) => this.tabKey(e, name);
            const close = document.createElement('span');
            close.className = 'close';
            close.textContent = '×';
            close.title = 'Remove ' + name;
            close.onclick = (e) => {
                e.stopPropagation();
                this.onRemoveFile(name);
            };
            tab.appendChild(close);
            bar.appendChild(tab);
        }
    }

    // Left and right arrows (Home, End) show the file beside (first, last),
    // the keyboard staying on the tabs; Delete removes the file.
    tabKey(event, name) {
        const names = this.names();
        const at = names.indexOf(name);
        const to = {ArrowLeft: at - 1, ArrowRight: at + 1, Home: 0, End: names.length - 1}[event.key];
        if (event.key === 'Delete') {
            event.preventDefault();
            this.onRemoveFile(name);
            this.tabsElement.querySelector('.tab.active')?.focus();
        } else if (to !== undefined && !event.altKey && !event.ctrlKey && !event.metaKey) {
            event.preventDefault();
            this.show(names[(to + names.length) % names.length]);
            this.tabsElement.querySelector('.tab.active')?.focus();
        }
    }

    // Marks the compiler's diagnostics of the file in front.
    mark(diagnostics) {
        this.diagnostics = diagnostics;
        const doc = this.view.state.doc;
        const marks = [];
        for (const d of diagnostics) {
            if (d.file.replace(/^\.\//, '') !== this.active || d.severity === 'note') continue;
            const line = doc.line(Math.min(Math.max(d.line, 1), doc.lines));
            const from = Math.min(line.from + Math.max(d.column - 1, 0), line.to);
            marks.push({from, to: Math.min(from + 1, line.to) > from ? from + 1 : from,
                        severity: d.severity, message: d.plain ? `${d.message}\n${d.plain}` : d.message,
                        renderMessage: () => diagnosticMessage(d)});
        }
        this.view.dispatch(setDiagnostics(this.view.state, marks));
    }

    // Puts the cursor at a file's line and column.
    goTo(file, line, column) {
        const name = file.replace(/^\.\//, '');
        if (!this.states.has(name)) return;
        if (name !== this.active) this.show(name);
        const doc = this.view.state.doc;
        const at = doc.line(Math.min(Math.max(line, 1), doc.lines));
        const pos = Math.min(at.from + Math.max(column - 1, 0), at.to);
        this.view.dispatch({selection: {anchor: pos}, scrollIntoView: true});
        this.view.focus();
    }

    // The breakpoints of every file: {file: [line, ...]}, lines from 1 in
    // order, only the files that hold some.
    breakpoints() {
        const all = {};
        for (const name of [...this.states.keys()].sort()) {
            const lines = breakpointLines(this.stateOf(name));
            if (lines.length) all[name] = lines;
        }
        return all;
    }

    // Puts the breakpoints where `all` ({file: [line, ...]}, as kept with a
    // project) says, and nowhere else; lines beyond a file's end, files
    // not in the project and anything malformed are left out. Calls no
    // onBreakpoints: the caller knows.
    setBreakpoints(all) {
        const given = all !== null && typeof all === 'object' ? all : {};
        this.updating = true;
        try {
            for (const name of this.states.keys()) {
                const lines = Object.hasOwn(given, name) ? given[name] : [];
                this.apply(name, {effects: setBreakpointLines(lines)});
            }
        } finally {
            this.updating = false;
        }
        this.reported = JSON.stringify(this.breakpoints());
    }

    // Shows where the program stopped: brings the file's tab to the front,
    // marks the line and scrolls it into view, the keyboard staying where
    // it is. null clears the mark. Gives whether the file is in the project.
    showStop(file, line) {
        if (this.stop && this.states.has(this.stop.file)) this.apply(this.stop.file, {effects: setStopLine(null, null)});
        this.stop = null;
        const name = typeof file === 'string' ? file.replace(/^\.\//, '') : null;
        if (name === null || !this.states.has(name)) return false;
        if (name !== this.active) this.show(name);
        const doc = this.view.state.doc;
        const stop = setStopLine(doc, Number.isFinite(line) ? line : 1);
        this.view.dispatch({effects: [stop, EditorView.scrollIntoView(stop.value, {y: 'nearest', yMargin: 48})]});
        this.stop = {file: name, line: doc.lineAt(stop.value).number};
        return true;
    }

    // A file's state: the view's for the file in front.
    stateOf(name) {
        return name === this.active ? this.view.state : this.states.get(name);
    }

    // A transaction on a file's state, shown or kept.
    apply(name, change) {
        if (name === this.active) this.view.dispatch(change);
        else this.states.set(name, this.states.get(name).update(change).state);
    }

    reportBreakpoints() {
        const all = this.breakpoints();
        const now = JSON.stringify(all);
        if (now === this.reported) return;
        this.reported = now;
        this.onBreakpoints(all);
    }

    // Said once by a screen reader, politely.
    say(text) {
        this.said.textContent = this.said.textContent === text ? text + '\u00a0' : text;
    }
}

// A diagnostic as the editor's mark shows it: the compiler's words, then
// the plain words of what to do where there are some.
function diagnosticMessage(d) {
    const box = document.createElement('div');
    box.textContent = d.message;
    if (d.plain) {
        const plain = document.createElement('div');
        plain.className = 'plain-words';
        plain.textContent = d.plain;
        box.append(plain);
    }
    return box;
}

// The one replacement that turns `from` into `to`: what lies between their
// common start and common end, so that a cursor outside it stays put.
function smallestChange(from, to) {
    let start = 0;
    while (start < from.length && start < to.length && from[start] === to[start]) start++;
    let end = 0;
    while (end < from.length - start && end < to.length - start &&
           from[from.length - 1 - end] === to[to.length - 1 - end]) end++;
    return {from: start, to: from.length - end, insert: to.slice(start, to.length - end)};
}
