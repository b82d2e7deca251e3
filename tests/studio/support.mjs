// What the studio's tests share: the prebuilt package (build/studio/sdk),
// the repository's programs as projects, the fonts, and the native headless
// replay whose pictures the studio must equal.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {Worker} from 'node:worker_threads';
import {readPng} from '../web/png.mjs';
import {applyBoxes} from '../../studio/src/check/replay.js';
import {timedReplay} from '../../studio/src/check/timed_replay.js';
import {readTree} from '../../studio/tools/tree.mjs';

export {applyBoxes};

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const SITE = process.env.DOVRA_STUDIO_SITE || path.join(ROOT, 'build', 'studio');
export const NATIVE = process.env.DOVRA_NATIVE_BUILD || path.join(ROOT, 'build', 'linux');

// How long the browser tests wait, in seconds, for what a page does: each
// wait ends as soon as its condition holds, so a deadline costs nothing
// when the page works and only bounds how slow and busy a machine may be.
// LONG_WAIT for loading the compiler, a compile, a Run's first picture;
// SHORT_WAIT for the page's answer to one click, key or edit.
export const LONG_WAIT = 300;
export const SHORT_WAIT = 30;

export function loadSdk() {
    const dir = path.join(SITE, 'sdk');
    const library = path.join(dir, 'lib', 'libdovra.a');
    if (!fs.existsSync(library)) {
        throw new Error(`${library} is missing: build the studio first (tools/studio.sh build)`);
    }
    return {include: readTree(path.join(dir, 'include'), /\.h$/), lib: readTree(path.join(dir, 'lib'), /\.a$/)};
}

export function loadFonts() {
    const dir = path.join(SITE, 'fonts');
    const fonts = {};
    for (const name of fs.readdirSync(dir)) if (name.endsWith('.ttf')) fonts[name] = fs.readFileSync(path.join(dir, name));
    return fonts;
}

// A folder's sources as a flat project: includes of "app/x.h" become "x.h".
export function projectFrom(folder) {
    const files = {};
    for (const name of fs.readdirSync(folder)) {
        if (/\.(cpp|h)$/.test(name)) {
            files[name] = fs.readFileSync(path.join(folder, name), 'utf8').replace(/#include "app\//g, '#include "');
        }
    }
    return files;
}

// The native program's headless replay of `script`: its last picture as
// {width, height, pixels (0xRRGGBB rows)}.
export function nativeReplay(program, script) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'studio-native-'));
    try {
        fs.writeFileSync(path.join(dir, 'script.scr'), script);
        execFileSync(path.join(NATIVE, program), [], {
            cwd: dir, stdio: 'ignore',
            env: {...process.env, DOVRA_REPLAY: 'script.scr', DOVRA_REPLAY_PICTURE: 'end.png'},
        });
        return readPng(path.join(dir, 'end.png'));
    } finally {
        fs.rmSync(dir, {recursive: true, force: true});
    }
}

// How many pixels of a frame presented by the studio (0x00RRGGBB) differ
// from a native picture; -1 when their sizes differ.
export function differingPixels(frame, picture) {
    if (frame.width !== picture.width || frame.height !== picture.height) return -1;
    let count = 0;
    for (let i = 0; i < picture.pixels.length; i++) {
        if ((frame.pixels[i] & 0xFFFFFF) !== picture.pixels[i]) count++;
    }
    return count;
}

// A page that keeps what the program showed: each window's title and last frame.
export function recordingPage() {
    const windows = {};
    return {
        windows,
        graphics: () => Object.values(windows).find((w) => w.title === 'DOVRA Graphics'),
        createWindow: (id, title, width, height) => { windows[id] = {title, width, height, frames: 0}; },
        showWindow: (id, visible) => { windows[id].visible = visible; },
        resizeWindow: (id, width, height) => Object.assign(windows[id], {width, height}),
        destroyWindow: (id) => { windows[id].destroyed = true; },
        present: (id, pixels, width, height, boxes) => {
            windows[id].last = applyBoxes(windows[id].last, pixels, width, height, boxes);
            windows[id].frames++;
        },
        setMenu: (id, json) => { windows[id].menu = JSON.parse(json); },
        finished: (code) => { windows.finishedWith = code; },
    };
}

// Opens a copy of the studio's example `name` in a page (tests/web/devtools.mjs)
// through the Project menu, as a student does.
export async function openExample(page, name) {
    await page.evaluate(`(() => {
        const select = document.getElementById('projects');
        select.value = [...select.options].find((o) => o.textContent === ${JSON.stringify(name)}).value;
        select.dispatchEvent(new Event('change'));
    })()`);
    await page.waitFor(`window.studio.project.name.startsWith(${JSON.stringify(name)})`, SHORT_WAIT);
}

