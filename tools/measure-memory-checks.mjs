// What the studio's memory checks cost (the address checks on a student's
// code, the C++ library's hardened mode, and the checked allocator of the
// package's memory_checks.cpp): each program built as Run builds it, and
// with the memory checks alone left out (compileProject's memoryChecks:
// false; the other checks kept). The two builds take turns, RUNS times each;
// prints each case's medians both ways and their ratio.
//
// In Node, by the studio's compiler and runtime:
// - compile and link: a one-file program and the cone builder, each file
//   compiled afresh;
// - runs, each as a Run in the page runs a program: in a new worker, the
//   program's bytes compiled there (made unique each time, so that no
//   compiled module is reused) and run to its first picture (the cone
//   builder, each example) or to its end (a replay of the cone builder, a
//   student's loops over arrays and a std::vector, a student's list of many
//   small blocks); the loops also run a second time in the same worker
//   (the module compiled, and its code tiered up, by the first run);
// - memory, each run in a process of its own: the program's WebAssembly
//   memory (its size, and the part of it the run touched: the resident part
//   of its mapping in /proc/self/smaps) and the growth of the process's
//   resident memory across the run (all it touched: the memory, the
//   compiled code, the runtime's notes of each block).
// In headless Chromium (unless --no-browser), on the studio page served
// from the site, each program started through the page's runner as Run
// starts it (its worker, the page drawing its pictures): the time to its
// first picture, the program's memory (its mapping in the renderer's
// /proc/PID/smaps) and the renderer's resident memory while it runs less
// after it is stopped; the list of small blocks to its end and the highest
// the renderer's resident memory rose meanwhile.
//
//   node tools/measure-memory-checks.mjs [RUNS] [--no-browser]
//       (RUNS default 5; needs tools/studio.sh build, or DOVRA_STUDIO_SITE=<a built site>)
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {Worker, isMainThread, parentPort, workerData} from 'node:worker_threads';
import {runProgram} from '../studio/src/runtime/program.js';
import {SITE, loadFonts, projectFrom, recordingPage} from '../tests/studio/support.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const SELF = fileURLToPath(import.meta.url);
const encode = (text) => new TextEncoder().encode(text);
// Thrown by the page at the program's first picture: the run ends there.
const FIRST_PICTURE = 'first picture';

// A run of `module`: to its first picture when `toFirstPicture`, else to
// its end. Returns {ms, instance} (the instance kept, so that its memory
// outlives the run).
function runOnce(module, fonts, {toFirstPicture, env = [], script = ''}) {
    let instance = null;
    const Instance = WebAssembly.Instance;
    WebAssembly.Instance = function (compiled, imports) {
        instance = new Instance(compiled, imports);
        return instance;
    };
    const page = recordingPage();
    if (toFirstPicture) {
        const present = page.present;
        page.present = (...args) => {
            present(...args);
            throw new Error(FIRST_PICTURE);
        };
    }
    const started = performance.now();
    try {
        const ended = runProgram({module, env, fonts, script: encode(script), page});
        if (ended.trap || ended.exitCode) throw new Error(JSON.stringify(ended));
        if (toFirstPicture) throw new Error('the program ended without a picture');
    } catch (e) {
        if (e.message !== FIRST_PICTURE) throw e;
    } finally {
        WebAssembly.Instance = Instance;
    }
    return {ms: performance.now() - started, instance};
}

// A timed run in a new worker: ms from the bytes to the first picture or
// the end; with `again`, of a second run of the module compiled and run
// once before in this worker.
if (!isMainThread) {
    const {bytes, fonts, how} = workerData;
    const started = performance.now();
    const module = new WebAssembly.Module(bytes);
    if (how.again) {
        runOnce(module, fonts, how);
        parentPort.postMessage({ms: runOnce(module, fonts, how).ms});
    } else {
        runOnce(module, fonts, how);
        parentPort.postMessage({ms: performance.now() - started});
    }
}

// The kB of a process's /proc/PID/status line.
const statusKb = (pid, field) =>
    Number(new RegExp(field + ':\\s+(\\d+)').exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);

