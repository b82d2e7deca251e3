// The studio's view of a running program, in headless Chromium with real
// input (the DevTools protocol's mouse and key events): presented pictures
// show pixel for pixel at 1 and 2 device pixels a pixel; clicks give client
// coordinates; keys give the records a Windows program sees and are kept
// from the browser only while the view has the keyboard; the Run menu opens
// with Alt+R or a click and sends the chosen command; the close box sends
// CLOSE; after the end nothing more reaches the program.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';
import {fileURLToPath} from 'node:url';
import {launch, serve} from '../../web/devtools.mjs';
import {readPng} from '../../web/png.mjs';
import {SHORT_WAIT} from '../support.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const ROOT = path.resolve(HERE, '..', '..', '..');
const ESBUILD = path.join(ROOT, 'studio', 'node_modules', '.bin', 'esbuild');

const CLICK = 0, KEY_DOWN = 1, KEY_UP = 2, MENU_COMMAND = 3, CLOSE = 4;
const GRAPHICS = 0, LOG = 1;
const W = 241, H = 181; // the graphics window's client size in fake_program.js
const SHIFT = 8, CTRL = 2, ALT = 1; // the protocol's modifier bits

const keyDown = (window, vk, ch = 0) => [KEY_DOWN, window, 0, 0, vk, ch, 0, 0, 0];
const keyUp = (window, vk) => [KEY_UP, window, 0, 0, vk, 0, 0, 0, 0];
const click = (window, x, y) => [CLICK, window, x, y, 0, 0, 0, 0, 0];
const command = (window, id) => [MENU_COMMAND, window, 0, 0, 0, 0, id, 0, 0];

let site, server, browser, page;

before(async () => {
    site = fs.mkdtempSync(path.join(os.tmpdir(), 'dovra-view-test-'));
    execFileSync(ESBUILD, [path.join(HERE, 'fake_program.js'), '--bundle', '--format=esm', '--loader:.css=text',
                           '--log-level=warning', `--outfile=${path.join(site, 'fake_program.js')}`]);
    fs.copyFileSync(path.join(HERE, 'page.html'), path.join(site, 'index.html'));
    const served = await serve(site);
    server = served.server;
    browser = await launch();
    page = await browser.page();
    await page.send('Emulation.setFocusEmulationEnabled', {enabled: true});
    await page.navigate(`${served.origin}/index.html`);
    await page.waitFor('window.fake', SHORT_WAIT);
});

after(async () => {
    await browser?.close();
    server?.close();
    if (site) fs.rmSync(site, {recursive: true, force: true});
});

const evaluate = (expression) => page.evaluate(expression);
const json = async (expression) => JSON.parse(await evaluate(expression));
const take = () => json('fake.take()');
const sent = async () => (await take()).sent;

// A key as the protocol types it: down (with the text it types, if any),
// then up.
function tap(key, code, vk, text, modifiers = 0) {
    const down = text === undefined ? {type: 'rawKeyDown'} : {type: 'keyDown', text, unmodifiedText: text};
    return [{...down, key, code, windowsVirtualKeyCode: vk, modifiers},
            {type: 'keyUp', key, code, windowsVirtualKeyCode: vk, modifiers}];
}
const hold = (key, code, vk, modifiers) => [{type: 'rawKeyDown', key, code, windowsVirtualKeyCode: vk, modifiers}];
const release = (key, code, vk) => [{type: 'keyUp', key, code, windowsVirtualKeyCode: vk, modifiers: 0}];
const SHIFT_DOWN = hold('Shift', 'ShiftLeft', 16, SHIFT), SHIFT_UP = release('Shift', 'ShiftLeft', 16);
const CTRL_DOWN = hold('Control', 'ControlLeft', 17, CTRL), CTRL_UP = release('Control', 'ControlLeft', 17);
const ALT_R = [...hold('Alt', 'AltLeft', 18, ALT), ...tap('r', 'KeyR', 82, undefined, ALT), ...release('Alt', 'AltLeft', 18)];
const CTRL_R = [...CTRL_DOWN, ...tap('r', 'KeyR', 82, undefined, CTRL), ...CTRL_UP];
const ESCAPE = tap('Escape', 'Escape', 27, undefined);

