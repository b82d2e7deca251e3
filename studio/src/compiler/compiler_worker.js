// The compiler's worker: loads the compiler (its download reported as
// progress) and the prebuilt package, then compiles the projects the page
// sends. It lies beside the compiler's files, which it finds next to itself.
// Asked to, it makes a compiled program unwindable at its wait (unwind.js),
// with binaryen, loaded the first time it is needed (binaryen.js beside it).
//
// The browser keeps the compiled code of a WebAssembly module beside the
// copy of it that the page's service worker keeps, but only when it
// compiled that very copy: the compiler's modules are compiled as the
// service worker serves them from its cache (on a first visit, once it has
// downloaded them), so that a later visit does not compile 75 MB again.
//
// The compiler's first run in a page is slow (the code it runs first is
// compiled as it goes): once loaded, the compiler warms up on the project
// of the last Run in this browser (else on the first example, which a
// first visit opens), as a Run would compile it, so that the first Run is
// as quick as the next, and quicker still when that project is run again
// unchanged (its objects are kept). A compile asked for meanwhile goes
// first: the warm-up stops at its next step.
import {unzipSync} from 'fflate';
import {clang} from './clang.js';
import {checkProject, compileProject} from './compile.js';
import {unwindable} from './unwind.js';

// The compiler's files, beside this worker, as its package fetches them.
const COMPILER_FILES = ['llvm.core.wasm', 'llvm.core2.wasm', 'llvm.core3.wasm', 'llvm.core4.wasm', 'llvm-resources.tar'];

// Where the last Run's project is kept for the next visit's warm-up: a
// cache of this worker's own (the service worker's are per version).
const KEPT_RUN = new URL('last-run.json', import.meta.url).href;
const KEPT_RUN_CACHE = 'dovra compiler ' + new URL('.', import.meta.url).href;

let sdk = null;

async function loadSdk() {
    const response = await fetch(new URL('../sdk.zip', import.meta.url));
    if (!response.ok) throw new Error(`the package could not be loaded (${response.status})`);
    const files = unzipSync(new Uint8Array(await response.arrayBuffer()));
    const tree = {include: {}, lib: {}};
    for (const [name, bytes] of Object.entries(files)) {
        const parts = name.split('/').filter(Boolean);
        if (!bytes.length && name.endsWith('/')) continue;
        let node = tree;
        for (const part of parts.slice(0, -1)) node = node[part] ??= {};
        node[parts[parts.length - 1]] = bytes;
    }
    return tree;
}

const compilerUrl = (file) => new URL(file, import.meta.url).href;

// Whether the browser keeps every file of the compiler (a later visit).
async function compilerKept() {
    if (!self.caches) return false;
    const found = await Promise.all(COMPILER_FILES.map((f) => caches.match(compilerUrl(f)).catch(() => null)));
    return found.every(Boolean);
}

// Downloads the compiler's files through the page's service worker, which
// keeps them, reporting the bytes as they come (the site's files.json
// gives the whole).
async function download(report) {
    const sizes = await fetch(new URL('../files.json', import.meta.url)).then((r) => r.json())
        .then((list) => Object.fromEntries(list.files.map((f) => [f.path, f.bytes]))).catch(() => ({}));
    const total = COMPILER_FILES.reduce((n, f) => n + (sizes['toolchain/' + f] ?? 0), 0);
    let done = 0;
    let told = 0;
    await Promise.all(COMPILER_FILES.map(async (file) => {
        const response = await fetch(compilerUrl(file));
        if (!response.ok) throw new Error(`${file} could not be loaded (${response.status})`);
        const reader = response.body.getReader();
        for (;;) {
            const {done: end, value} = await reader.read();
            if (end) break;
            done += value.length;
            if (done - told >= total / 200) {
                told = done;
                report(done, Math.max(total, done));
            }
        }
    }));
    report(done, Math.max(total, done));
}

// viaServiceWorker: the page's service worker serves this worker's fetches.
// Resolves to how long the compiler took to load, and its parts (ms from
// the start): the package loaded, the compiler's download (none when kept),
// its files loaded (its modules compiled).
async function load({viaServiceWorker = false} = {}) {
    const started = performance.now();
    const parts = {};
    const part = (name) => {
        parts[name] = performance.now() - started;
    };
    const report = (done, total) => postMessage({type: 'progress', done, total});
    const loadingCompiler = (async () => {
        let fetchProgress = null; // the files fetched as they are
        if (!(await compilerKept())) {
            if (viaServiceWorker) await download(report);
            else fetchProgress = ({totalLength, doneLength}) => report(doneLength, totalLength);
        }
        part('download');
        await clang(null, {}, {fetchProgress});
        part('files');
    })();
    await Promise.all([loadingCompiler, loadSdk().then((tree) => {
        sdk = tree;
        part('package');
    })]);
    return {ms: performance.now() - started, parts};
}

