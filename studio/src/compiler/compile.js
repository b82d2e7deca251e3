// Compiling a student's project against the prebuilt package: each source
// file on its own (an unchanged file is not compiled again), then one link
// into a WebAssembly program. Messages come as clang prints them, and as a
// list of diagnostics (file, line, column, severity, text) for the editor.
import {CXX_FLAGS, LINK_FLAGS, clang} from './clang.js';
import {readDebugInfo} from '../debugger/debug_info.js';
import {HOOK_EXPORT, instrument} from '../debugger/instrument.js';
import {SDK, checkSource, matchPlainWords} from './check_source.js';

// Every build of a student's program: -O2, a line table (it changes no
// instruction, and places what the program was doing), each function kept
// as a frame of its own (so that a place names it: with
// -fno-inline-functions clang inlines only what is marked always_inline,
// and the line table follows that back to the student's line), and a call
// in each of the student's blocks (a loop of one
// block too) by which the runtime can stop a busy program where it is (the
// package's busy_stop.cpp). The class
// grader builds the program it grades with the same compiler and the same
// options (tools/grading/builds.py).
export const PROGRAM_FLAGS = [
    ...CXX_FLAGS.filter((f) => f !== '-Wall' && f !== '-Wextra'),
    '-gline-tables-only', '-fno-inline-functions', '-fsanitize-coverage=trace-pc,no-prune',
    // A null pointer used stops the program, as it crashes a native one
    // (WebAssembly's memory has an address 0, which reads and writes).
    '-fsanitize=null', '-fno-sanitize-recover=null',
];
// The memory of a program built with the checks: the stack (the first MiB),
// then the shadow, a byte for each 8 of the memory's most (memory_checks.cpp
// has the same offset), then the program's data and heap.
const SHADOW_OFFSET = 0x110000;
const MAX_MEMORY = 512 * 1024 * 1024;
const INITIAL_HEAP = 32 * 1024 * 1024;
// The checked build besides: the student's own code stops at a fault
// instead of running on (the package's fault_checks.cpp names it). Run
// builds it; a Check grades the build without the checks, as the grader
// does, and replays this one only to name a fault at its place.
export const CHECK_FLAGS = [
    '-fsanitize=null,bounds,signed-integer-overflow,integer-divide-by-zero,shift,return,unreachable,vla-bound,bool,enum',
    '-fno-sanitize-recover=all',
    // A struct's last array is as long as it says (C's open-ended last
    // member is no C++), so an index past it is caught too.
    '-fstrict-flex-arrays=3',
];
export const MEMORY_CHECK_FLAGS = [
    // Memory: each load and store of the student's code looks at the
    // memory's shadow first (the package's memory_checks.cpp keeps it), so
    // an index past a block, a local or a global, memory used after delete
    // and a local of a function that has returned stop the program there.
    '-fsanitize=address', '-mllvm', '-asan-mapping-offset=' + SHADOW_OFFSET,
    // The C++ library checks its containers' indexes, and says what failed.
    '-D_LIBCPP_HARDENING_MODE=_LIBCPP_HARDENING_MODE_FAST', '-fexperimental-library',
    '-D_LIBCPP_ASSERTION_SEMANTIC=_LIBCPP_ASSERTION_SEMANTIC_ENFORCE',
];
const CHECK_LINK_FLAGS = [
    '-Wl,--global-base=' + (SHADOW_OFFSET + MAX_MEMORY / 8), '-Wl,--max-memory=' + MAX_MEMORY,
    // Room for the heap from the start: an engine may collect its garbage
    // each time a memory this large grows (Node's does), and the pages not
    // used are never touched.
    '-Wl,--initial-memory=' + (SHADOW_OFFSET + MAX_MEMORY / 8 + INITIAL_HEAP),
    ...['malloc', 'free', 'calloc', 'realloc', 'aligned_alloc', 'posix_memalign', 'malloc_usable_size']
        .map((f) => '-Wl,--wrap=' + f),
    // The C library's allocator taken in from the start: wasm-ld fails an
    // assertion wrapping it while it is still only in its archive.
    '-Wl,-u,malloc',
];
const CHECKS_LIBRARY = 'libdovra_checks.a';
// A build for the debugger: the student's code unoptimised, each
// variable in memory where its DWARF says, and a full DWARF to read them
// by; the package's stops (debug_stops.cpp) linked in, which
// debugger/instrument.js calls at each of the student's statements.
const DEBUG_FLAGS = ['-O0', '-g'];
const DEBUG_LIBRARY = 'libdovra_debug.a';
const DEBUG_LINK_FLAGS = ['-Wl,--undefined=' + HOOK_EXPORT];
const SOURCE = /\.(cpp|cc|cxx)$/;

