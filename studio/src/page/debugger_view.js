// The debugger's panel: the commands (Continue, the steps, Pause, Stop) as
// buttons and keys, where the program stopped (said to a screen reader
// too), its call stack, and the variables of the frame chosen as nested
// lists that open part by part. A value that differs from the same row at
// the last stop is marked changed; rows opened stay open from stop to stop.
// What the program holds comes from the engine through the callbacks: this
// file only shows it, and shows less, never fails, when it is malformed.

const COMMANDS = [
    {kind: 'continue', label: 'Continue', key: 'F8'},
    {kind: 'over', label: 'Step over', key: 'F10'},
    {kind: 'into', label: 'Step into', key: 'F11'},
    {kind: 'out', label: 'Step out', key: 'Shift+F11'},
    {kind: 'pause', label: 'Pause'},
    {kind: 'stop', label: 'Stop'},
];
const WHEN_STOPPED = ['continue', 'over', 'into', 'out', 'stop'];
const WHEN_RUNNING = ['pause', 'stop'];
const GROUPS = [['args', 'Arguments'], ['locals', 'Local variables'], ['globals', 'Globals']];
// Beyond these, a list says how many more it holds, and a value is cut.
const MAX_ROWS = 1000;
const MAX_VALUE = 2000;

let panels = 0; // for ids unique in the page

export class DebuggerView {
    // host: the element the panel is made in. onCommand(kind): 'continue',
    // 'over', 'into', 'out', 'pause' or 'stop'; onSelectFrame(index), 0
    // the innermost; onExpand(handle) -> Promise of the value's parts as
    // [Node]; onShowPlace(file, line) for a frame activated.
    constructor(host, {onCommand = () => {}, onSelectFrame = () => {}, onExpand = async () => [],
                       onShowPlace = () => {}} = {}) {
        this.onCommand = onCommand;
        this.onSelectFrame = onSelectFrame;
        this.onExpand = onExpand;
        this.onShowPlace = onShowPlace;
        const id = `debugger-${++panels}`;
        this.root = element('section', 'debugger');
        this.root.setAttribute('aria-labelledby', `${id}-heading`);
        const heading = element('h2', 'debugger-heading', 'Debugger');
        heading.id = `${id}-heading`;
        this.commands = element('div', 'debugger-buttons');
        this.commands.setAttribute('role', 'group');
        this.commands.setAttribute('aria-label', 'Debugger commands');
        this.buttons = new Map();
        for (const {kind, label, key} of COMMANDS) {
            const button = element('button', `debugger-${kind}`, key ? `${label} (${key})` : label);
            button.type = 'button';
            if (key) button.setAttribute('aria-keyshortcuts', key);
            button.onclick = () => this.command(kind);
            this.buttons.set(kind, button);
            this.commands.appendChild(button);
        }
        this.status = element('p', 'debugger-status');
        this.said = element('div', 'visually-hidden');
        this.said.setAttribute('role', 'status');
        const stackHeading = element('h3', null, 'Call stack');
        stackHeading.id = `${id}-stack`;
        this.stack = element('ol', 'debugger-stack');
        this.stack.setAttribute('aria-labelledby', stackHeading.id);
        const variablesHeading = element('h3', null, 'Variables');
        this.variables = element('div', 'debugger-variables');
        this.root.append(heading, this.commands, this.status, this.said, stackHeading, this.stack,
                         variablesHeading, this.variables);
        this.root.hidden = true;
        host.appendChild(this.root);

        this.state = 'idle'; // 'running', 'stopped', 'ended'
        this.enabled = new Set();
        this.frames = [];
        this.selected = 0;
        this.frameKey = null;
        this.generation = 0; // a newer rendering drops the parts read for an older one
        this.shown = new Map(); // frame key -> (path -> value) shown at this stop
        this.earlier = new Map(); // the same at the stop before
        this.opened = new Map(); // frame key -> paths of the rows opened
        this.newRun = false;
        this.pendingFocus = null;
        this.enable([]);
    }

    // The program runs: only Pause and Stop act; the stack and variables
    // stay, greyed, until the next stop.
    running() {
        this.state = 'running';
        this.setMode('is-running');
        this.enable(WHEN_RUNNING);
        this.status.textContent = 'Running…';
        this.status.classList.remove('fault');
        this.said.textContent = '';
        this.disableRows(true);
    }

