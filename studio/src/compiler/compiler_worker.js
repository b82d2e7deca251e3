// The compiler's worker: loads the compiler (its download reported as
// progress) and the prebuilt package, then compiles the projects the page
// sends. It lies beside the compiler's files, which it finds next to itself.
// Asked to, it makes a compiled program unwindable at its wait (unwind.js),
// with binaryen, loaded the first time it is needed (binaryen.js beside it).
import {unzipSync} from 'fflate';
import {clang} from './clang.js';
import {compileProject} from './compile.js';
import {unwindable} from './unwind.js';

let sdk = null;

async function load() {
    const response = await fetch(new URL('../sdk.zip', import.meta.url));
    if (!response.ok) throw new Error(`the package could not be loaded (${response.status})`);
    const files = unzipSync(new Uint8Array(await response.arrayBuffer()));
    sdk = {include: {}, lib: {}};
    for (const [name, bytes] of Object.entries(files)) {
        const parts = name.split('/').filter(Boolean);
        if (!bytes.length && name.endsWith('/')) continue;
        let node = sdk;
        for (const part of parts.slice(0, -1)) node = node[part] ??= {};
        node[parts[parts.length - 1]] = bytes;
    }
    // The first run loads the compiler's module and its files.
    const started = performance.now();
    const result = await clang(['clang++', '--version'], {}, {
        fetchProgress: ({totalLength, doneLength}) =>
            postMessage({type: 'progress', done: doneLength, total: totalLength}),
    });
    if (!result.ok) throw new Error('the compiler does not start: ' + result.messages);
    return performance.now() - started;
}

let loading = null;
let binaryen = null;

// The program, made unwindable; how long that took.
async function unwound(wasm) {
    binaryen ??= import(/* a file of its own, loaded only here */ new URL('binaryen.js', import.meta.url).href)
        .then((m) => m.default);
    const started = performance.now();
    const bytes = unwindable(await binaryen, wasm);
    return {wasm: bytes, ms: performance.now() - started};
}

onmessage = async ({data}) => {
    try {
        if (data.type === 'load') {
            loading ??= load();
            postMessage({type: 'loaded', ms: await loading});
        } else if (data.type === 'compile') {
            loading ??= load();
            await loading;
            const started = performance.now();
            const result = await compileProject(data.files, sdk);
            if (result.ok && data.unwind) {
                const made = await unwound(result.wasm);
                result.wasm = made.wasm;
                result.unwindMs = made.ms;
            }
            postMessage({type: 'compiled', id: data.id, ms: performance.now() - started, ...result},
                        result.wasm ? [result.wasm.buffer] : []);
        }
    } catch (e) {
        loading = data.type === 'load' ? null : loading;
        postMessage({type: 'failed', id: data.id, message: String(e && e.message || e)});
    }
};
