// Where a program stopped, as a student reads it: the fault in plain words,
// then the function and `file:line:column` in the student's own files, then
// the calls that led there up to main or WinMain: "array index 10 out of
// bounds for an array of 10, in pick at helper.cpp:3:12, called from main
// at main.cpp:4:13". The places come from the program's line table (its
// own files are compiled with one) and the wasm frames of the browser's
// stack trace; frames of the package, the C library and the runtime, which
// have no line table or lie in folders, are left out. Code of the C++
// library inlined into the student's function (a vector's at() or []) lies
// in the library's headers: the calls inlined lead out of it to the line
// of the student's own that called it.
import {leb as lebAt, readLineTable, sections} from './line_table.js';

// Frames a stack trace keeps; the engines keep about ten unless asked.
export const STACK_FRAMES = 100;
// Frames kept of where a block was made or freed: enough to pass the
// allocator and the C++ library's templates and reach the student's line.
export const STORY_FRAMES = 16;

// The function names of the module's "name" section, by function index
// (read from the bytes: no module is compiled for them).
export function functionNames(bytes) {
    const names = new Map();
    try {
        const custom = sections(bytes).find((s) => s.id === 0 && s.name === 'name');
        if (!custom) return names;
        const nameLength = lebAt(bytes, custom.start);
        const data = bytes.subarray(nameLength.next + nameLength.value, custom.end);
        let at = 0;
        const leb = () => {
            let value = 0;
            let shift = 0;
            let byte;
            do {
                byte = data[at++];
                value += (byte & 0x7f) * 2 ** shift;
                shift += 7;
            } while (byte & 0x80 && at < data.length);
            return value;
        };
        while (at < data.length) {
            const id = data[at++];
            const size = leb();
            const end = at + size;
            if (id === 1) {
                for (let count = leb(); count > 0 && at < end; count--) {
                    const index = leb();
                    const length = leb();
                    names.set(index, new TextDecoder().decode(data.subarray(at, at + length)));
                    at += length;
                }
            }
            at = end;
        }
    } catch {
        // No names: the places stand without them.
    }
    return names;
}

// The names the C library gives main, by its parameters.
const MAIN = new Set(['__original_main', '__main_argc_argv', '__main_void']);

// A function's name without its parameters, nor a template's return type:
// "Scene::draw(int) const" -> "Scene::draw", "int halve<int>(int, int)" -> "halve<int>".
export function shortName(name) {
    if (MAIN.has(name)) return 'main';
    let depth = 0;
    let end = name.length;
    let start = 0;
    for (let i = 0; i < name.length; i++) {
        const before = name.slice(0, i);
        const operator = /\boperator[<>=-]*$/.test(before); // operator<<, operator->, ...
        if (name[i] === '<' && !operator) depth++;
        else if (name[i] === '>' && depth > 0 && !operator) depth--;
        else if (name[i] === ' ' && depth === 0 && !before.endsWith('operator')) start = i + 1;
        else if (name[i] === '(' && depth === 0 && i > 0 && !before.endsWith('operator')) {
            end = i;
            break;
        }
    }
    return name.slice(start, end);
}

// The wasm frames of a stack trace, innermost first: [{index, offset}].
// Chromium and Node write "wasm-function[12]:0x3a4", Firefox and WebKit too.
export function wasmFrames(stack) {
    return [...String(stack || '').matchAll(/wasm-function\[(\d+)\]:0x([0-9a-f]+)/gi)]
        .map((m) => ({index: Number(m[1]), offset: parseInt(m[2], 16)}));
}

// A file's name as the project has it: the compiler writes a header
// included from beside a source as "./shapes.h".
export const fileName = (file) => file.replace(/^(\.\/)+/, '');
// A project's files have no folders: a place in a folder is not the student's.
export const isStudents = (file) => !!file && !fileName(file).includes('/');

