// The page of one finished DOVRA program (program.wasm beside it), on the
// studio's runtime: the program runs in a worker, its windows, menus and
// input as the studio shows them. Its recording, DOVRA.SCR, is kept in the
// browser's storage for this page's address, written as the program writes
// it, and kept too when the page is left (the program is closed as its close
// box closes it, so a recording's last ticks are written). The address may
// ask for a replay: ?replay=SCRIPT plays that script from start-up, as
// DOVRA_REPLAY does, and the page's body then says how the run ended
// (data-exit-code).
import {WAIT_UNWOUND, missingCapability, waitRoute} from '../page/capabilities.js';
import {wireFileButtons} from '../page/file_buttons.js';
import {ensureIsolation} from '../page/isolation.js';
import {ProgramRunner} from '../page/program_runner.js';
import {ProgramView} from '../page/program_view.js';
import {LARGEST_SCRIPT} from '../runtime/script_mirror.js';
import '../page/program_view.css';
import './page.css';

const FONTS = ['LiberationSans-Regular.ttf', 'LiberationMono-Regular.ttf'];
const STORAGE_KEY = 'DOVRA.SCR ' + location.pathname;
const $ = (id) => document.getElementById(id);

// Scripts are Windows-1252 text, one byte a character.
const decode = (bytes) => new TextDecoder('windows-1252').decode(bytes);
function encode(text) {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i) & 0xFF;
    return bytes;
}

function status(text, kind = '') {
    $('dovra-status').textContent = text;
    $('dovra-status').className = kind;
}

function keepScript(bytes) {
    page.script = decode(bytes);
    try {
        localStorage.setItem(STORAGE_KEY, decode(bytes));
    } catch (e) {
        status('DOVRA.SCR could not be kept in this browser: ' + e.message, 'error');
    }
}

const page = {
    view: null,
    runner: null,
    wasm: null,
    fonts: null,
    graphicsId: null,
    framesShown: 0,
    firstFrameMs: null,
    ended: null,
    script: '', // DOVRA.SCR as the program last wrote it, or as loaded
};
window.dovraPage = page; // for the tests and the figures

function run(replay) {
    page.view.clear();
    page.graphicsId = null;
    page.ended = null;
    delete document.body.dataset.exitCode;
    page.script = localStorage.getItem(STORAGE_KEY) || '';
    const script = encode(page.script);
    const files = replay === null ? {} : {'replay.scr': encode(replay)};
    const env = replay === null ? [] : ['DOVRA_REPLAY=/replay.scr'];
    page.runner.run(page.wasm, {fonts: page.fonts, script, files, env});
    page.view.focus();
}

function ended(result) {
    page.ended = result;
    const text = result.trap ? result.trap.replace(/^t/, 'T') + '.'
        : result.exitCode === 0 ? 'The program ended.' : `The program ended with exit code ${result.exitCode}.`;
    page.view.ended(text);
    status(text, result.trap || result.exitCode ? 'error' : '');
    document.body.dataset.exitCode = result.trap ? 'trap' : String(result.exitCode);
}

function call(name, args) {
    if (name === 'createWindow' && page.graphicsId === null) {
        // The first window is the graphics window; the page takes its title.
        page.graphicsId = args[0];
        document.title = args[1];
    }
    if (name === 'present') {
        page.framesShown++;
        // From the start of the page's navigation, as the figures count it.
        if (page.firstFrameMs === null) page.firstFrameMs = performance.now();
    }
    if (name === 'finished') return;
    page.view[name](...args);
}

function output(stream, line) {
    // The replay's word on a script it cannot play is the student's to see.
    if (/^DOVRA replay:/.test(line)) status(line, 'error');
    (stream === 'err' ? console.error : console.log)(line);
}

async function loadScript(file) {
    if (file.size > LARGEST_SCRIPT) {
        status('A script of more than 16 MB is not loaded.', 'error');
        return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    keepScript(bytes);
    // The running program takes it as its DOVRA.SCR; one that has ended
    // starts again with it.
    if (!page.runner.loadScript(bytes)) run(null);
    status(`Loaded ${file.name} as DOVRA.SCR: play it with Ctrl+P.`);
    page.view.focus();
}
page.loadScript = loadScript;

function downloadScript() {
    const bytes = encode(localStorage.getItem(STORAGE_KEY) || '');
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
    link.download = 'DOVRA.SCR';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

async function start() {
    // Not isolated, the program waits another way (capabilities.js).
    await ensureIsolation();
    const problem = missingCapability();
    if (problem) {
        status('This program cannot run here: ' + problem, 'error');
        return;
    }
    const [module, fonts] = await Promise.all([
        WebAssembly.compileStreaming(fetch(waitRoute() === WAIT_UNWOUND ? 'program.unwound.wasm' : 'program.wasm')),
        Promise.all(FONTS.map(async (name) => [name, new Uint8Array(await (await fetch('fonts/' + name)).arrayBuffer())])),
    ]);
    page.wasm = module;
    page.fonts = Object.fromEntries(fonts);
    page.runner = new ProgramRunner({call, output, ended, script: keepScript},
                                    new URL('program_worker.js', document.baseURI));
    page.view = new ProgramView($('dovra-windows'), (record) => page.runner.send(record));
    $('script-download').onclick = downloadScript;
    wireFileButtons();
    $('script-load').onchange = (event) => {
        const file = event.target.files[0];
        event.target.value = '';
        if (file) loadScript(file);
    };
    // A page shown again from the back-forward cache had its program closed
    // when it was left: it starts anew.
    addEventListener('pageshow', (event) => {
        if (event.persisted) location.replace(location.href);
    });
    // Leaving the page closes the program as its close box does, and keeps
    // what it wrote as it closed.
    addEventListener('pagehide', () => {
        if (!page.runner.running) return;
        const script = page.runner.closeNow(page.graphicsId ?? 0);
        if (script) keepScript(script);
    });
    status('');
    run(new URLSearchParams(location.search).get('replay'));
}

start().catch((e) => status('The program could not start: ' + e.message, 'error'));
