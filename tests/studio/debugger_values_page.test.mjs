// The debugger's values as the studio's page shows them, in headless
// Chromium, against gdb's for the same program built natively: each
// program of debug_programs.mjs opened from its address, its breakpoints
// set at the lines that call probe(), run; at each line's first stop, every
// frame of the call stack chosen in the panel in turn, its function's name,
// its parameters and its locals read from the panel's rows, and the
// globals asked for, compared with gdb's `bt`, `info args` and `info
// locals` there (addresses, which differ between any two runs, made
// alike; gdb_frames.mjs).
import assert from 'node:assert/strict';
import {after, before, describe, test} from 'node:test';
import {encodeProject} from '../../studio/src/projects/share.js';
import {launch, serve} from '../web/devtools.mjs';
import {PROGRAMS} from './debug_programs.mjs';
import {comparable, gdbMissing, gdbStops, normalise} from './gdb_frames.mjs';
import {LONG_WAIT, SHORT_WAIT, SITE} from './support.mjs';

const missing = gdbMissing();
// What the programs call at each stop: natively gdb_frames.mjs gives it.
const PROBE = {'probe.cpp': 'extern "C" void probe() {}\n'};
const READY = "window.studio && window.studio.runner && document.getElementById('status').textContent.startsWith('Ready')";
let server, origin, browser, page;

before(async () => {
    if (missing) return;
    ({server, origin} = await serve(SITE));
    browser = await launch();
    page = await browser.page();
    await page.send('Emulation.setDeviceMetricsOverride', {width: 1500, height: 1100, deviceScaleFactor: 1, mobile: false});
});

after(async () => {
    await browser?.close();
    server?.close();
});

// The panel's groups of rows: {Arguments: ['name = value'], ...}.
const shownRows = () => page.evaluate(`JSON.stringify(Object.fromEntries([...document.querySelectorAll('.debugger-variables > h4')]
    .map((h) => [h.textContent, [...h.nextElementSibling.querySelectorAll(':scope > li > .var-row')]
        .map((row) => row.querySelector('.var-name').textContent + ' = ' + row.querySelector('.var-value').textContent)])))`)
    .then(JSON.parse);
const place = () => page.evaluate("document.querySelector('.debugger-status')?.textContent ?? ''");

describe('the panel\'s values are gdb\'s', {skip: missing ?? false}, () => {
    for (const p of PROGRAMS) {
        test(p.name, async (t) => {
            const native = gdbStops(p.files, p.stops, p.globals);
            const expected = (text) => comparable(text).map((line) => {
                const name = line.slice(0, line.indexOf(' = '));
                const known = p.differences[name];
                return known ? name + ' = ' + normalise(known.value) : line;
            });
            // (from another page: a new address differing only in its fragment would not load anew)
            await page.send('Page.navigate', {url: 'about:blank'});
            await page.waitFor("location.href === 'about:blank'", SHORT_WAIT);
            page.send('Page.navigate', {url: `${origin}/#${encodeProject({name: p.name, files: {...p.files, ...PROBE}, script: ''})}`});
            await page.waitFor(`${READY} && window.studio.project.name === ${JSON.stringify(p.name)}`, LONG_WAIT);
            const breakpoints = {};
            for (const at of p.stops) {
                const [file, line] = at.split(':');
                (breakpoints[file] ??= []).push(Number(line));
            }
            await page.evaluate(`window.studio.editor.setBreakpoints(${JSON.stringify(breakpoints)})`);
            await page.evaluate("document.getElementById('run').click()");
            const seen = new Set();
            while (seen.size < p.stops.length) {
                await page.waitFor("/^Stopped at /.test(document.querySelector('.debugger-status')?.textContent ?? '') || " +
                                   "/^The program/.test(document.getElementById('status').textContent)", LONG_WAIT);
                const words = await place();
                const at = /^Stopped at (\S+)/.exec(words)?.[1];
                assert.ok(at, `the program ended before all its stops: ${await page.evaluate("document.getElementById('status').textContent")}`);
                if (!seen.has(at)) {
                    seen.add(at);
                    await t.test(at, async () => {
                        const theirs = native[at];
                        assert.ok(theirs, 'gdb stopped at ' + at);
                        const names = JSON.parse(await page.evaluate(
                            "JSON.stringify([...document.querySelectorAll('.debugger-stack .frame')].map((f) => f.textContent.replace(/ at .*$/, '')))"));
                        assert.deepEqual(names, theirs.frames.map((f) => f.name));
                        for (let k = 0; k < names.length; k++) {
                            await page.evaluate(`document.querySelector('.debugger-stack .frame[data-index="${k}"]').click()`);
                            await page.waitFor(`document.querySelector('.debugger-stack .frame[data-index="${k}"]')` +
                                               ".getAttribute('aria-current') === 'true'", SHORT_WAIT);
                            const rows = await shownRows();
                            const where = `frame ${k} (${names[k]}): `;
                            assert.deepEqual((rows.Arguments ?? []).map(normalise), expected(theirs.frames[k].args), where + 'info args');
                            assert.deepEqual((rows['Local variables'] ?? []).map(normalise), expected(theirs.frames[k].locals),
                                             where + 'info locals');
                            for (const name of p.globals) {
                                const row = (rows.Globals ?? []).find((r) => r.startsWith(name + ' = '));
                                assert.equal(row && normalise(row.slice(name.length + 3)), normalise(theirs.globals[name]), 'the global ' + name);
                            }
                        }
                    });
                }
                await page.evaluate("document.querySelector('.debugger-continue').click()");
                await page.waitFor(`(document.querySelector('.debugger-status')?.textContent ?? '') !== ${JSON.stringify(words)}`, SHORT_WAIT);
            }
            await page.evaluate("document.getElementById('stop').click()");
        });
    }
});
