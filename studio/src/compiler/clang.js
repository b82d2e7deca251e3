// The compiler: Clang and LLD compiled to WebAssembly (the npm package
// @yowasp/clang), run the same way in the page's worker and in Node (where
// the package is prebuilt). Files go in and out as trees: folder name ->
// tree, file name -> contents.
import {runClang, runLLVM} from '@yowasp/clang';

// The target and flags every object of the studio is built with.
export const TARGET = '--target=wasm32-wasip1';
// FreeType's rasterizer leaves a full cell pool by longjmp: setjmp and
// longjmp through WebAssembly's exception handling (the form that Node 20,
// Chromium and Firefox ESR all run).
const SJLJ = ['-mllvm', '-wasm-enable-sjlj', '-mllvm', '-wasm-use-legacy-eh'];
export const C_FLAGS = [TARGET, '-O2', '-msimd128', ...SJLJ];
export const CXX_FLAGS = [TARGET, '-std=c++17', '-O2', '-msimd128', '-fno-exceptions', '-Wall', '-Wextra', ...SJLJ];
// The package, built once for every program, at -O3: its drawing loops run
// a tenth to a fifth faster than at -O2, while a student's own code compiles
// in the page at -O2, sooner.
const libraryFlags = (flags) => flags.map((f) => (f === '-O2' ? '-O3' : f));
export const LIBRARY_C_FLAGS = libraryFlags(C_FLAGS);
export const LIBRARY_CXX_FLAGS = libraryFlags(CXX_FLAGS);
// A program's data starts above 64 KiB, as on Win32, where no pointer lies
// below it: the layer (as Win32) takes a name below 0x10000 for an atom.
// The C library's fflush is exported: after a fault the runtime writes out
// what the program printed and the library still held.
export const LINK_FLAGS = [TARGET, '-Wl,--stack-first', '-Wl,-z,stack-size=1048576', '-lsetjmp', '-Wl,--export=fflush'];

function concat(chunks) {
    const all = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
    let at = 0;
    for (const c of chunks) {
        all.set(c, at);
        at += c.length;
    }
    return all;
}

function quiet() {
    const chunks = [];
    return {
        stream: (bytes) => { if (bytes) chunks.push(bytes.slice()); },
        text: () => new TextDecoder().decode(concat(chunks)),
    };
}

// Runs clang or clang++ with `args` over `files`; {ok, files, messages}.
// With `args` null, only loads the compiler.
export async function clang(args, files, options = {}) {
    const out = quiet();
    try {
        // Without a fetchProgress of ours, the package prints its progress.
        const result = await runClang(args, files, {fetchProgress: () => {}, ...options, stdout: out.stream, stderr: out.stream});
        return {ok: true, files: result, messages: out.text()};
    } catch (e) {
        if (e && typeof e.code === 'number') return {ok: false, files: e.files, messages: out.text()};
        throw e;
    }
}

// Runs an LLVM tool (ar, wasm-ld, ...).
export async function llvm(args, files) {
    const out = quiet();
    try {
        const result = await runLLVM(args, files, {fetchProgress: () => {}, stdout: out.stream, stderr: out.stream});
        return {ok: true, files: result, messages: out.text()};
    } catch (e) {
        if (e && typeof e.code === 'number') return {ok: false, files: e.files, messages: out.text()};
        throw e;
    }
}
