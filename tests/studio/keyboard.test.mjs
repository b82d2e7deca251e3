// One whole session in the studio by the keyboard alone, in headless
// Chromium on a laptop's screen: every key goes in as the browser's own key
// event, and no element is clicked or focused by the test. Tab walks the
// page to the editor, each stop plainly marked; a program is typed, Tab
// indents in the editor and Escape then Tab leaves it; the picture is asked
// for in words; Run, the program's keys and its Run menu, Stop; another
// project chosen, its files changed and one removed from their tabs; files
// uploaded and the project downloaded through their buttons.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';
import {LONG_WAIT, SHORT_WAIT} from './support.mjs';
import {studioBrowser} from './studio_page.mjs';

const held = studioBrowser({width: 1366, height: 650});
let page; // held.page, once the tests run

const ALT = 1, CTRL = 2, SHIFT = 8;
const NAMED = {Tab: 9, Enter: 13, Escape: 27, ' ': 32, Home: 36, ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40, Delete: 46};
const CODES = {' ': 'Space'};

// A key pressed and let go, as the keyboard gives it.
async function press(key, modifiers = 0) {
    const named = Object.hasOwn(NAMED, key) && key !== ' ';
    const vk = named ? NAMED[key] : key === ' ' ? 32 : key.toUpperCase().charCodeAt(0);
    const code = CODES[key] ?? (named ? key : `Key${key.toUpperCase()}`);
    const text = key === 'Enter' ? '\r' : !named && !(modifiers & (ALT | CTRL)) ? key : undefined;
    const event = {key, code, windowsVirtualKeyCode: vk, modifiers};
    await page.key(text ? 'keyDown' : 'rawKeyDown', {...event, ...(text ? {text, unmodifiedText: text} : {})});
    await page.key('keyUp', event);
}

// Where the keyboard is: a name for it, and whether the page marks it
// plainly (an outline of 2 pixels or more on it or around it: its program
// window, its editor).
async function focused() {
    return JSON.parse(await page.evaluate(`(() => {
        const e = document.activeElement;
        let marked = false;
        for (let el = e; el && !marked; el = el.parentElement) {
            const s = getComputedStyle(el);
            marked = s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2;
        }
        const name = e.getAttribute('aria-label') || (e.getAttribute('role') === 'tab' && e.title) ||
            (/^(BUTTON|A)$/.test(e.tagName) && e.textContent.trim()) || e.id;
        return JSON.stringify({name, marked});
    })()`));
}

// Tabs on until the keyboard is on `name`; the stops passed, in order.
// In the editor, where Tab indents, Escape first.
async function tabTo(name, modifiers = 0) {
    const stops = [];
    for (let i = 0; i < 30; i++) {
        if (stops[stops.length - 1] === 'Source code') await press('Escape');
        await press('Tab', modifiers);
        const at = await focused();
        assert.ok(at.marked, `the keyboard's place is not marked on ${at.name}`);
        stops.push(at.name);
        if (at.name === name) return stops;
    }
    assert.fail(`${name} not reached by Tab: ${stops.join(' | ')}`);
}

const doc = () => page.evaluate('window.studio.editor.view.state.doc.toString()');
const statusText = () => page.evaluate("document.getElementById('status').textContent");

const PROGRAM = `#include "dovra/dovra.h"

int main() {
    DOVRA_startup(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
    DOVRA_clear_window();
    int x = 0, y = 0, kind = 0;
    char key = 0;
    while ((kind = DOVRA_next_event(&x, &y, &key)) != DOVRA_EXIT) {
        if (kind == DOVRA_KBD && key == 'g') DOVRA_draw_circle(3, 0, 0, 30);
    }
    DOVRA_shutdown();
    return 0;
}
`;