    // The program stopped: where and why, its stack, the chosen frame's
    // variables.
    stopped({reason, file, line, message, frames, selected, variables} = {}) {
        const focus = this.focusedPlace();
        if (this.newRun) {
            this.shown = new Map();
            this.newRun = false;
        }
        this.earlier = this.shown;
        this.shown = new Map();
        this.state = 'stopped';
        this.setMode(null);
        // A fault ends the program: only Stop (which puts it away) acts.
        this.enable(reason === 'fault' ? ['stop'] : WHEN_STOPPED);
        const words = stopWords(reason, placeWords(file, line), message);
        this.status.textContent = words;
        this.status.classList.toggle('fault', reason === 'fault');
        this.announce(words);
        this.frames = cleanFrames(frames);
        this.renderStack();
        this.renderVariables(selected, variables);
        this.restoreFocus(focus);
    }

    // The variables of another frame, after onSelectFrame.
    showVariables(selected, variables) {
        if (this.state !== 'stopped') return;
        this.pendingFocus = null;
        this.renderVariables(selected, variables);
    }

    // The program ended: the last stop stays on show, marked so; nothing acts.
    ended() {
        this.state = 'ended';
        this.generation++;
        this.newRun = true;
        this.setMode('is-ended');
        this.enable([]);
        this.status.textContent = 'The program ended.';
        this.status.classList.remove('fault');
        this.announce('The program ended.');
        this.disableRows(true);
    }

    hide() {
        this.root.hidden = true;
    }

    show() {
        this.root.hidden = false;
    }

    // A debugger key (F8, F10, F11, Shift+F11) pressed anywhere but in a
    // text field other than the editor, while a program is debugged: the
    // browser's own meaning is kept from it (F11's full screen), and the
    // command runs when it can now. Gives whether the key was the
    // debugger's.
    handleKey(event) {
        if (this.root.hidden || (this.state !== 'running' && this.state !== 'stopped')) return false;
        const kind = debuggerKey(event);
        if (!kind || typingPlace(event.target)) return false;
        event.preventDefault();
        if (this.enabled.has(kind)) {
            // The program's window must not take it as its own key.
            event.stopPropagation();
            this.command(kind);
        }
        return true;
    }

    command(kind) {
        if (!this.enabled.has(kind)) return;
        // One step at a time: a second press before the program runs
        // would be taken as another step.
        if (kind !== 'pause' && kind !== 'stop') this.enable(WHEN_RUNNING);
        this.onCommand(kind);
    }

    enable(kinds) {
        this.enabled = new Set(kinds);
        // aria-disabled, not disabled: the keyboard stays on a button
        // that is off for a moment.
        for (const [kind, button] of this.buttons) button.setAttribute('aria-disabled', String(!this.enabled.has(kind)));
    }

    setMode(mode) {
        this.root.classList.remove('is-running', 'is-ended');
        if (mode) this.root.classList.add(mode);
    }

    disableRows(off) {
        for (const button of [...this.stack.querySelectorAll('button'), ...this.variables.querySelectorAll('button')]) {
            button.setAttribute('aria-disabled', String(off));
        }
    }

    announce(words) {
        this.said.textContent = this.said.textContent === words ? words + '\u00a0' : words;
    }

    renderStack() {
        this.stack.textContent = '';
        this.frames.forEach((frame, index) => {
            const item = element('li');
            const button = element('button', 'frame', frame.file ? `${frame.name} at ${placeWords(frame.file, frame.line)}` : frame.name);
            button.type = 'button';
            button.dataset.index = String(index);
            button.onclick = () => {
                if (this.state !== 'stopped') return;
                this.onSelectFrame(index);
                if (frame.file) this.onShowPlace(frame.file, frame.line);
            };
            item.appendChild(button);
            this.stack.appendChild(item);
        });
    }