export const EXCEPTIONS_MESSAGE =
    'This program uses C++ exceptions (throw, try or catch), which programs in the studio cannot use: ' +
    'report a problem with a return value instead.';

// Sources compiled before, by their text and flags: {object (null when it
// did not compile), messages}, so that a source compiled again (a Run
// after the check made while the student paused, or a Run of the same
// code) costs nothing and says what it said the first time.
const objects = new Map();
const MAX_CACHED = 64;

// `clang:line:col: severity: text` lines of the compiler's output.
export function parseDiagnostics(output) {
    const found = [];
    for (const line of output.split('\n')) {
        const m = /^([^:\s][^:]*):(\d+):(\d+): (error|warning|note|fatal error): (.*)$/.exec(line);
        if (m) {
            found.push({file: m[1], line: +m[2], column: +m[3],
                        severity: m[4] === 'fatal error' ? 'error' : m[4], message: m[5]});
        }
    }
    return found;
}

// Whether an object defines main: as `__main_void` or `__main_argc_argv`
// (the names WebAssembly's C library gives main without and with arguments).
function hasMain(objectFiles) {
    const names = ['__main_void', '__main_argc_argv'].map((n) => new TextEncoder().encode(n));
    const contains = (bytes, name) => {
        outer: for (let i = bytes.indexOf(name[0]); i >= 0 && i + name.length <= bytes.length;
                    i = bytes.indexOf(name[0], i + 1)) {
            for (let j = 1; j < name.length; j++) if (bytes[i + j] !== name[j]) continue outer;
            return true;
        }
        return false;
    };
    return objectFiles.some((o) => names.some((n) => contains(o, n)));
}

function usesExceptions(output) {
    return /with exceptions disabled|__cxa_throw|__cxa_begin_catch|__cxa_allocate_exception/.test(output);
}

// `files`: {name: text}; `sdk`: {include: tree, lib: {'libdovra.a': bytes}};
// `checks`: false builds without CHECK_FLAGS (the build a Check grades);
// `memoryChecks`: false leaves out the memory checks alone (what their
// cost is measured against);
// `debug`: built for the debugger (the result's `debug` then holds what
// the debugger needs: the program as linked, with its DWARF, its
// statements and the offsets' map, debugger/instrument.js);
// `proceed`, asked before each run of the compiler (it may answer
// through a promise), stops the build there when it says no (the result
// then says `stopped`).
// Returns {ok, wasm (bytes, when ok), output (all messages), diagnostics}.
// The compiler's flags for the student's sources of a build.
function sourceFlags({checks, memoryChecks, debug}) {
    return [...PROGRAM_FLAGS, ...(checks ? CHECK_FLAGS : []), ...(checks && memoryChecks ? MEMORY_CHECK_FLAGS : []),
            ...(debug ? DEBUG_FLAGS : [])]
        .filter((f) => !debug || (f !== '-O2' && f !== '-gline-tables-only'));
}
// A Run's (and the check's while the student types).
export const RUN_FLAGS = sourceFlags({checks: true, memoryChecks: true, debug: false});

// Compiles each of the project's sources (or takes what an earlier
// compile of the same text made): {ok, stopped, output, built ({object
// name: bytes}), said (the sources whose compile printed something)}.
async function compileSources(files, sdk, {checks, memoryChecks, debug, proceed}) {
    const flags = sourceFlags({checks, memoryChecks, debug});
    const tree = {[SDK]: sdk};
    for (const [name, text] of Object.entries(files)) tree[name] = text;
    const sources = Object.keys(files).filter((n) => SOURCE.test(n)).sort();
    let output = '';
    let ok = true;
    const built = {};
    const said = [];
    const headers = Object.keys(files).filter((n) => !SOURCE.test(n)).sort()
        .map((n) => n + '\n' + files[n]).join('\n');
    for (const source of sources) {
        // A source's object depends on its own text and on the project's headers.
        const key = checks + ' ' + memoryChecks + ' ' + debug + '\n' + source + '\n' + files[source] + '\n' + headers;
        const object = source.replace(SOURCE, '.o');
        let compiled = objects.get(key);
        if (!compiled) {
            if (!await proceed()) return {ok: false, stopped: true, output, built, said};
            const result = await clang(['clang++', ...flags, '-I' + SDK + '/include', '-c', source,
                                        '-o', object], tree);
            compiled = {object: result.ok && result.files[object] ? result.files[object] : null, messages: result.messages};
            if (objects.size >= MAX_CACHED) objects.delete(objects.keys().next().value);
            objects.set(key, compiled);
        }
        output += compiled.messages;
        if (compiled.messages.trim()) said.push(source);
        if (compiled.object) built[object] = compiled.object;
        else ok = false;
    }
    return {ok, stopped: false, output, built, said};
}