// The graphics window's canvas in a page or frame (anything whose
// evaluate(expression) gives the expression's value: tests/web/devtools.mjs
// or puppeteer) as {width, height, pixels (0xRRGGBB rows)}.
export async function graphicsPicture(target) {
    const p = await target.evaluate(`(() => {
        const c = document.querySelector('canvas[aria-label="DOVRA Graphics"]');
        const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        const pixels = [];
        for (let i = 0; i < data.length; i += 4) pixels.push((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
        return {width: c.width, height: c.height, pixels};
    })()`);
    return {width: p.width, height: p.height, pixels: Uint32Array.from(p.pixels)};
}

// Where to click for the package's point (x, y) of the graphics window,
// however large its picture is drawn: the whole page pixel (as a mouse or
// a finger gives) nearest that point's pixel, and the package's point
// under that page pixel's middle, which the program must get. The
// package's (0, 0) is the client area's middle pixel, y upwards. `target`
// is a page or frame, as for graphicsPicture.
export async function pagepoint(target, x, y) {
    const canvas = 'document.querySelector(\'canvas[aria-label="DOVRA Graphics"]\')';
    const [width, height] = await target.evaluate(`[${canvas}.width, ${canvas}.height]`);
    const r = await target.evaluate(`(() => { const r = ${canvas}.getBoundingClientRect();
        return {left: r.left, top: r.top, right: r.right, bottom: r.bottom}; })()`);
    const left = Math.round(r.left), top = Math.round(r.top);
    const shownWidth = Math.round(r.right) - left, shownHeight = Math.round(r.bottom) - top;
    const column = Math.floor(width / 2) + x, row = Math.floor(height / 2) - y;
    const across = Math.round((column + 0.5) * shownWidth / width - 0.5);
    const down = Math.round((row + 0.5) * shownHeight / height - 0.5);
    const under = [Math.floor((across + 0.5) * width / shownWidth) - Math.floor(width / 2),
                   Math.floor(height / 2) - Math.floor((down + 0.5) * height / shownHeight)];
    // A page pixel shows less than two of the picture's: it lands next to the point at worst.
    if (Math.abs(under[0] - x) > 1 || Math.abs(under[1] - y) > 1) throw new Error(`(${x},${y}) is not near (${under})`);
    return {at: [left + across, top + down], under};
}

// Waits until the graphics window of `target` (as for graphicsPicture)
// shows `wanted`, for at most `seconds`: a program's picture is presented
// as it draws, so a picture read at once may be one drawing short. Returns
// how many pixels differ at the end (0: it came).
export async function pictureComes(target, wanted, seconds = SHORT_WAIT) {
    return readUntil(async () => differingPixels(await graphicsPicture(target), wanted), (d) => d === 0, seconds);
}

// Calls `read` (async) until `good` holds for what it gives, for at most
// `seconds`; gives the last value read, for the caller's assertions to
// say what was wrong.
export async function readUntil(read, good, seconds = SHORT_WAIT) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
        const value = await read();
        if (good(value) || Date.now() > end) return value;
        await new Promise((r) => setTimeout(r, 100));
    }
}

// A condition for a page's waitFor: the project in front is kept in the
// browser with `text` in its file in front. The studio keeps a project a
// moment after an edit, its address written first.
export const kept = (text) => 'window.studio.store.load(window.studio.project.name).then((p) => ' +
    `!!p && p.files[window.studio.editor.active] === ${JSON.stringify(text)})`;

// Replaces the file in front of a studio's page (tests/web/devtools.mjs)
// with `text`, typed as one insertion.
export async function typeInto(page, text) {
    await page.evaluate("document.querySelector('.cm-content').focus()");
    await page.key('rawKeyDown', {key: 'a', code: 'KeyA', windowsVirtualKeyCode: 65, modifiers: 2, commands: ['selectAll']});
    await page.key('keyUp', {key: 'a', code: 'KeyA', windowsVirtualKeyCode: 65, modifiers: 2});
    await page.send('Input.insertText', {text});
    await page.waitFor(`window.studio.editor.view.state.doc.toString() === ${JSON.stringify(text)}`, SHORT_WAIT);
}

// A replay as the Check runs one: in a worker (replay_worker.mjs), with
// the grader's time limits (timed_replay.js). `wasm`: the program's bytes.
// Returns replay(script, {timeLimit}) for runChecks.
export function replayInWorker(wasm, fonts) {
    return timedReplay((message, onMessage, onError) => {
        const worker = new Worker(new URL('./replay_worker.mjs', import.meta.url));
        worker.on('message', onMessage);
        worker.once('error', (e) => onError(e.message));
        worker.postMessage(message);
        return () => worker.terminate();
    }, wasm, fonts);
}