test('a whole session works by the keyboard alone', async () => {
    page = held.page;
    // From the page's start to the editor, past every control of the header.
    const stops = await tabTo('Source code');
    for (const name of ['Project', 'Rename', 'Delete', 'Upload files', 'Open assignment', 'Download project', 'About',
                        'hello.cpp', 'New file']) {
        assert.ok(stops.includes(name), `${name} is not among the stops: ${stops.join(' | ')}`);
    }

    // The program typed; Tab indents, Escape then Tab leaves for Run.
    await press('a', CTRL);
    await page.send('Input.insertText', {text: PROGRAM});
    await page.waitFor(`window.studio.editor.view.state.doc.toString() === ${JSON.stringify(PROGRAM)}`, SHORT_WAIT);
    await press('Home', CTRL);
    await press('Tab');
    assert.equal(await doc(), '    ' + PROGRAM, 'Tab indents the line');
    assert.equal((await focused()).name, 'Source code');
    await press('z', CTRL);
    await page.waitFor(`window.studio.editor.view.state.doc.toString() === ${JSON.stringify(PROGRAM)}`, SHORT_WAIT);
    await press('Escape');
    await press('Tab');
    assert.equal((await focused()).name, 'Run');

    // The picture in words, asked for; then Run: the keyboard goes to the
    // program's window, which takes the program's keys.
    await tabTo('describe');
    await press(' ');
    assert.equal(await page.evaluate("document.getElementById('describe').checked"), true);
    await tabTo('Run', SHIFT);
    await press('Enter');
    await page.waitFor("document.activeElement.getAttribute('aria-label') === 'DOVRA Graphics'", LONG_WAIT)
        .catch(async () => assert.fail(`the keyboard is on ${JSON.stringify(await focused())} after Run: ${await statusText()}`));
    assert.ok((await focused()).marked, "the graphics window is not marked as the keyboard's");
    await press('g');
    await page.waitFor("document.getElementById('picture-words').textContent.includes('circle at (0,0), radius 30')", SHORT_WAIT);

    // Its Run menu: Alt+R, the arrows, Escape; Logging chosen by its letter.
    const logging = "[...document.querySelectorAll('[role=menuitemcheckbox]')].find((r) => r.textContent.includes('Logging'))";
    await press('r', ALT);
    await page.waitFor("!!document.querySelector('[role=menu]')", SHORT_WAIT);
    await press('ArrowDown');
    assert.equal(await page.evaluate("document.querySelectorAll('[role=menu] .active').length"), 1);
    await press('Escape');
    await page.waitFor("!document.querySelector('[role=menu]')", SHORT_WAIT);
    await press('r', ALT);
    await page.waitFor(`${logging}?.getAttribute('aria-checked') === 'true'`, SHORT_WAIT);
    await press('l');
    await press('r', ALT);
    await page.waitFor(`${logging}?.getAttribute('aria-checked') === 'false'`, SHORT_WAIT);
    await press('Escape');

    // Tab is the program's; Escape then Tab leaves its window. Stop, back
    // through the page.
    await press('Tab');
    assert.equal((await focused()).name, 'DOVRA Graphics');
    await press('Escape');
    await tabTo('Stop', SHIFT);
    await press('Enter');
    await page.waitFor("document.getElementById('status').textContent === 'Stopped.'", SHORT_WAIT);

    // Another project, from the Project list by its first letters.
    await tabTo('Project', SHIFT);
    for (const letter of 'cone') await press(letter);
    await page.waitFor("window.studio.project.name.startsWith('Cone builder')", SHORT_WAIT);

    // Its files by their tabs: the arrows move along, Delete removes one.
    await tabTo(await page.evaluate('window.studio.editor.active'));
    const names = await page.evaluate('window.studio.editor.names()');
    await press('ArrowRight');
    assert.equal(await page.evaluate('window.studio.editor.active'), names[1]);
    assert.equal((await focused()).name, names[1]);
    await page.evaluate('window.confirm = () => true'); // the browser's own dialog, answered
    await press('Delete');
    await page.waitFor(`!(${JSON.stringify(names[1])} in window.studio.project.files)`, SHORT_WAIT);
    assert.ok(names.includes((await focused()).name), 'the keyboard stays on the tabs');

    // Upload and download through their buttons.
    const folder = fs.mkdtempSync(path.join(fs.realpathSync('/tmp'), 'studio-keys-'));
    try {
        await page.send('Page.setInterceptFileChooserDialog', {enabled: true});
        await page.evaluate("document.getElementById('upload').addEventListener('click', () => (window.chooserOpened = true))");
        await tabTo('Upload files', SHIFT);
        await press('Enter');
        await page.waitFor('window.chooserOpened === true', SHORT_WAIT);
        const header = path.join(folder, 'extra.h');
        fs.writeFileSync(header, 'int extra();\n');
        const {root} = await page.send('DOM.getDocument', {});
        const {nodeId} = await page.send('DOM.querySelector', {nodeId: root.nodeId, selector: '#upload'});
        await page.send('DOM.setFileInputFiles', {nodeId, files: [header]});
        await page.waitFor("window.studio.project.files['extra.h'] === 'int extra();\\n'", SHORT_WAIT);

        await page.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: folder});
        await tabTo('Download project');
        await press('Enter');
        const zip = path.join(folder, (await page.evaluate('window.studio.project.name')).replace(/[^\w.-]+/g, '_') + '.zip');
        const end = Date.now() + SHORT_WAIT * 1000;
        while (!fs.existsSync(zip) && Date.now() < end) await new Promise((r) => setTimeout(r, 100));
        assert.ok(fs.existsSync(zip), `${zip} was not downloaded`);
    } finally {
        fs.rmSync(folder, {recursive: true, force: true});
    }
    assert.deepEqual(page.errors, []);
});