async function type(events) {
    for (const event of events) await page.send('Input.dispatchKeyEvent', event);
}

async function canvasBox(id) {
    return json(`fake.canvasBox(${id})`);
}

// Where the browser draws a canvas that the page's layout puts between two
// pixels (the test page does): from the whole pixel nearest its corner. The
// screenshots of assertShows hold the browser to it.
async function drawnBox(id) {
    const box = await canvasBox(id);
    return {x: Math.round(box.x), y: Math.round(box.y), width: box.width, height: box.height};
}

// A click at the middle of client pixel (x, y) of window `id` as it is drawn.
async function clickCanvas(id, x, y) {
    const box = await drawnBox(id);
    await page.click(box.x + x + 0.5, box.y + y + 0.5);
}

async function clickElement(selector) {
    const r = await json(`JSON.stringify(document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect())`);
    await page.click(r.x + r.width / 2, r.y + r.height / 2);
}

async function setScale(scale) {
    if (scale === 1) await page.send('Emulation.clearDeviceMetricsOverride');
    else await page.send('Emulation.setDeviceMetricsOverride', {width: 900, height: 700, deviceScaleFactor: scale, mobile: false});
    await page.waitFor(`window.devicePixelRatio === ${scale}`, SHORT_WAIT);
    // The emulated scale tells the page late or not at all; a real zoom
    // resizes the viewport once the new scale holds: that event, here.
    await evaluate(`dispatchEvent(new Event('resize'))`);
}

async function assertShows(id, width, height, scale, what) {
    const shown = await json(`fake.readBack(${id})`);
    assert.deepEqual(shown.device, [width * scale, height * scale], `${what}: canvas size`);
    assert.deepEqual(shown.css, [width, height], `${what}: size on the page`);
    assert.equal(shown.wrong, 0, `${what}: ${shown.wrong} device pixels differ, the first ${JSON.stringify(shown.first)}`);
    // And on the screen: not blurred, nothing moved by part of a pixel.
    const box = await drawnBox(id);
    const {data} = await page.send('Page.captureScreenshot',
                                   {format: 'png', clip: {x: box.x, y: box.y, width, height, scale: 1}});
    const file = path.join(site, 'screen.png');
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
    const screen = readPng(file);
    const expected = await json(`fake.expected(${id})`);
    assert.deepEqual([screen.width, screen.height], [width * scale, height * scale], `${what}: screenshot size`);
    let wrong = 0, first = null;
    for (let y = 0; y < screen.height; y++) {
        for (let x = 0; x < screen.width; x++) {
            const want = expected[Math.floor(y / scale) * width + Math.floor(x / scale)];
            const got = screen.pixels[y * screen.width + x];
            if (got !== want) {
                wrong++;
                first ??= {x, y, got: got.toString(16), want: want.toString(16)};
            }
        }
    }
    assert.equal(wrong, 0, `${what}: ${wrong} pixels on the screen differ, the first ${JSON.stringify(first)}`);
}

test('a presented picture shows pixel for pixel, each client pixel a whole block of device pixels', async () => {
    await evaluate('fake.start()');
    try {
        await assertShows(GRAPHICS, W, H, 1, 'at scale 1');
        // The same run on a screen of 2 device pixels a pixel (the browser
        // zoomed, the window moved to another screen).
        await setScale(2);
        await assertShows(GRAPHICS, W, H, 2, 'after the scale became 2');
        await evaluate('fake.view.resizeWindow(0, 50, 33); fake.present(0, 50, 33, 9)');
        await assertShows(GRAPHICS, 50, 33, 2, 'resized by the program at scale 2');
        await evaluate('fake.start()');
        await assertShows(GRAPHICS, W, H, 2, 'a new run at scale 2');
        await evaluate('fake.view.showWindow(1, true)');
        await assertShows(LOG, 40, 23, 2, 'the log window at scale 2');
    } finally {
        await setScale(1);
    }
    await assertShows(GRAPHICS, W, H, 1, 'back at scale 1');
});

