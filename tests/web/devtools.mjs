// Headless Chromium driven through the DevTools protocol over a pair of
// pipes (--remote-debugging-pipe: no network port, no WebSocket, so any
// Node from Debian 12's on will do, no packages), and a static file server
// on 127.0.0.1: what the browser tests of the web pages stand on.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
    '.data': 'application/octet-stream', '.txt': 'text/plain; charset=utf-8', '.css': 'text/css',
    '.json': 'application/json', '.tar': 'application/x-tar', '.zip': 'application/zip'
};

// Serves `root` on 127.0.0.1 at a free port (or `port`); resolves to
// {server, origin}. Each answer says Cache-Control: no-store unless
// `cacheable`, which answers as a plain static host does (python3 -m
// http.server: no caching rule, a Last-Modified), so that the browser may
// keep its pages in the back-forward cache. With `precompressed`, a file's
// compressed copy beside it (FILE.br, FILE.gz) goes in its place to a
// request that accepts its encoding, as nginx's brotli_static and
// gzip_static send it.
export function serve(root, {cacheable = false, port = 0, precompressed = false} = {}) {
    const server = http.createServer((request, response) => {
        const url = new URL(request.url, 'http://127.0.0.1');
        const file = path.join(root, path.normalize(decodeURIComponent(url.pathname)));
        const target = file.endsWith(path.sep) ? path.join(file, 'index.html') : file;
        if (!target.startsWith(root) || !fs.existsSync(target) || !fs.statSync(target).isFile()) {
            response.writeHead(404);
            response.end('not found');
            return;
        }
        const accepted = (request.headers['accept-encoding'] || '').split(',').map(e => e.trim().split(';')[0]);
        const encoding = precompressed ? ['br', 'gzip'].find(e =>
            accepted.includes(e) && fs.existsSync(target + (e === 'br' ? '.br' : '.gz'))) : undefined;
        const sent = encoding ? target + (encoding === 'br' ? '.br' : '.gz') : target;
        response.writeHead(200, {
            'Content-Type': TYPES[path.extname(target)] || 'application/octet-stream',
            ...(precompressed ? {'Content-Length': fs.statSync(sent).size, 'Vary': 'Accept-Encoding'} : {}),
            ...(encoding ? {'Content-Encoding': encoding} : {}),
            ...(cacheable ? {'Last-Modified': fs.statSync(target).mtime.toUTCString()} : {'Cache-Control': 'no-store'})
        });
        fs.createReadStream(sent).pipe(response);
    });
    return new Promise((resolve, reject) => {
        server.on('error', reject);
        server.listen(port, '127.0.0.1', () =>
            resolve({server, origin: `http://127.0.0.1:${server.address().port}`}));
    });
}

