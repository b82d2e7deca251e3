// A browser that lacks what programs need: the studio says in one line
// what is missing and what the student can do, Run stays off, and nothing
// waits at "Compiling…". Each capability is taken away in turn, in
// headless Chromium, before the page's own code runs. (A browser without
// shared memory, or without a way to suspend a program, still runs
// programs: browser_suspended.test.mjs, browser_unwound.test.mjs.)
import assert from 'node:assert/strict';
import {test} from 'node:test';
import {LONG_WAIT} from './support.mjs';
import {studioBrowser} from './studio_page.mjs';

const held = studioBrowser();

// [what is missing, the script that takes it away, what the page says]
const CASES = [
    ['workers', 'delete self.Worker;', /^Programs cannot run here: this browser runs no web workers, where programs run: use a recent/],
    ['WebAssembly', 'delete self.WebAssembly;', /^Programs cannot run here: WebAssembly is turned off or missing in this browser/],
    ['SIMD', 'const v = WebAssembly.validate; WebAssembly.validate = (b) => !new Uint8Array(b).includes(253) && v(b);',
     /^Programs cannot run here: this browser's WebAssembly has no SIMD/],
    ['exception handling', 'const v = WebAssembly.validate; WebAssembly.validate = (b) => !new Uint8Array(b).includes(25) && v(b);',
     /^Programs cannot run here: this browser's WebAssembly has no exception handling/],
];

test('each missing capability is said in one line, and Run stays off', async () => {
    for (const [what, script, said] of CASES) {
        const page = await held.browser.page();
        try {
            await page.send('Page.addScriptToEvaluateOnNewDocument', {source: script});
            page.send('Page.navigate', {url: held.origin + '/'});
            await page.waitFor("window.studio && /^Programs cannot run|^Ready/.test(document.getElementById('status').textContent)", LONG_WAIT);
            const status = await page.evaluate("document.getElementById('status').textContent");
            assert.match(status, said, what);
            assert.ok(!status.includes('\n'), what);
            assert.equal(await page.evaluate("document.getElementById('run').disabled"), true, what);
            // Ctrl+Enter, the other way to Run, starts nothing either.
            await page.evaluate("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', ctrlKey: true}))");
            assert.equal(await page.evaluate("document.getElementById('status').textContent"), status, what);
            assert.deepEqual(page.errors, [], what);
        } finally {
            await page.close();
        }
    }
});
