// The service worker of the studio and of every program's page: keeps each
// file of the site in the browser's cache as it is first fetched, so that
// the page opens and runs with no network after the first visit; and serves
// each file with the two headers that isolate the page (its program's
// worker waits on memory shared with the page, which browsers allow only to
// an isolated page), so any static web host will do. The build fills in the
// version (a digest of the site's files) and the files fetched at once.
//
// A file is kept as it is served, headers added, and later served as it was
// kept, untouched: the browser then finds what it keeps beside the file in
// the cache, such as the compiled code of the compiler's WebAssembly, which
// a response made anew would lose.
const VERSION = '__VERSION__';
// Fetched at once, so that a page opened offline has its shell.
const SHELL = __SHELL__;
// Several pages may share an origin: each keeps a cache of its own folder.
const PREFIX = 'dovra ' + self.registration.scope + ' ';
const CACHE = PREFIX + VERSION;
// Files being written into the cache, by address: a second request for one
// waits for it there rather than fetching it again.
const storing = new Map();

function keep(cache, url, response) {
    const kept = isolated(response);
    const stored = cache.put(url, kept.clone()).finally(() => storing.delete(url));
    storing.set(url, stored);
    return {kept, stored};
}

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(CACHE).then((cache) => Promise.all(SHELL.map(async (file) => {
        const url = new URL(file, self.location.href).href;
        const response = await fetch(url);
        if (!response.ok) throw new Error(`${file}: ${response.status}`);
        await keep(cache, url, response).stored;
    }))).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys()
        .then((keys) => Promise.all(keys.filter((k) => (k.startsWith(PREFIX) || k.startsWith('dovra-studio-')) &&
                                                      k !== CACHE).map((k) => caches.delete(k))))
        .then(() => self.clients.claim()));
});

// The response with the isolation headers. A compressed response's body
// comes decoded: it no longer says it is compressed, nor the length it had.
function isolated(response) {
    if (response.status === 0) return response; // opaque: nothing to add
    const headers = new Headers(response.headers);
    headers.set('Cross-Origin-Opener-Policy', 'same-origin');
    headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
    headers.set('Cross-Origin-Resource-Policy', 'same-origin');
    if (headers.has('Content-Encoding')) {
        headers.delete('Content-Encoding');
        headers.delete('Content-Length');
    }
    return new Response(response.body, {status: response.status, statusText: response.statusText, headers});
}

async function respond(event) {
    const request = event.request;
    const cache = await caches.open(CACHE);
    // The address's fragment and query (a shared project) are the page's own.
    const key = new URL(request.url);
    key.hash = '';
    key.search = '';
    await storing.get(key.href)?.catch(() => {});
    const cached = await cache.match(key.href);
    // (one kept by an older worker of the same version lacks the headers)
    if (cached) return cached.headers.has('Cross-Origin-Embedder-Policy') ? cached : isolated(cached);
    try {
        const response = await fetch(request);
        if (!response.ok || response.type !== 'basic') return isolated(response);
        // The page has the file as it arrives, while it is written into the cache.
        const {kept, stored} = keep(cache, key.href, response);
        event.waitUntil(stored.catch(() => {}));
        return kept;
    } catch {
        return new Response('The page is offline and this file was never fetched: ' + key.pathname,
                            {status: 503, headers: {'Content-Type': 'text/plain'}});
    }
}

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
    event.respondWith(respond(event));
});