// The WebAssembly memories of a process, by address: {sizeKb, residentKb}.
// The engine reserves gigabytes for each memory and makes its first part
// usable: a mapping of its own in /proc/PID/smaps, as large as the memory,
// followed by the rest of the reservation, which nothing may touch.
function wasmMemories(pid) {
    const mappings = [];
    for (const line of fs.readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
        const head = /^([0-9a-f]+)-[0-9a-f]+ (\S+) /.exec(line);
        if (head) mappings.push({at: head[1], access: head[2], sizeKb: 0, residentKb: 0});
        const field = /^(Size|Rss):\s+(\d+) kB/.exec(line);
        if (field) mappings.at(-1)[field[1] === 'Size' ? 'sizeKb' : 'residentKb'] = Number(field[2]);
    }
    const found = {};
    mappings.forEach((m, i) => {
        const rest = mappings[i + 1];
        if (m.access.startsWith('rw') && rest?.access === '---p' && rest.sizeKb >= 1 << 20) found[m.at] = m;
    });
    return found;
}

// A run's memory, in a process of its own (`--memory FILE HOW`): prints
// {memoryBytes, touchedBytes, grownBytes, made}.
if (isMainThread && process.argv[2] === '--memory') {
    const module = new WebAssembly.Module(fs.readFileSync(process.argv[3]));
    const how = JSON.parse(process.argv[4]);
    const fonts = loadFonts();
    // The blocks the run made, as the runtime hears of them.
    let made = 0;
    const Instance = WebAssembly.Instance;
    WebAssembly.Instance = function (compiled, imports) {
        const noted = imports.dovra_studio.memory_made;
        if (noted) {
            imports.dovra_studio.memory_made = () => {
                made++;
                return noted();
            };
        }
        return new Instance(compiled, imports);
    };
    const before = statusKb('self', 'VmRSS');
    const {instance} = runOnce(module, fonts, how);
    const after = statusKb('self', 'VmRSS');
    const memoryBytes = instance.exports.memory.buffer.byteLength;
    const mine = Object.values(wasmMemories('self')).filter((m) => m.sizeKb * 1024 === memoryBytes);
    if (mine.length !== 1) throw new Error(`${mine.length} mappings look like the program's memory`);
    console.log(JSON.stringify({memoryBytes, touchedBytes: mine[0].residentKb * 1024, grownBytes: (after - before) * 1024, made}));
    process.exit(0);
}

// A student's loops: sums over arrays and a std::vector, divisions, shifts, a 2-D grid.
const LOOPS = `#include <cstdio>
#include <vector>
int grid[64][64];
int values[1000];
int main() {
    std::vector<int> counts(1000);
    long long total = 0;
    for (int round = 0; round < 3000; round++) {
        for (int i = 0; i < 1000; i++) values[i] = (i * 7 + round) % 1000;
        for (int i = 0; i < 1000; i++) total += values[i] / (1 + (i & 15)) + (values[i] << 2);
        for (int i = 0; i < 1000; i++) counts[values[i]] += i & 3;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) grid[y][x] = grid[(y + 1) % 64][x] + x - y;
        total += grid[round % 64][round % 64] + counts[round % 1000];
    }
    std::printf("%lld\\n", total);
    return 0;
}
`;

// A student's list: many small blocks made with new, walked, and deleted.
const BLOCKS = `#include <cstdio>
struct Node {
    int value;
    Node *next;
};
int main() {
    long long total = 0;
    for (int round = 0; round < 2; round++) {
        Node *head = nullptr;
        for (int i = 0; i < 50000; i++) head = new Node{i + round, head};
        for (Node *n = head; n; n = n->next) total += n->value;
        while (head) {
            Node *next = head->next;
            delete head;
            head = next;
        }
    }
    std::printf("%lld\\n", total);
    return 0;
}
`;

