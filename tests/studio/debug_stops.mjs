// Stops in a program built by the studio's compiler at -O0 -g, without the
// studio's own stopping: the program calls an imported probe() at each
// line to stop at; inside it this harness reads the stack (V8 names each
// WebAssembly frame's function and offset in `new Error().stack`), the
// caller's frame base (the lowered __stack_pointer its prologue wrote
// back), the frame bases further out (each function's frame size, read
// from its prologue), and keeps a copy of memory. The debugger's real
// stops will take this harness's place; the table of programs and the
// comparison with gdb stay.
import {ConsoleStdout, File, OpenFile, WASI, WASIProcExit}
    from '../../studio/node_modules/@bjorn3/browser_wasi_shim/dist/index.js';
import {CXX_FLAGS, LINK_FLAGS, clang} from '../../studio/src/compiler/clang.js';
import {readDebugInfo} from '../../studio/src/debugger/debug_info.js';
import {readLineTable} from '../../studio/src/runtime/line_table.js';

export const DEBUG_FLAGS = [...CXX_FLAGS.filter((f) => f !== '-O2'), '-O0', '-g'];

// Builds `files` ({name: text}); the program's bytes.
export async function buildForDebugging(files) {
    const objects = {};
    for (const name of Object.keys(files).filter((n) => n.endsWith('.cpp')).sort()) {
        const object = name.replace(/\.cpp$/, '.o');
        const r = await clang(['clang++', ...DEBUG_FLAGS, '-c', name, '-o', object], files);
        if (!r.ok) throw new Error('compiling ' + name + ':\n' + r.messages);
        objects[object] = r.files[object];
    }
    const link = await clang(['clang++', ...LINK_FLAGS, '-Wl,--export=__stack_pointer', '-Wl,--allow-undefined',
                              ...Object.keys(objects).sort(), '-o', 'program.wasm'], objects);
    if (!link.ok) throw new Error('linking:\n' + link.messages);
    return link.files['program.wasm'];
}

// The code section's contents' start in the module, and each function
// body's start (as DWARF's low_pc counts: after the body's size).
function codeLayout(bytes) {
    const leb = (at) => {
        let value = 0;
        let shift = 0;
        for (;;) {
            const b = bytes[at++];
            value += (b & 0x7f) * 2 ** shift;
            shift += 7;
            if (!(b & 0x80)) return {value, next: at};
        }
    };
    let at = 8;
    while (at < bytes.length) {
        const id = bytes[at];
        const size = leb(at + 1);
        if (id === 10) return {codeStart: size.next};
        at = size.next + size.value;
    }
    throw new Error('no code section');
}

// The bytes a function's prologue lowers the stack pointer by (at -O0:
// global.get 0; i32.const SIZE; i32.sub, right after its locals), or 0.
export function frameSize(bytes, codeStart, low) {
    let at = codeStart + low;
    const leb = () => {
        let value = 0;
        let shift = 0;
        let b;
        do {
            b = bytes[at++];
            value += (b & 0x7f) * 2 ** shift;
            shift += 7;
        } while (b & 0x80);
        return {value, signed: b & 0x40 ? value - 2 ** shift : value};
    };
    for (let groups = leb().value; groups > 0; groups--) {
        leb();
        at++;
    }
    if (bytes[at++] !== 0x23 || leb().value !== 0) return 0; // global.get __stack_pointer
    if (bytes[at++] !== 0x41) return 0; // i32.const
    const size = leb().signed;
    return bytes[at] === 0x6b ? size : 0; // i32.sub
}

// Runs the program; at the first call of probe() from each of `lines`
// ('main.cpp:12'), keeps the stop: {at, memory (a copy), frames:
// [{name, address, frameBase, place}] innermost first, out to main}.
// Resolves to {stops: Map(at -> stop), info, exitCode, output}.
export async function runToStops(bytes, lines) {
    const info = readDebugInfo(bytes);
    const table = readLineTable(bytes);
    const {codeStart} = codeLayout(bytes);
    const wanted = new Set(lines);
    const stops = new Map();
    let instance = null;
    let output = '';
    const probe = () => {
        const limit = Error.stackTraceLimit;
        Error.stackTraceLimit = 200;
        const stack = new Error().stack;
        Error.stackTraceLimit = limit;
        const offsets = [...stack.matchAll(/wasm-function\[\d+\]:0x([0-9a-f]+)/g)].map((m) => parseInt(m[1], 16));
        if (!offsets.length) return;
        const first = table.place(offsets[0]);
        const at = first && first.file.replace(/^\//, '') + ':' + first.line;
        if (!at || !wanted.has(at) || stops.has(at)) return;
        const frames = [];
        let frameBase = instance.exports.__stack_pointer.value;
        for (const offset of offsets) {
            const address = offset - codeStart;
            const f = info.functionAt(address);
            if (!f) continue;
            const place = table.place(offset);
            frames.push({name: f.name, address, frameBase, place: place && place.file.replace(/^\//, '') + ':' + place.line});
            if (f.name === 'main') break;
            if (f.frameBase && f.frameBase.kind === 'local') frameBase += frameSize(bytes, codeStart, f.low);
        }
        stops.set(at, {at, memory: new Uint8Array(instance.exports.memory.buffer).slice(), frames});
    };
    const out = new ConsoleStdout((b) => (output += new TextDecoder().decode(b)));
    const wasi = new WASI([], [], [new OpenFile(new File(new Uint8Array(0))), out, out]);
    const module = await WebAssembly.compile(bytes);
    instance = await WebAssembly.instantiate(module, {wasi_snapshot_preview1: wasi.wasiImport, env: {probe}});
    let exitCode = 0;
    try {
        exitCode = wasi.start(instance);
    } catch (e) {
        if (!(e instanceof WASIProcExit)) throw e;
        exitCode = e.code;
    }
    return {stops, info, exitCode, output};
}
