// Drives WebKitGTK's MiniBrowser through Debian's WebKitWebDriver (the
// package webkit2gtk-driver), over the W3C WebDriver protocol: enough for
// the tests to open a page, run scripts in it, click at a point and read
// back values. The driver and its browser run inside a private Xvfb
// (tools/with-xvfb.sh), on a free port of 127.0.0.1.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const DRIVER = '/usr/bin/WebKitWebDriver';
const MINIBROWSER = ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', '/usr/libexec/webkit2gtk-4.1/MiniBrowser']
    .find((f) => fs.existsSync(f));

// Why WebKit cannot be driven here, or null.
export function missing() {
    if (!fs.existsSync(DRIVER)) return `${DRIVER} is not installed (tools/setup.sh installs webkit2gtk-driver)`;
    if (!MINIBROWSER) return 'MiniBrowser is not installed (it comes with webkit2gtk-driver)';
    return null;
}

const freePort = () => new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
        const {port} = server.address();
        server.close(() => resolve(port));
    });
});

// Starts the driver and a browser session; resolves to a session object:
// navigate, execute, executeAsync, waitFor, click, close.
export async function launchWebKit() {
    const port = await freePort();
    const driver = spawn(path.join(ROOT, 'tools', 'with-xvfb.sh'), [DRIVER, `--port=${port}`, '--host=127.0.0.1'],
                         {stdio: 'ignore', detached: true});
    const base = `http://127.0.0.1:${port}`;
    const call = async (method, route, body) => {
        const response = await fetch(base + route, {method, headers: {'Content-Type': 'application/json'},
                                                    body: body === undefined ? undefined : JSON.stringify(body)});
        const answer = await response.json();
        if (answer.value && answer.value.error) throw new Error(`${answer.value.error}: ${answer.value.message}`);
        return answer.value;
    };
    let session = null;
    const end = Date.now() + 30000;
    while (!session) {
        try {
            session = await call('POST', '/session', {capabilities: {alwaysMatch: {
                'webkitgtk:browserOptions': {binary: MINIBROWSER, args: ['--automation']},
            }}});
        } catch (e) {
            if (Date.now() > end) {
                process.kill(-driver.pid, 'SIGTERM');
                throw new Error('WebKitWebDriver did not start: ' + e.message);
            }
            await new Promise((r) => setTimeout(r, 200));
        }
    }
    const id = session.sessionId;
    const browser = {
        version: session.capabilities.browserVersion,
        navigate: (url) => call('POST', `/session/${id}/url`, {url}),
        // The value of `script` (a function body: "return ...").
        execute: (script, ...args) => call('POST', `/session/${id}/execute/sync`, {script, args}),
        // Polls `expression` until it is truthy; its value, or an error after `seconds`.
        async waitFor(expression, seconds = 20) {
            const until = Date.now() + seconds * 1000;
            for (;;) {
                let value = null;
                try {
                    value = await browser.execute(`return (${expression});`);
                } catch {
                    // the page was loading again
                }
                if (value) return value;
                if (Date.now() > until) {
                    // What the page said meanwhile, if it still answers.
                    const said = await browser.execute("return document.getElementById('status')?.textContent ?? " +
                                                       "document.body?.innerText?.slice(0, 300);").catch((e) => e.message);
                    throw new Error(`timed out waiting for ${expression} (the page: ${JSON.stringify(said)})`);
                }
                await new Promise((r) => setTimeout(r, 100));
            }
        },
        // A click of the left button at (x, y) of the viewport.
        click: (x, y) => call('POST', `/session/${id}/actions`, {actions: [{
            type: 'pointer', id: 'mouse', parameters: {pointerType: 'mouse'},
            actions: [{type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport'},
                      {type: 'pointerDown', button: 0}, {type: 'pointerUp', button: 0}],
        }]}),
        setWindowSize: (width, height) => call('POST', `/session/${id}/window/rect`, {width, height}),
        async close() {
            try {
                await call('DELETE', `/session/${id}`);
            } finally {
                try {
                    process.kill(-driver.pid, 'SIGTERM');
                } catch {
                    // already gone
                }
            }
        },
    };
    return browser;
}