    renderVariables(selected, variables) {
        this.generation++;
        this.selected = Number.isInteger(selected) && selected >= 0 && selected < this.frames.length ? selected : 0;
        for (const button of this.stack.querySelectorAll('.frame')) {
            if (Number(button.dataset.index) === this.selected) button.setAttribute('aria-current', 'true');
            else button.removeAttribute('aria-current');
        }
        const frame = this.frames[this.selected];
        // A frame is the same from stop to stop by its function and its
        // depth counted from the outermost frame.
        this.frameKey = JSON.stringify([this.frames.length - 1 - this.selected, frame ? frame.name : '']);
        if (!this.shown.has(this.frameKey)) this.shown.set(this.frameKey, new Map());
        if (!this.opened.has(this.frameKey)) this.opened.set(this.frameKey, new Set());
        this.variables.textContent = '';
        const given = variables !== null && typeof variables === 'object' ? variables : {};
        for (const [group, title] of GROUPS) {
            const nodes = cleanNodes(given[group]);
            if (!nodes.length) continue;
            const heading = element('h4', null, title);
            this.variables.append(heading, this.list(nodes, [group]));
        }
        if (!this.variables.childElementCount) this.variables.appendChild(element('p', 'var-note', 'No variables here.'));
    }

    list(nodes, path) {
        const list = element('ul', 'var-list');
        // Two rows of one name (a local hiding another) are told apart by
        // their order.
        const seen = new Map();
        for (const node of nodes.slice(0, MAX_ROWS)) {
            const earlier = seen.get(node.name) ?? 0;
            seen.set(node.name, earlier + 1);
            list.appendChild(this.row(node, [...path, earlier ? `${node.name}#${earlier + 1}` : node.name]));
        }
        if (nodes.length > MAX_ROWS) list.appendChild(element('li', 'var-note', `… and ${nodes.length - MAX_ROWS} more`));
        return list;
    }

    // One value: `name = value`, its type as its title and said after it;
    // a button that opens its parts when it has some.
    row(node, path) {
        const key = JSON.stringify(path);
        const before = this.earlier.get(this.frameKey)?.get(key);
        const changed = before !== undefined && before !== node.value;
        this.shown.get(this.frameKey).set(key, node.value);
        const item = element('li', changed ? 'var changed' : 'var');
        const row = element(node.handle !== null ? 'button' : 'div', 'var-row');
        row.dataset.path = key;
        row.tabIndex = 0;
        if (node.type) row.title = node.type;
        const value = node.value.length > MAX_VALUE ? node.value.slice(0, MAX_VALUE) + '…' : node.value;
        row.append(element('span', 'var-toggle', node.handle !== null ? '▸' : ''),
                   element('span', 'var-name', node.name), ' = ', element('span', 'var-value', value));
        if (node.type) row.appendChild(element('span', 'visually-hidden', ` (${node.type})`));
        if (changed) row.appendChild(element('span', 'visually-hidden', ', changed'));
        row.firstChild.setAttribute('aria-hidden', 'true');
        item.appendChild(row);
        if (node.handle !== null) {
            row.type = 'button';
            row.setAttribute('aria-expanded', 'false');
            row.onclick = () => {
                if (this.state !== 'stopped') return;
                if (row.getAttribute('aria-expanded') === 'true') this.close(item, row, key);
                else this.open(item, row, node, path);
            };
            if (this.opened.get(this.frameKey).has(key)) this.open(item, row, node, path);
        }
        if (key === this.pendingFocus) this.focusLater(row);
        return item;
    }

    async open(item, row, node, path) {
        const generation = this.generation;
        const frameKey = this.frameKey;
        const key = JSON.stringify(path);
        this.opened.get(frameKey).add(key);
        row.setAttribute('aria-expanded', 'true');
        row.firstChild.textContent = '▾';
        const list = element('ul', 'var-list');
        list.appendChild(element('li', 'var-note', 'Reading…'));
        item.appendChild(list);
        let parts;
        try {
            parts = await this.onExpand(node.handle);
        } catch {
            parts = null;
        }
        if (generation !== this.generation || !list.isConnected) return;
        const nodes = cleanNodes(parts);
        if (!Array.isArray(parts)) list.firstChild.textContent = 'This value cannot be read.';
        else if (!nodes.length) list.firstChild.textContent = 'Nothing inside.';
        else list.replaceWith(this.list(nodes, path));
    }

    close(item, row, key) {
        const opened = this.opened.get(this.frameKey);
        const inside = key.slice(0, -1) + ',';
        for (const path of [...opened]) if (path === key || path.startsWith(inside)) opened.delete(path);
        row.setAttribute('aria-expanded', 'false');
        row.firstChild.textContent = '▸';
        item.querySelector(':scope > .var-list')?.remove();
    }

