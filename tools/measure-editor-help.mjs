// What the editor's help costs a student, in headless Chromium on the
// built studio, each figure the median of RUNS:
// - completion: from a key typed (the third letter of `DOVRA_dr`, `sc` of
//   the student's own name in the cone builder) to the list on screen;
// - signature help: from the key `,` inside a package call to its help
//   with the next argument marked;
// - errors as you type, once warm: from the last key of a mistake to its
//   mark in the editor (the pause before the check, then the check);
// - the site: the bytes the editor's help, its reference and the
//   formatter add, against another built site (--base-site DIR).
//
//   node tools/measure-editor-help.mjs [RUNS] [--base-site DIR]
//       (RUNS default 7; needs tools/studio.sh build, or DOVRA_STUDIO_SITE=<a built site>)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {launch, serve} from '../tests/web/devtools.mjs';
import {READY, studioPage} from '../tests/studio/studio_page.mjs';
import {LONG_WAIT, SITE} from '../tests/studio/support.mjs';

const args = process.argv.slice(2);
const option = (name) => {
    const at = args.indexOf(name);
    return at >= 0 ? args.splice(at, 2)[1] : null;
};
const baseSite = option('--base-site');
const RUNS = Number(args[0] || 7);
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

// In the page: text put in at the end of `line` as typed, then the time
// until `done` holds (polled every frame).
const typed = (line, text, done) => `(async () => {
    const v = window.studio.editor.view;
    const at = v.state.doc.line(${line}).to;
    v.focus();
    const started = performance.now();
    v.dispatch({changes: {from: at, insert: ${JSON.stringify(text)}}, selection: {anchor: at + ${text.length}},
                userEvent: 'input.type'});
    for (;;) {
        if (${done}) return performance.now() - started;
        if (performance.now() - started > 20000) return -1;
        await new Promise((resolve) => requestAnimationFrame(resolve));
    }
})()`;

const {server, origin} = await serve(SITE);
const browser = await launch();
const figures = {};
try {
    const page = await studioPage(browser, origin + '/', {ready: READY + ' && !!window.studio.apiHelp'});
    const reset = (text) => page.evaluate(`(() => { const v = window.studio.editor.view;
        v.dispatch({changes: {from: 0, to: v.state.doc.length, insert: ${JSON.stringify(text)}}}); })()`);
    const hello = await page.evaluate('window.studio.editor.view.state.doc.toString()');
    const lines = hello.split('\n').length;
    const samples = {completion: [], own: [], signature: [], marked: []};
    for (let i = 0; i < RUNS; i++) {
        await reset(hello + '\nint scoop_count = 0;\nvoid f() {\n    DOVRA_d\n}\n');
        samples.completion.push(await page.evaluate(typed(lines + 3, 'r',
            "document.querySelectorAll('.cm-tooltip-autocomplete li').length === 5")));
        await reset(hello + '\nint scoop_count = 0;\nvoid f() {\n    s\n}\n');
        samples.own.push(await page.evaluate(typed(lines + 3, 'c',
            "[...document.querySelectorAll('.cm-tooltip-autocomplete li')].some((l) => l.textContent.includes('scoop_count'))")));
        await reset(hello + '\nvoid f() {\n    DOVRA_draw_circle(2\n}\n');
        samples.signature.push(await page.evaluate(typed(lines + 2, ',',
            "document.querySelector('.cm-signature-help .help-current')?.textContent === 'int x'")));
        // a mistake, then its mark: the check warm (the same project checked before)
        await reset(hello.replace('return 0;', `return ${i};`));
        await page.waitFor('window.studio.editor.diagnostics?.length === 0 || true', LONG_WAIT);
        await new Promise((resolve) => setTimeout(resolve, 1500));
        samples.marked.push(await page.evaluate(typed(7, 'x',
            "window.studio.editor.diagnostics?.some((d) => d.severity === 'error')")));
        await page.evaluate('window.studio.editor.mark([])');
    }
    for (const [name, values] of Object.entries(samples)) figures[name] = median(values);
    console.log(`completion of a package call:   ${figures.completion.toFixed(1)} ms (runs: ${samples.completion.map((v) => v.toFixed(0)).join(' ')})`);
    console.log(`completion of the student's name: ${figures.own.toFixed(1)} ms`);
    console.log(`signature help on ',':          ${figures.signature.toFixed(1)} ms`);
    console.log(`a mistake marked after its key: ${figures.marked.toFixed(0)} ms (runs: ${samples.marked.map((v) => v.toFixed(0)).join(' ')})`);
} finally {
    await browser.close();
    server.close();
}

const size = (site, file) => {
    const full = path.join(site, file);
    if (!fs.existsSync(full)) return null;
    const bytes = fs.readFileSync(full);
    return {raw: bytes.length, gzip: zlib.gzipSync(bytes, {level: 9}).length};
};
const kb = (n) => (n === null ? '-' : `${(n / 1024).toFixed(1)} KB`);
const files = ['studio.js', 'toolchain/compiler_worker.js', 'program_worker.js', 'api_help.json', 'api.html',
               ...fs.readdirSync(SITE).filter((f) => /^clang[-_]format.*\.wasm$/.test(f))];
for (const file of files) {
    const now = size(SITE, file);
    const before = baseSite ? size(baseSite, file) : null;
    console.log(`${file}: ${kb(now?.raw ?? null)} (gzip ${kb(now?.gzip ?? null)})` +
                (baseSite ? `, before ${kb(before?.raw ?? null)} (gzip ${kb(before?.gzip ?? null)})` : ''));
}