const PICTURE = {toFirstPicture: true};
const END = {toFirstPicture: false};
const cone = projectFrom(path.join(ROOT, 'app'));
const CASES = [
    {name: 'cone builder', files: cone, how: PICTURE, browser: true},
    {name: 'bouncing ball', files: projectFrom(path.join(ROOT, 'examples/bouncing_ball')), how: PICTURE, browser: true},
    {name: 'click shapes', files: projectFrom(path.join(ROOT, 'examples/click_shapes')), how: PICTURE, browser: true},
    {name: 'traffic light (reference)', how: PICTURE, browser: true,
     files: projectFrom(path.join(ROOT, 'examples/assignments/traffic_light/reference'))},
    {name: 'cone builder, a replay of 200 ticks', files: cone,
     how: {...END, env: ['DOVRA_REPLAY=DOVRA.SCR'], script: 'DOVRA_MOUSE(-250, 233);\nDOVRA_MOUSE(-250, 163);\nDOVRA_PERIODIC(200);\nDOVRA_KBD(113);\n'}},
    {name: 'loops over arrays and a vector', files: {'main.cpp': LOOPS}, how: END},
    {name: 'loops, a second run in the same worker', files: {'main.cpp': LOOPS}, how: {...END, again: true}, noMemory: true},
    {name: 'many small blocks (2 x 50,000 new/delete)', files: {'main.cpp': BLOCKS}, how: END, browser: true},
];

// The program's bytes with a custom section of random bytes at their end:
// the same program, which no engine has compiled before.
function fresh(bytes) {
    const name = encode('fresh');
    const payload = crypto.getRandomValues(new Uint8Array(16));
    const section = [0, 1 + name.length + payload.length, name.length, ...name, ...payload];
    const out = new Uint8Array(bytes.length + section.length);
    out.set(bytes);
    out.set(section, bytes.length);
    return out;
}

function timedRun(bytes, fonts, how) {
    return new Promise((resolve, reject) => {
        const worker = new Worker(SELF, {workerData: {bytes: fresh(bytes), fonts, how}});
        worker.once('message', (result) => {
            worker.terminate();
            resolve(result.ms);
        });
        worker.once('error', reject);
    });
}

function memoryRun(bytes, how) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'memory-checks-'));
    try {
        fs.writeFileSync(path.join(dir, 'program.wasm'), bytes);
        const said = execFileSync(process.execPath, [SELF, '--memory', path.join(dir, 'program.wasm'), JSON.stringify(how)],
                                  {encoding: 'utf8'});
        return JSON.parse(said.trim().split('\n').pop());
    } finally {
        fs.rmSync(dir, {recursive: true, force: true});
    }
}