test('a click on a canvas sends CLICK with its client coordinates and gives that window the keyboard', async () => {
    for (const scale of [1, 2]) {
        await setScale(scale);
        try {
            await evaluate('fake.start(); fake.view.showWindow(1, true)');
            const cases = [[GRAPHICS, 0, 0], [GRAPHICS, 30, 20], [GRAPHICS, W - 1, H - 1], [LOG, 39, 0], [LOG, 5, 22]];
            for (const [id, x, y] of cases) {
                await clickCanvas(id, x, y);
                assert.deepEqual(await sent(), [click(id, x, y)], `scale ${scale}, window ${id} at (${x}, ${y})`);
                assert.equal(await evaluate(`document.activeElement === fake.panel(${id}).querySelector('canvas')`), true);
                // The keyboard is that window's now.
                await type(tap('a', 'KeyA', 65, 'a'));
                assert.deepEqual(await sent(), [keyDown(id, 0x41, 0x61), keyUp(id, 0x41)]);
            }
        } finally {
            await setScale(1);
        }
    }
    // A click on a window's caption gives it the keyboard, and nothing more.
    await clickElement('.dovra-window[aria-label="DOVRA Log"] .dovra-title');
    await type(tap('a', 'KeyA', 65, 'a'));
    assert.deepEqual(await sent(), [keyDown(LOG, 0x41, 0x61), keyUp(LOG, 0x41)]);
});

test('keys typed in the view give the records a Windows program sees, kept from the browser', async () => {
    await evaluate('fake.start(); fake.view.focus()');
    const KEYS = [
        ['a', tap('a', 'KeyA', 65, 'a'), [keyDown(0, 0x41, 0x61), keyUp(0, 0x41)]],
        ['A with Shift', [...SHIFT_DOWN, ...tap('A', 'KeyA', 65, 'A', SHIFT), ...SHIFT_UP],
         [keyDown(0, 0x10), keyDown(0, 0x41, 0x41), keyUp(0, 0x41), keyUp(0, 0x10)]],
        ['Enter', tap('Enter', 'Enter', 13, '\r'), [keyDown(0, 0x0D, 13), keyUp(0, 0x0D)]],
        ['Ctrl+R', CTRL_R, [keyDown(0, 0x11), keyDown(0, 0x52, 18), keyUp(0, 0x52), keyUp(0, 0x11)]],
        ['é (French keyboard, the key 2)', tap('é', 'Digit2', 50, 'é'), [keyDown(0, 0x32, 0xE9), keyUp(0, 0x32)]],
        ['é from an input method (no key of its own)', tap('é', '', 0, 'é'), [keyDown(0, 0xE7, 0xE9), keyUp(0, 0xE7)]],
        ['Escape', ESCAPE, [keyDown(0, 0x1B, 27), keyUp(0, 0x1B)]],
    ];
    for (const [name, events, records] of KEYS) {
        await type(events);
        const {sent, keys} = await take();
        assert.deepEqual(sent, records, name);
        assert.ok(keys.length > 0 && keys.every((k) => k.prevented), `${name}: kept from the browser ${JSON.stringify(keys)}`);
    }
});

test('keys typed beside the view reach the page, never the program; keys held go up when the view loses the keyboard', async () => {
    await evaluate('fake.start(); fake.view.focus()');
    await type(SHIFT_DOWN);
    await clickElement('#editor');
    assert.deepEqual(await sent(), [keyDown(0, 0x10), keyUp(0, 0x10)], 'Shift held while the editor took the keyboard');
    await type(SHIFT_UP);
    const typed = [...tap('a', 'KeyA', 65, 'a'), ...tap('Enter', 'Enter', 13, '\r'), ...CTRL_R, ...ALT_R];
    for (const where of ['#editor', '#outside']) {
        await clickElement(where);
        await type(typed);
        const {sent, keys} = await take();
        assert.deepEqual(sent, [], `keys in ${where}`);
        assert.deepEqual(keys.filter((k) => k.prevented), [], `keys in ${where} kept from the page`);
        assert.equal(await evaluate('document.querySelector(".dovra-menu")'), null, `Alt+R in ${where} opened the menu`);
    }
    assert.equal(await evaluate('document.getElementById("editor").value'), 'a\n');
});