const isProject = (files) => !!files && typeof files === 'object' &&
    Object.values(files).every((text) => typeof text === 'string');

// The project to warm up on ({name: text}): the last Run's kept in this
// browser, else the site's first example; null when there is neither.
async function warmUpProject() {
    try {
        const files = await (await (await caches.open(KEPT_RUN_CACHE)).match(KEPT_RUN))?.json();
        if (isProject(files)) return files;
    } catch {
        // no cache here, or nothing kept
    }
    try {
        const files = (await (await fetch(new URL('../examples.json', import.meta.url))).json())[0].files;
        return isProject(files) ? files : null;
    } catch {
        return null;
    }
}

function keepRun(files) {
    self.caches?.open(KEPT_RUN_CACHE)
        .then((cache) => cache.put(KEPT_RUN, new Response(JSON.stringify(files), {headers: {'Content-Type': 'application/json'}})))
        .catch(() => {}); // (the next visit warms up on the first example)
}

let loading = null;
let warming = null;
// Compiles asked for and not yet finished: the warm-up and the checks
// give way to them; the last of them, to wait for.
let asked = 0;
let compiling = Promise.resolve();
// The latest check asked for (an older one is no longer wanted).
let latestCheck = null;
let binaryen = null;

// The warm-up, stopped before its next run of the compiler when a compile
// is asked for; the figures: how long it took, each step (ms), what it
// compiled, whether it built its program or gave way.
async function warmUp(files) {
    const started = performance.now();
    const steps = [];
    // (after the messages that came meanwhile: a compile asked for)
    const proceed = async () => {
        await new Promise((resolve) => setTimeout(resolve, 0));
        steps.push(performance.now());
        return asked === 0;
    };
    const figures = (more) => ({ms: performance.now() - started, files: Object.keys(files).sort(),
                                steps: steps.map((t, i) => (steps[i + 1] ?? performance.now()) - t), ...more});
    try {
        const result = await compileProject(files, sdk, {proceed});
        return figures({ok: result.ok, stopped: !!result.stopped});
    } catch (e) {
        return figures({ok: false, stopped: false, message: String(e && e.message || e)});
    }
}

// The program, made unwindable; how long that took.
async function unwound(wasm, debug) {
    binaryen ??= import(/* a file of its own, loaded only here */ new URL('binaryen.js', import.meta.url).href)
        .then((m) => m.default);
    const started = performance.now();
    const bytes = unwindable(await binaryen, wasm, {debug});
    return {wasm: bytes, ms: performance.now() - started};
}

onmessage = async ({data}) => {
    try {
        if (data.type === 'load') {
            const project = warmUpProject();
            loading ??= load(data);
            postMessage({type: 'loaded', ...await loading});
            warming ??= project.then((files) => files ? warmUp(files) : {ms: 0, files: [], steps: [], ok: false, stopped: false})
                .then((figures) => postMessage({type: 'warmed', ...figures}));
        } else if (data.type === 'check') {
            // A check while the student pauses: after every compile asked
            // for, stopped at its next step by a compile or a newer check;
            // what it compiles is kept for the Run that follows.
            latestCheck = data.id;
            const wanted = () => asked === 0 && latestCheck === data.id;
            if (!loading) {
                postMessage({type: 'checked', id: data.id, stopped: true});
                return;
            }
            await loading;
            await warming;
            while (asked > 0) await compiling.catch(() => {});
            const started = performance.now();
            const result = wanted() ? await checkProject(data.files, sdk, {proceed: wanted}) : {stopped: true};
            postMessage({type: 'checked', id: data.id, ms: performance.now() - started, ...result});
        } else if (data.type === 'compile') {
            asked++;
            let done;
            compiling = new Promise((resolve) => {
                done = resolve;
            });
            try {
                keepRun(data.files);
                loading ??= load();
                await loading;
                await warming; // at most its step under way
                const started = performance.now();
                const result = await compileProject(data.files, sdk, {checks: data.checks !== false, debug: !!data.debug});
                if (result.ok && data.unwind) {
                    const made = await unwound(result.wasm, !!data.debug);
                    result.wasm = made.wasm;
                    result.unwindMs = made.ms;
                }
                postMessage({type: 'compiled', id: data.id, ms: performance.now() - started, ...result},
                            [result.wasm?.buffer, result.debug?.bytes.buffer].filter(Boolean));
            } finally {
                asked--;
                done();
            }
        }
    } catch (e) {
        loading = data.type === 'load' ? null : loading;
        postMessage({type: 'failed', id: data.id, message: String(e && e.message || e)});
    }
};