// Starts Debian's chromium headless with a new empty profile, or with the
// folder `profile` (kept when the browser closes: a later start with it is
// the same browser come back, its caches full); resolves to a browser
// object: page(), close().
export async function launch(executable = '/usr/bin/chromium', {profile: kept = null} = {}) {
    if (!fs.existsSync(executable)) {
        throw new Error(`${executable} not found: install the package chromium (tools/setup.sh)`);
    }
    const profile = kept || fs.mkdtempSync(path.join(os.tmpdir(), 'dovra-chromium-'));
    // The protocol's messages go in on the browser's descriptor 3 and come
    // out on 4, each ended by a zero byte.
    const child = spawn(executable, [
        '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--remote-debugging-pipe', `--user-data-dir=${profile}`, 'about:blank'
    ], {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe']});
    let said = '';
    child.stderr.on('data', chunk => { said += chunk; });
    const toBrowser = child.stdio[3];
    const fromBrowser = child.stdio[4];
    const socket = {
        send: text => toBrowser.write(text + '\0'),
        close: () => toBrowser.end(),
        onmessage: null
    };
    let partial = '';
    fromBrowser.setEncoding('utf8');
    fromBrowser.on('data', chunk => {
        partial += chunk;
        let end;
        while ((end = partial.indexOf('\0')) >= 0) {
            const data = partial.slice(0, end);
            partial = partial.slice(end + 1);
            socket.onmessage({data});
        }
    });
    let next = 1;
    const pending = new Map();
    const listeners = [];
    // A browser that ends answers nothing more: every call still waiting fails.
    child.on('exit', code => {
        for (const {reject} of pending.values()) {
            reject(new Error(`chromium exited (${code}): ${said.slice(-500)}`));
        }
        pending.clear();
    });
    socket.onmessage = event => {
        const message = JSON.parse(event.data);
        if (message.id && pending.has(message.id)) {
            const {resolve, reject} = pending.get(message.id);
            pending.delete(message.id);
            if (message.error) reject(new Error(message.error.message));
            else resolve(message.result);
        } else if (message.method) {
            listeners.forEach(l => l(message));
        }
    };
    const call = (method, params = {}, sessionId) => new Promise((resolve, reject) => {
        const id = next++;
        pending.set(id, {resolve, reject});
        socket.send(JSON.stringify({id, method, params, sessionId}));
    });

    return {
        pid: child.pid,
        // The protocol itself, for what no page's calls do (the browser's
        // own methods, or those of another target's session): send(method,
        // params, sessionId), and on(listener), called with every event
        // ({method, params, sessionId}).
        send: call,
        on: listener => listeners.push(listener),
        // A new tab; its calls: send, evaluate, navigate, waitFor, on.
        async page() {
            const {targetId} = await call('Target.createTarget', {url: 'about:blank'});
            const {sessionId} = await call('Target.attachToTarget', {targetId, flatten: true});
            const send = (method, params) => call(method, params, sessionId);
            await send('Page.enable');
            await send('Runtime.enable');
            const errors = [];
            listeners.push(m => {
                if (m.sessionId === sessionId && m.method === 'Runtime.consoleAPICalled' &&
                    process.env.DOVRA_WEB_TEST_CONSOLE) {
                    console.log('console:', m.params.args.map(a => a.value).join(' '));
                }
                if (m.sessionId === sessionId && m.method === 'Runtime.exceptionThrown') {
                    errors.push(m.params.exceptionDetails.exception?.description ||
                                m.params.exceptionDetails.text);
                }
            });
            const page = {
                send, errors,
                async evaluate(expression) {
                    const r = await send('Runtime.evaluate',
                                         {expression, awaitPromise: true, returnByValue: true});
                    if (r.exceptionDetails) {
                        throw new Error(r.exceptionDetails.exception?.description ||
                                        r.exceptionDetails.text);
                    }
                    return r.result.value;
                },
                async navigate(url) {
                    const loaded = new Promise(resolve => listeners.push(m => {
                        if (m.sessionId === sessionId && m.method === 'Page.loadEventFired') resolve();
                    }));
                    await send('Page.navigate', {url});
                    await loaded;
                },
                async reload() {
                    const loaded = new Promise(resolve => listeners.push(m => {
                        if (m.sessionId === sessionId && m.method === 'Page.loadEventFired') resolve();
                    }));
                    await send('Page.reload', {ignoreCache: true});
                    await loaded;
                },
                // Polls `expression` until it is truthy; its value, or an
                // error after `seconds`.
                async waitFor(expression, seconds = 20) {
                    const end = Date.now() + seconds * 1000;
                    for (;;) {
                        let value;
                        try {
                            value = await page.evaluate(expression);
                        } catch (e) {
                            // A page that reloads itself (a first visit
                            // under its service worker) ends the evaluation
                            // under way: ask the new page.
                            if (!/navigated or closed|context was destroyed|Cannot find context/.test(e.message)) throw e;
                        }
                        if (value) return value;
                        if (Date.now() > end) throw new Error(`timed out waiting for ${expression}`);
                        await new Promise(r => setTimeout(r, 50));
                    }
                },
                async key(type, options) {
                    await send('Input.dispatchKeyEvent', {type, ...options});
                },
                async click(x, y) {
                    for (const type of ['mousePressed', 'mouseReleased']) {
                        await send('Input.dispatchMouseEvent',
                                   {type, x, y, button: 'left', clickCount: 1});
                    }
                },
                // Calls listener(method, params) for each of this page's events.
                on(listener) {
                    listeners.push(m => {
                        if (m.sessionId === sessionId) listener(m.method, m.params);
                    });
                },
                close: () => call('Target.closeTarget', {targetId})
            };
            return page;
        },
        async close() {
            try {
                await call('Browser.close');
            } catch (e) {
                // already gone
            }
            socket.close();
            await new Promise(resolve => {
                if (child.exitCode !== null) return resolve();
                const late = setTimeout(() => { child.kill('SIGKILL'); resolve(); }, 5000);
                child.on('exit', () => { clearTimeout(late); resolve(); });
            });
            if (!kept) fs.rmSync(profile, {recursive: true, force: true});
        }
    };
}