// The items as shown: check mark, label (mnemonic underlined), shortcut, grayed.
const SHOWN_MENU = `JSON.stringify([...document.querySelectorAll('.dovra-menu > *')].map((row) =>
    row.classList.contains('dovra-separator') ? '-' : [row.querySelector('.dovra-check').textContent,
        row.querySelector('.dovra-label').innerHTML, row.querySelector('.dovra-shortcut').textContent,
        row.classList.contains('grayed')]))`;

test('Alt+R opens the Run menu as the program keeps it: check marks, mnemonics, grayed items, shortcuts at the right', async () => {
    await evaluate('fake.start(); fake.view.focus()');
    await type(ALT_R);
    assert.deepEqual(await sent(), [keyDown(0, 0x12), keyUp(0, 0x12)], 'the program sees Alt, not R');
    assert.deepEqual(await json(SHOWN_MENU), [
        ['\u2713', '<u>A</u>nimate', 'Ctrl+A', false],
        ['', '<u>H</u>alt', 'Ctrl+H', false],
        '-',
        ['', '<u>R</u>ecord Script', 'Ctrl+R', true],
        ['', 'Co<u>s</u>t in \u20AC', '', false],
        ['', 'Salt &amp; <u>P</u>epper', '', false],
        '-',
        ['', '<u>Q</u>uit', 'Ctrl+Q', false],
    ]);
    const rights = await json(`JSON.stringify([...document.querySelectorAll('.dovra-menu .dovra-shortcut')]
        .filter((s) => s.textContent).map((s) => Math.round(s.getBoundingClientRect().right)))`);
    assert.equal(new Set(rights).size, 1, `shortcuts end at ${rights}`);
    // Below the menu bar, over the canvas.
    const [popupTop, barBottom] = await json(`JSON.stringify([document.querySelector('.dovra-menu').getBoundingClientRect().top,
        document.querySelector('.dovra-menu-bar').getBoundingClientRect().bottom])`);
    assert.ok(Math.abs(popupTop - barBottom) <= 1, `menu at ${popupTop}, bar ends at ${barBottom}`);
    // The program moves a check mark while the menu is open: shown at once.
    await evaluate(`fake.view.setMenu(0, fake.RUN_MENU.replace('"checked":true', '"checked":false')
                                              .replace('Halt\\\\tCtrl+H","checked":false', 'Halt\\\\tCtrl+H","checked":true'))`);
    assert.deepEqual((await json(SHOWN_MENU)).slice(0, 2).map((row) => row[0]), ['', '\u2713']);
    await type(ESCAPE);
    assert.equal(await evaluate('document.querySelector(".dovra-menu")'), null, 'Escape closes it');
    assert.deepEqual(await sent(), [], 'Escape in the menu is the menu\'s');
});

test('an item chosen from the Run menu sends MENU_COMMAND with its id; grayed items and Escape send nothing', async () => {
    const openByClick = async () => clickElement('.dovra-menu-title');
    const row = (n) => `.dovra-menu .dovra-item:nth-of-type(${n})`; // counts separators too
    const WAYS = [
        ['Alt+R, a click on Halt', async () => { await type(ALT_R); await clickElement(row(2)); }, 102],
        ['a click on Run, a click on Animate', async () => { await openByClick(); await clickElement(row(1)); }, 101],
        ['Alt+R, Q', async () => type([...ALT_R, ...tap('q', 'KeyQ', 81, 'q')]), 106],
        ['Alt+R, P (after an ampersand)', async () => type([...ALT_R, ...tap('p', 'KeyP', 80, 'p')]), 105],
        ['Alt+R, Down, Down (past the grayed item), Enter', async () => type([...ALT_R,
            ...tap('ArrowDown', 'ArrowDown', 40), ...tap('ArrowDown', 'ArrowDown', 40), ...tap('Enter', 'Enter', 13, '\r')]), 104],
        ['Alt+R, Up (round to the end), Enter', async () => type([...ALT_R,
            ...tap('ArrowUp', 'ArrowUp', 38), ...tap('Enter', 'Enter', 13, '\r')]), 106],
        ['Alt+R, a click on the grayed Record Script, Escape', async () => {
            await type(ALT_R);
            await clickElement(row(4));
            assert.notEqual(await evaluate('document.querySelector(".dovra-menu")'), null, 'the menu stays open');
            await type(ESCAPE);
        }, null],
        ['Alt+R, R (the grayed item\'s mnemonic), Escape', async () => type([...ALT_R,
            ...tap('r', 'KeyR', 82, 'r'), ...ESCAPE]), null],
        ['Alt+R, Alt', async () => type([...ALT_R, ...hold('Alt', 'AltLeft', 18, ALT), ...release('Alt', 'AltLeft', 18)]), null],
        ['a click on Run, a click on the canvas beside the menu', async () => {
            await openByClick();
            await clickCanvas(0, W - 1, H - 1);
        }, 'click'],
    ];
    for (const [name, choose, id] of WAYS) {
        await evaluate('fake.start()');
        // The mouse then rests where the menu opens, over its second item:
        // only a move of the mouse may take the keyboard's highlight.
        await clickCanvas(0, 60, 40);
        await take();
        await choose();
        const records = (await sent()).filter((r) => r[0] !== KEY_DOWN && r[0] !== KEY_UP);
        const expected = id === null ? [] : id === 'click' ? [click(0, W - 1, H - 1)] : [command(0, id)];
        assert.deepEqual(records, expected, name);
        assert.equal(await evaluate('document.querySelector(".dovra-menu")'), null, `${name}: the menu closed`);
        assert.equal(await evaluate(`document.activeElement === fake.panel(0).querySelector('canvas')`), true,
                     `${name}: the keyboard stays with the window`);
    }
});