// The student's frames of a stack trace: [{function, file, line, column}].
export function studentPlaces(bytes, stack) {
    return studentPlacer(bytes)(stack);
}

// studentPlaces for many stack traces of one program: its line table and
// names are read once, at the first trace that has wasm frames.
export function studentPlacer(bytes) {
    let table = null;
    let names = null;
    return (stack) => {
        const frames = wasmFrames(stack);
        if (!bytes || frames.length === 0) return [];
        table ??= readLineTable(bytes);
        names ??= functionNames(bytes);
        return placesOf(frames, table, names);
    };
}

function placesOf(frames, table, names) {
    const places = [];
    for (const frame of frames) {
        const name = names.get(frame.index);
        // The frame's place, then the calls inlined that it lies in, innermost first.
        const chain = table.places(frame.offset);
        chain.forEach((place, i) => {
            if (!isStudents(place.file)) return;
            // The outermost lies in the frame's own function, which the name
            // section names in full (Shape::side, where DWARF says only side).
            const own = i === chain.length - 1;
            places.push({function: (own && name ? shortName(name) : place.function) ?? null,
                         file: fileName(place.file), line: place.line, column: place.column});
        });
    }
    return places;
}

// "a.cpp:3:12", or "a.cpp:3" where the column is not known.
export const where = (p) => `${p.file}:${p.line}${p.column ? ':' + p.column : ''}`;
const placeText = (p) => `${p.function ? `in ${p.function} ` : ''}at ${where(p)}`;

// The one line: "KIND, in f at a.cpp:3:12, called from main at main.cpp:4:13".
// A run of calls from one place (recursion) is written once.
export function faultText(kind, places) {
    const parts = [kind];
    places.forEach((place, i) => {
        const previous = places[i - 1];
        if (previous && previous.file === place.file && previous.line === place.line &&
            previous.column === place.column && previous.function === place.function) {
            if (!parts[parts.length - 1].endsWith('(again and again)')) parts[parts.length - 1] += ' (again and again)';
            return;
        }
        parts.push(i === 0 ? placeText(place) : `called from ${place.function ? place.function + ' ' : ''}at ${where(place)}`);
    });
    return parts.join(', ');
}

// A memory fault's words name where its block was made ("{made}") and
// freed ("{freed}"): " at helper.cpp:5", the student's line that did it, or
// nothing when no place on that stack is the student's. Lines only: the
// grader names them so too.
export function withStory(kind, bytes, story) {
    const at = (stack) => {
        const first = stack ? studentPlaces(bytes, stack)[0] : null;
        return first ? ` at ${first.file}:${first.line}` : '';
    };
    return kind.replace('{made}', at(story && story.made)).replace('{freed}', at(story && story.freed));
}

// The report of a fault: {kind, text, places}. `kind` is the fault in words;
// `check` is what a failed check handed the runtime ({file, line, column},
// with the stack trace at that moment, and a memory fault's story), else
// `stack` is the trap's.
export function faultReport({kind, bytes, stack, check = null}) {
    if (check) kind = withStory(kind, bytes, check.story);
    let places = studentPlaces(bytes, check ? check.stack : stack);
    if (check && isStudents(check.file)) {
        // The check's own place is exact; its function is the first frame's.
        const first = places[0];
        places = [{function: first ? first.function : null, file: fileName(check.file), line: check.line,
                   column: check.column}, ...places.slice(1)];
    }
    return {kind, text: faultText(kind, places), places};
}

// Where a program was busy when it was stopped (at its time limit, or by
// Stop), as the student reads it: "still running in spin at main.cpp:12,
// called from main at main.cpp:30", or null when no place is the
// student's. Lines only: the grader names them so too.
export function busyReport({bytes, stack}) {
    const places = studentPlaces(bytes, stack).map((p) => ({...p, column: 0}));
    if (!places.length) return null;
    return {text: 'still running ' + faultText('', places).replace(/^, /, ''), places};
}