    // Where the keyboard is in the stack or the variables, to take it back
    // there after they are drawn again.
    focusedPlace() {
        const active = document.activeElement;
        if (!active || !this.root.contains(active)) return null;
        if (this.stack.contains(active) && active.dataset.index !== undefined) return {frame: Number(active.dataset.index)};
        if (this.variables.contains(active) && active.dataset.path) return {path: active.dataset.path};
        return null;
    }

    restoreFocus(place) {
        this.pendingFocus = null;
        if (!place) return;
        if (place.frame !== undefined) {
            const frames = this.stack.querySelectorAll('.frame');
            frames[Math.min(place.frame, frames.length - 1)]?.focus();
            return;
        }
        const rows = [...this.variables.querySelectorAll('.var-row')];
        const row = rows.find((r) => r.dataset.path === place.path);
        if (row) {
            row.focus();
        } else {
            // Perhaps inside a part still being read: it takes the
            // keyboard when it comes; meanwhile the first row holds it.
            this.pendingFocus = place.path;
            (rows[0] ?? this.stack.querySelector('.frame'))?.focus();
        }
    }

    focusLater(row) {
        this.pendingFocus = null;
        queueMicrotask(() => {
            if (row.isConnected && this.root.contains(document.activeElement)) row.focus();
        });
    }
}

// The command a key stands for, or null.
export function debuggerKey(event) {
    if (event.ctrlKey || event.altKey || event.metaKey) return null;
    if (event.key === 'F11') return event.shiftKey ? 'out' : 'into';
    if (event.shiftKey) return null;
    return {F8: 'continue', F10: 'over'}[event.key] ?? null;
}

// Sends the debugger's keys pressed anywhere in `doc` to `view` (before
// anything else in the page sees them). Gives the function that stops it.
export function attachDebuggerKeys(doc, view) {
    const listener = (event) => view.handleKey(event);
    doc.addEventListener('keydown', listener, true);
    return () => doc.removeEventListener('keydown', listener, true);
}

const NOT_TYPED = new Set(['button', 'checkbox', 'color', 'file', 'image', 'radio', 'range', 'reset', 'submit']);

// Whether keys pressed at `target` are typed into a text field (the
// editor aside).
function typingPlace(target) {
    if (!target || target.nodeType !== 1) return false;
    if (target.tagName === 'TEXTAREA') return true;
    if (target.tagName === 'INPUT') return !NOT_TYPED.has((target.type || 'text').toLowerCase());
    return target.isContentEditable && !target.closest('.cm-editor');
}

function placeWords(file, line) {
    if (!file) return 'a place without source';
    return Number.isInteger(line) && line > 0 ? `${file}:${line}` : file;
}

function stopWords(reason, place, message) {
    if (reason === 'pause') return `Paused at ${place}`;
    if (reason === 'fault') {
        const said = oneLine(message);
        return said ? `Stopped by a fault at ${place}: ${said}` : `Stopped by a fault at ${place}`;
    }
    if (reason === 'breakpoint' || reason === 'step') return `Stopped at ${place} (${reason})`;
    return `Stopped at ${place}`;
}

function oneLine(text) {
    return typeof text === 'string' ? text.replace(/\s+/g, ' ').trim() : '';
}

function text(value) {
    if (typeof value === 'string') return value;
    if (typeof value === 'number' || typeof value === 'bigint' || typeof value === 'boolean') return String(value);
    return '';
}

function cleanFrames(frames) {
    if (!Array.isArray(frames)) return [];
    return frames.filter((f) => f !== null && typeof f === 'object').map((f) => ({
        name: text(f.name) || '??',
        file: typeof f.file === 'string' && f.file ? f.file : null,
        line: Number.isInteger(f.line) && f.line > 0 ? f.line : null,
    }));
}

// Nodes as rows take them: names and values as text, no handle as null;
// what is no node is left out.
function cleanNodes(nodes) {
    if (!Array.isArray(nodes)) return [];
    return nodes.filter((n) => n !== null && typeof n === 'object').map((n) => ({
        name: text(n.name) || '?',
        value: text(n.value),
        type: text(n.type),
        handle: n.handle === undefined ? null : n.handle,
    }));
}

function element(tag, className = null, content = null) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (content !== null) e.textContent = content;
    return e;
}