test('the close box of each window sends CLOSE for that window', async () => {
    await evaluate('fake.start(); fake.view.showWindow(1, true)');
    for (const id of [GRAPHICS, LOG]) {
        const r = await json(`JSON.stringify(fake.panel(${id}).querySelector('.dovra-close').getBoundingClientRect())`);
        await page.click(r.x + r.width / 2, r.y + r.height / 2);
        assert.deepEqual(await sent(), [[CLOSE, id, 0, 0, 0, 0, 0, 0, 0]], `window ${id}`);
    }
    // The program answers by destroying them: their panels go.
    await evaluate('fake.view.destroyWindow(1); fake.view.destroyWindow(0)');
    assert.equal(await evaluate('document.querySelectorAll(".dovra-window").length'), 0);
});

test('after the end the pictures stay and nothing reaches the program; a new run takes input again', async () => {
    await evaluate('fake.start(); fake.view.focus()');
    await type(ALT_R);
    await evaluate('fake.view.ended("The program ended (exit code 0).")');
    assert.equal(await evaluate('document.querySelector(".dovra-menu")'), null, 'the open menu closed');
    assert.equal(await evaluate('document.querySelector(".dovra-view").textContent.includes("The program ended (exit code 0).")'), true);
    await take();
    await clickCanvas(0, 30, 20);
    await type([...tap('a', 'KeyA', 65, 'a'), ...CTRL_R, ...ALT_R]);
    await clickElement('.dovra-menu-title');
    await clickElement('.dovra-close');
    assert.deepEqual(await sent(), []);
    assert.equal(await evaluate('document.querySelector(".dovra-menu")'), null, 'a menu opened after the end');
    await assertShows(GRAPHICS, W, H, 1, 'after the end');
    await evaluate('fake.start()');
    assert.equal(await evaluate('document.querySelector(".dovra-view").textContent.includes("ended")'), false, 'the message went');
    await clickCanvas(0, 30, 20);
    assert.deepEqual(await sent(), [click(0, 30, 20)]);
});

test('focus() before the window appears gives it the keyboard when it does, unless the student went elsewhere', async () => {
    const CASES = [
        ['nothing else focused meanwhile', async () => {}, [keyDown(0, 0x41, 0x61), keyUp(0, 0x41)]],
        ['the editor clicked meanwhile', async () => clickElement('#editor'), []],
    ];
    for (const [name, meanwhile, records] of CASES) {
        await evaluate('fake.start({show: false}); document.activeElement.blur(); fake.view.focus()');
        await meanwhile();
        await evaluate('fake.view.showWindow(0, true)');
        await type(tap('a', 'KeyA', 65, 'a'));
        assert.deepEqual(await sent(), records, name);
    }
});
