// Breakpoints and the debugger's stop line in a CodeMirror editor: a gutter
// of red dots before the line numbers (a click on either, or F9 on the
// cursor's line, sets or clears one), kept in each file's EditorState so
// that they move with their lines as the text is edited, and the line where
// the program stopped: a background and an arrow in the gutter until the
// file is edited.
import {RangeSet, StateEffect, StateField} from '@codemirror/state';
import {Decoration, EditorView, GutterMarker, gutter, gutterLineClass, keymap, lineNumbers} from '@codemirror/view';

class BreakpointMarker extends GutterMarker {
    eq(other) {
        return other instanceof BreakpointMarker;
    }

    toDOM() {
        const dot = document.createElement('span');
        dot.className = 'cm-breakpoint-dot';
        dot.textContent = '●';
        return dot;
    }
}

class StopMarker extends GutterMarker {
    eq(other) {
        return other instanceof StopMarker;
    }

    toDOM() {
        const arrow = document.createElement('span');
        arrow.className = 'cm-stop-arrow';
        arrow.textContent = '➜';
        return arrow;
    }
}

const breakpointMarker = new BreakpointMarker();
const stopMarker = new StopMarker();
const stopGutterLine = new class extends GutterMarker {
    elementClass = 'cm-stop-gutter-line';
}();
const stopLineDecoration = Decoration.line({class: 'cm-stop-line'});

// toggle: the start of a line whose breakpoint goes on or off; replace: the
// line numbers (from 1) that are to hold the breakpoints, all others off.
const toggleEffect = StateEffect.define({map: (pos, changes) => changes.mapPos(pos)});
const replaceEffect = StateEffect.define();
// The start of the line where the program stopped, or null.
const stopEffect = StateEffect.define({map: (pos, changes) => (pos === null ? null : changes.mapPos(pos))});

// The breakpoints: one marker at the start of each line that holds one.
const breakpointField = StateField.define({
    create: () => RangeSet.empty,
    update(set, tr) {
        if (tr.docChanged) set = mapThrough(set, tr.startState.doc, tr.changes, tr.state.doc);
        for (const effect of tr.effects) {
            if (effect.is(toggleEffect)) {
                const start = tr.state.doc.lineAt(effect.value).from;
                const starts = positions(set);
                set = markersAt(starts.includes(start) ? starts.filter((p) => p !== start) : [...starts, start]);
            } else if (effect.is(replaceEffect)) {
                const doc = tr.state.doc;
                set = markersAt(validLines(effect.value, doc.lines).map((n) => doc.line(n).from));
            }
        }
        return set;
    },
});

const stopField = StateField.define({
    create: () => null,
    update(pos, tr) {
        if (tr.docChanged) pos = null;
        for (const effect of tr.effects) if (effect.is(stopEffect)) pos = effect.value;
        return pos;
    },
    provide: (field) => [
        EditorView.decorations.from(field, (pos) => (pos === null ? Decoration.none : Decoration.set([stopLineDecoration.range(pos)]))),
        gutterLineClass.from(field, (pos) => (pos === null ? RangeSet.empty : RangeSet.of([stopGutterLine.range(pos)]))),
    ],
});

function positions(set) {
    const starts = [];
    for (const cursor = set.iter(); cursor.value; cursor.next()) starts.push(cursor.from);
    return starts;
}

function markersAt(starts) {
    return RangeSet.of([...new Set(starts)].sort((a, b) => a - b).map((p) => breakpointMarker.range(p)));
}

// The whole numbers from 1 to `last` among `lines`, sorted, each once;
// anything else given is left out.
export function validLines(lines, last) {
    if (!Array.isArray(lines)) return [];
    const kept = lines.filter((n) => Number.isInteger(n) && n >= 1 && n <= last);
    return [...new Set(kept)].sort((a, b) => a - b);
}

// The breakpoints after an edit. A breakpoint stays with its line's text
// (Enter at the line's start moves it down with the text); a line joined to
// the one above takes its breakpoint there; a line deleted whole, with its
// line break, loses it.
function mapThrough(set, before, changes, after) {
    if (set.size === 0) return set;
    const changed = [];
    changes.iterChangedRanges((fromA, toA) => {
        if (toA > fromA) changed.push([fromA, toA]);
    });
    const old = positions(set);
    const starts = [];
    for (const start of old) {
        const line = before.lineAt(start);
        const last = line.to === before.length;
        const from = last && line.from > 0 ? line.from - 1 : line.from;
        const to = last ? line.to : line.to + 1;
        if (to > from && changed.some(([a, b]) => a <= from && b >= to)) continue;
        starts.push(after.lineAt(changes.mapPos(start, 1)).from);
    }
    const unique = [...new Set(starts)].sort((a, b) => a - b);
    if (unique.length === old.length && unique.every((p, i) => p === old[i])) return set;
    return markersAt(unique);
}

// The line numbers (from 1) that hold breakpoints, in order.
export function breakpointLines(state) {
    const set = state.field(breakpointField, false);
    return set ? positions(set).map((pos) => state.doc.lineAt(pos).number) : [];
}

// A transaction's effect that puts the breakpoints on exactly these lines
// (numbers from 1; those outside the text are dropped).
export function setBreakpointLines(lines) {
    return replaceEffect.of(lines);
}

// A transaction's effect that marks where the program stopped (a line
// number from 1, kept within the text), or clears the mark (null).
export function setStopLine(doc, line) {
    if (line === null || !Number.isFinite(line)) return stopEffect.of(null);
    return stopEffect.of(doc.line(Math.min(Math.max(Math.trunc(line), 1), doc.lines)).from);
}

// The line number where the stop is marked, or null.
export function stopLine(state) {
    const pos = state.field(stopField, false);
    return pos === null || pos === undefined ? null : state.doc.lineAt(pos).number;
}

// Whether an update changed the breakpoints (set, cleared, or moved).
export function breakpointsChanged(update) {
    return update.startState.field(breakpointField, false) !== update.state.field(breakpointField, false);
}

// The extension. onToggle(line, isSet) after the student sets or clears a
// breakpoint (a click or F9), line a number from 1.
export function breakpointGutter({onToggle = () => {}} = {}) {
    const toggle = (view, pos) => {
        const line = view.state.doc.lineAt(pos);
        const wasSet = positions(view.state.field(breakpointField)).includes(line.from);
        view.dispatch({effects: toggleEffect.of(line.from)});
        onToggle(line.number, !wasSet);
        return true;
    };
    const mousedown = (view, line, event) => event.button === 0 && toggle(view, line.from);
    return [
        breakpointField,
        stopField,
        gutter({
            class: 'cm-breakpoint-gutter',
            markers: (view) => {
                const pos = view.state.field(stopField);
                return pos === null ? view.state.field(breakpointField) : [view.state.field(breakpointField), RangeSet.of([stopMarker.range(pos)])];
            },
            initialSpacer: () => breakpointMarker,
            domEventHandlers: {mousedown},
        }),
        lineNumbers({domEventHandlers: {mousedown}}),
        keymap.of([{key: 'F9', preventDefault: true, run: (view) => toggle(view, view.state.selection.main.head)}]),
    ];
}