// What the student sees of a compile's messages: each diagnostic with
// its plain words where the compiler's diagnostic has them
// (plain_words.js), read from a second look at the sources that printed
// something (their diagnostics in the compiler's machine-readable form).
async function diagnosticsOf(output, files, sdk, said, build) {
    const diagnostics = parseDiagnostics(output);
    if (!diagnostics.length || !said.length) return diagnostics;
    const explained = [];
    for (const source of said) explained.push(...await explain(files, sdk, source, sourceFlags(build)));
    return matchPlainWords(diagnostics, explained);
}

// A source's diagnostics as the compiler identifies them (the same flags,
// its machine-readable output), each with its plain words or null.
const explanations = new Map();
async function explain(files, sdk, source, flags) {
    const key = flags.join(' ') + '\n' + JSON.stringify(files) + '\n' + source;
    if (explanations.has(key)) return explanations.get(key);
    const found = await checkSource(files, sdk, source, flags);
    if (explanations.size >= MAX_CACHED) explanations.delete(explanations.keys().next().value);
    explanations.set(key, found);
    return found;
}

// The project checked as a Run would compile it, without linking, while
// the student pauses: {ok, stopped, output, diagnostics}; what it
// compiles is kept for the Run.
export async function checkProject(files, sdk, {proceed = () => true} = {}) {
    const build = {checks: true, memoryChecks: true, debug: false, proceed};
    if (!Object.keys(files).some((n) => SOURCE.test(n))) return {ok: false, stopped: false, output: '', diagnostics: []};
    const {ok, stopped, output, said} = await compileSources(files, sdk, build);
    if (stopped) return {ok: false, stopped, output, diagnostics: []};
    return {ok, stopped: false, output, diagnostics: await diagnosticsOf(output, files, sdk, said, build)};
}

export async function compileProject(files, sdk, {checks = true, memoryChecks = checks, debug = false,
                                                  proceed = () => true} = {}) {
    const build = {checks, memoryChecks, debug, proceed};
    const sources = Object.keys(files).filter((n) => SOURCE.test(n)).sort();
    if (!sources.length) {
        return {ok: false, output: 'The project has no .cpp file to compile.', diagnostics: []};
    }
    const compiled = await compileSources(files, sdk, build);
    const {built, said} = compiled;
    let {ok, output} = compiled;
    if (compiled.stopped) return {ok: false, stopped: true, output, diagnostics: []};
    if (ok) {
        // A program whose entry is WinMain takes main from the package's
        // entry point, which the C library's start refers to only weakly.
        const entry = hasMain(Object.values(built)) ? [] : ['-Wl,-u,__main_argc_argv'];
        if (!await proceed()) return {ok: false, stopped: true, output, diagnostics: []};
        const checked = checks && memoryChecks ? [...CHECK_LINK_FLAGS, SDK + '/lib/' + CHECKS_LIBRARY] : [];
        const debugged = debug ? [...DEBUG_LINK_FLAGS, SDK + '/lib/' + DEBUG_LIBRARY] : [];
        const link = await clang(['clang++', ...LINK_FLAGS, ...entry, ...Object.keys(built).sort(), ...checked,
                                  ...debugged, SDK + '/lib/libdovra.a', '-o', 'program.wasm'],
                                 {...built, [SDK]: {lib: sdk.lib}});
        output += link.messages;
        ok = link.ok && !!link.files['program.wasm'];
        const diagnostics = await diagnosticsOf(output, files, sdk, said, build);
        if (ok && debug) return {ok, ...forDebugger(link.files['program.wasm'], files), output, diagnostics};
        if (ok) return {ok, wasm: link.files['program.wasm'], output, diagnostics};
    }
    if (usesExceptions(output)) output = EXCEPTIONS_MESSAGE + '\n' + output;
    return {ok: false, output, diagnostics: await diagnosticsOf(output, files, sdk, said, build)};
}

// A program as linked for the debugger -> {wasm (able to stop at the
// student's statements), debug: {bytes (as linked, with its DWARF),
// stops, offsets}}.
function forDebugger(linked, files) {
    const info = readDebugInfo(linked);
    const names = Object.keys(files);
    const made = instrument(linked, names, (address) => info.functionAt(address)?.frameBase ?? null);
    return {wasm: made.wasm, debug: {bytes: linked, stops: made.stops, offsets: made.offsets}};
}
