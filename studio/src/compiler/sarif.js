// Clang's machine-readable diagnostics (SARIF, asked for with SARIF_FLAGS)
// read into the studio's list of diagnostics. Clang prints the JSON on
// stderr with its own lines around it ("1 warning generated."); a cut-off
// or broken output gives what could be read, never an exception.

// What makes clang print SARIF instead of text.
export const SARIF_FLAGS = ['-fdiagnostics-format=sarif', '-Wno-sarif-format-unstable'];

// `output`: all that clang printed -> [{file, line, column, endLine,
// endColumn, severity ('error'|'warning'|'note'), message, ruleId}]. line and
// column are the place clang points at (as in its text output), endLine and
// endColumn where the stretch it marks ends (the column after it, and never
// before line and column). ruleId is clang's number for the diagnostic, or
// null. A note without a place has file '' and line 0.
export function parseSarif(output) {
    return readSarif(output).diagnostics;
}

// As parseSarif, with the compiler's version ('22.1.0'; null when not said).
export function readSarif(output) {
    const read = {version: null, diagnostics: []};
    if (typeof output !== 'string') return read;
    for (const log of sarifLogs(output)) {
        for (const run of arrayOf(log.runs)) {
            if (!run || typeof run !== 'object') continue;
            const version = run.tool?.driver?.version;
            if (typeof version === 'string' && !read.version) read.version = version;
            for (const result of arrayOf(run.results)) {
                const diagnostic = fromResult(result);
                if (diagnostic) read.diagnostics.push(diagnostic);
            }
        }
    }
    return read;
}

// The SARIF logs in `output`: each JSON object that starts with `{"` and
// has runs; one cut off is read as far as its results go.
function sarifLogs(output) {
    const logs = [];
    let from = 0;
    while (from < output.length) {
        const start = output.indexOf('{', from);
        if (start < 0) break;
        if (!/^\{\s*"/.test(output.slice(start, start + 64))) {
            from = start + 1;
            continue;
        }
        const end = objectEnd(output, start);
        if (end < 0) {
            // Cut off: the results that are whole.
            const runs = partialRuns(output.slice(start));
            if (runs) logs.push({runs});
            break;
        }
        const log = parse(output.slice(start, end));
        if (log && typeof log === 'object' && Array.isArray(log.runs)) {
            logs.push(log);
            from = end;
        } else {
            from = start + 1;
        }
    }
    return logs;
}

// The index after the JSON value that opens at `start` with { or [
// (brackets inside strings skipped), or -1 when it does not end.
function objectEnd(text, start) {
    let depth = 0;
    for (let i = start; i < text.length; i++) {
        const c = text[i];
        if (c === '"') {
            for (i++; i < text.length && text[i] !== '"'; i++) if (text[i] === '\\') i++;
            if (i >= text.length) return -1;
        } else if (c === '{' || c === '[') {
            depth++;
        } else if (c === '}' || c === ']') {
            depth--;
            if (depth === 0) return i + 1;
            if (depth < 0) return -1;
        }
    }
    return -1;
}

// The whole results of a cut-off log: [{results}] or null.
function partialRuns(text) {
    const m = /"results"\s*:\s*\[/.exec(text);
    if (!m) return null;
    const results = [];
    let at = m.index + m[0].length;
    for (;;) {
        while (at < text.length && /[\s,]/.test(text[at])) at++;
        if (text[at] !== '{') break;
        const end = objectEnd(text, at);
        if (end < 0) break;
        const result = parse(text.slice(at, end));
        if (result) results.push(result);
        at = end;
    }
    return [{results}];
}

function parse(text) {
    try {
        return JSON.parse(text);
    } catch {
        return null;
    }
}

function arrayOf(value) {
    return Array.isArray(value) ? value : [];
}

// SARIF's levels; one not said is a warning.
const LEVELS = {error: 'error', warning: 'warning', note: 'note', none: 'note'};

function fromResult(result) {
    if (!result || typeof result !== 'object') return null;
    const message = typeof result.message?.text === 'string' ? result.message.text : '';
    const id = typeof result.ruleId === 'string' || typeof result.ruleId === 'number' ? String(result.ruleId) : '';
    const ruleId = /^\d+$/.test(id) ? Number(id) : null;
    const severity = Object.hasOwn(LEVELS, result.level) ? LEVELS[result.level] : 'warning';
    // Clang gives the ranges it underlines first, then its point.
    const places = arrayOf(result.locations).map(place).filter(Boolean);
    const point = places[places.length - 1];
    if (!point) {
        return {file: '', line: 0, column: 0, endLine: 0, endColumn: 0, severity, message, ruleId};
    }
    let endLine = point.endLine;
    let endColumn = point.endColumn;
    for (const p of places) {
        if (p.file === point.file && (p.endLine > endLine || (p.endLine === endLine && p.endColumn > endColumn))) {
            endLine = p.endLine;
            endColumn = p.endColumn;
        }
    }
    return {file: point.file, line: point.line, column: point.column, endLine, endColumn, severity, message, ruleId};
}

// A location's file and region; null without a usable one.
function place(location) {
    const physical = location?.physicalLocation;
    const region = physical?.region;
    const uri = physical?.artifactLocation?.uri;
    if (typeof uri !== 'string' || !region || !whole(region.startLine)) return null;
    const line = region.startLine;
    const column = whole(region.startColumn) ? region.startColumn : 1;
    let endLine = whole(region.endLine) ? region.endLine : line;
    let endColumn = whole(region.endColumn) ? region.endColumn : column;
    if (endLine < line || (endLine === line && endColumn < column)) {
        endLine = line;
        endColumn = column;
    }
    return {file: fileName(uri), line, column, endLine, endColumn};
}

function whole(n) {
    return Number.isInteger(n) && n > 0;
}

// file:///main.cpp -> main.cpp, as the project names its files.
function fileName(uri) {
    const path = uri.replace(/^file:\/\/\/?/, '');
    try {
        return decodeURIComponent(path);
    } catch {
        return path;
    }
}