// The renderer processes of a browser (its process `root`'s descendants).
function renderers(root) {
    const children = new Map();
    for (const entry of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        try {
            const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
            const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
            children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
        } catch {
            // gone meanwhile
        }
    }
    const found = [];
    const visit = (pid) => {
        try {
            if (fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) found.push(pid);
        } catch {
            // gone meanwhile
        }
        for (const child of children.get(pid) ?? []) visit(child);
    };
    visit(root);
    return found;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The studio page in headless Chromium, Ready and its compiler warmed up;
// run(bytes, how) starts a program through the page's runner.
async function studioPage() {
    const {launch, serve} = await import('../tests/web/devtools.mjs');
    const served = await serve(SITE);
    const browser = await launch();
    const page = await browser.page();
    page.send('Page.navigate', {url: served.origin + '/'});
    await page.waitFor("window.studio && window.studio.runner && document.getElementById('status').textContent.startsWith('Ready')", 300);
    await page.waitFor('window.studio.runner.warmUp !== null', 120);
    // The end of a run, in the page's time.
    await page.evaluate(`(() => {
        const events = window.studio.runner.events;
        const ended = events.ended;
        events.ended = (result) => { window.endedAt = performance.now(); window.endedWith = result; ended(result); };
    })()`);
    await pause(2000);
    // A program's run: until its first picture, else its end. Returns
    // {ms, memoryKb, touchedKb, grownKb}: the renderer's growth is what it
    // held running less what it holds once the run is stopped; of a run
    // to its end, the highest it rose while the program ran.
    async function run(bytes, how) {
        const pids = renderers(browser.pid);
        const before = Object.fromEntries(pids.map((pid) => [pid, Object.keys(wasmMemories(pid))]));
        const rssBefore = Object.fromEntries(pids.map((pid) => [pid, statusKb(pid, 'VmRSS')]));
        const base64 = Buffer.from(fresh(bytes)).toString('base64');
        await page.evaluate(`(() => {
            const bytes = Uint8Array.from(atob(${JSON.stringify(base64)}), (c) => c.charCodeAt(0));
            window.studio.firstFrameMs = null;
            window.endedAt = null;
            window.studio.runStarted = performance.now();
            window.studio.runner.run(bytes, {fonts: window.studio.fonts, script: new Uint8Array(0)});
        })()`);
        if (how.toFirstPicture) {
            await page.waitFor('window.studio.firstFrameMs !== null', 120);
            await pause(1000);
            const ms = await page.evaluate('window.studio.firstFrameMs');
            const grown = Object.fromEntries(pids.map((pid) => [pid, statusKb(pid, 'VmRSS')]));
            let memory = null;
            let owner = null;
            for (const pid of pids) {
                for (const [at, m] of Object.entries(wasmMemories(pid))) {
                    if (!before[pid].includes(at) && (!memory || m.sizeKb > memory.sizeKb)) [memory, owner] = [m, pid];
                }
            }
            await page.evaluate('window.studio.runner.stop()');
            await pause(2500);
            return {ms, memoryKb: memory.sizeKb, touchedKb: memory.residentKb, grownKb: grown[owner] - statusKb(owner, 'VmRSS')};
        }
        let highest = 0;
        for (;;) {
            for (const pid of pids) {
                try {
                    highest = Math.max(highest, statusKb(pid, 'VmRSS') - rssBefore[pid]);
                } catch {
                    // gone meanwhile
                }
            }
            if (await page.evaluate('window.endedAt !== null')) break;
            await pause(20);
        }
        const ended = await page.evaluate('window.endedWith');
        if (ended.trap || ended.exitCode) throw new Error(JSON.stringify(ended));
        const ms = await page.evaluate('window.endedAt - window.studio.runStarted');
        await pause(2500);
        return {ms, grownKb: highest};
    }
    return {run, close: async () => {
        await browser.close();
        served.server.close();
    }};
}

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

if (isMainThread && process.argv[2] !== '--memory') {
    const {compileProject} = await import('../studio/src/compiler/compile.js');
    const {loadSdk} = await import('../tests/studio/support.mjs');
    const RUNS = Number(process.argv.slice(2).find((a) => /^\d+$/.test(a))) || 5;
    const browser = !process.argv.includes('--no-browser') && fs.existsSync('/usr/bin/chromium');
    const sdk = loadSdk();
    const fonts = loadFonts();
    const BUILDS = [true, false]; // the memory checks in, and left out

    async function build(files, memoryChecks, {afresh = true} = {}) {
        const started = performance.now();
        // A changed first line makes each compile a fresh one (no object kept from before).
        const text = afresh ? Object.fromEntries(Object.entries(files).map(([n, t]) => [n, `// ${Math.random()}\n${t}`])) : files;
        const built = await compileProject(text, sdk, {checks: true, memoryChecks});
        if (!built.ok) throw new Error(built.output);
        return {wasm: built.wasm, ms: performance.now() - started};
    }

    const times = [];  // [case, with, without] in ms
    const memory = []; // [case, what, with, without] in bytes

    // Compile and link.
    const hello = {'main.cpp': fs.readFileSync(path.join(ROOT, 'studio/examples/hello.cpp'), 'utf8')};
    await build(hello, true); // the compiler's first compile is slow: not counted
    for (const [name, files] of [['compile and link hello.cpp (one file)', hello],
                                 ['compile and link the cone builder (4 files)', cone]]) {
        const ms = {true: [], false: []};
        for (let i = 0; i < RUNS; i++) for (const checked of BUILDS) ms[checked].push((await build(files, checked)).ms);
        times.push([name, median(ms.true), median(ms.false)]);
    }

    // The runs, and their memory, in Node.
    const built = new Map();
    for (const c of CASES) {
        const wasm = {};
        for (const checked of BUILDS) wasm[checked] = (await build(c.files, checked, {afresh: false})).wasm;
        built.set(c, wasm);
        for (const checked of BUILDS) await timedRun(wasm[checked], fonts, c.how); // a first run apart
        const ms = {true: [], false: []};
        const seen = {true: [], false: []};
        for (let i = 0; i < RUNS; i++) {
            for (const checked of BUILDS) {
                ms[checked].push(await timedRun(wasm[checked], fonts, c.how));
                if (!c.noMemory) seen[checked].push(memoryRun(wasm[checked], c.how));
            }
        }
        const at = c.how.toFirstPicture ? 'first picture' : 'end';
        times.push([`${c.name}: run to its ${at}`, median(ms.true), median(ms.false)]);
        if (c.noMemory) continue;
        const of = (checked, field) => median(seen[checked].map((s) => s[field]));
        for (const [field, what] of [['memoryBytes', 'memory size'], ['touchedBytes', 'memory touched'],
                                     ['grownBytes', 'process resident growth']]) {
            memory.push([c.name, `${what} at the ${at}`, of(true, field), of(false, field)]);
        }
        memory.push([c.name, 'blocks made (the runtime told of each)', of(true, 'made'), of(false, 'made')]);
    }

    // The same programs in the studio page.
    const pageTimes = [];
    const pageMemory = [];
    if (browser) {
        const studio = await studioPage();
        try {
            for (const c of CASES.filter((c) => c.browser)) {
                const wasm = built.get(c);
                for (const checked of BUILDS) await studio.run(wasm[checked], c.how); // a first run apart
                const seen = {true: [], false: []};
                for (let i = 0; i < RUNS; i++) for (const checked of BUILDS) seen[checked].push(await studio.run(wasm[checked], c.how));
                const of = (checked, field) => median(seen[checked].map((s) => s[field]));
                const at = c.how.toFirstPicture ? 'first picture' : 'end';
                pageTimes.push([`${c.name}: Run to its ${at}`, of(true, 'ms'), of(false, 'ms')]);
                if (c.how.toFirstPicture) {
                    for (const [field, what] of [['memoryKb', 'memory size'], ['touchedKb', 'memory touched'],
                                                 ['grownKb', 'renderer resident, running less stopped']]) {
                        pageMemory.push([c.name, `${what} at the first picture`, of(true, field) * 1024, of(false, field) * 1024]);
                    }
                } else {
                    pageMemory.push([c.name, 'renderer resident, highest rise while it ran', of(true, 'grownKb') * 1024,
                                     of(false, 'grownKb') * 1024]);
                }
            }
        } finally {
            await studio.close();
        }
    }

    const mib = (bytes) => (bytes / 1048576).toFixed(1);
    const timeTable = (title, rows) => {
        console.log(`\n${title}\ncase\twith ms\twithout ms\tratio`);
        for (const [name, checked, plain] of rows) {
            console.log([name, checked.toFixed(1), plain.toFixed(1), (checked / plain).toFixed(2)].join('\t'));
        }
    };
    const memoryTable = (title, rows) => {
        console.log(`\n${title}\nprogram\tmemory\twith MiB\twithout MiB\tratio`);
        for (const [name, what, checked, plain] of rows) {
            if (what.startsWith('blocks')) console.log([name, what, checked, plain, ''].join('\t'));
            else console.log([name, what, mib(checked), mib(plain), (checked / plain).toFixed(2)].join('\t'));
        }
    };
    console.log(`node tools/measure-memory-checks.mjs ${RUNS}: medians of ${RUNS} runs each, the builds taking turns ` +
                `(site ${SITE}, ${new Date().toISOString()})`);
    timeTable('Node ' + process.version, times);
    memoryTable('Node, each run in a process of its own', memory);
    if (browser) {
        timeTable('Chromium, the studio page', pageTimes);
        memoryTable('Chromium, the studio page', pageMemory);
    }
}
