// The service worker of the studio and of every program's page: keeps each
// file of the site in the browser's cache as it is first fetched, so that
// the page opens and runs with no network after the first visit; and serves
// each file with the two headers that isolate the page (its program's
// worker waits on memory shared with the page, which browsers allow only to
// an isolated page), so any static web host will do. The build fills in the
// version (a digest of the site's files) and the files fetched at once.
const VERSION = '__VERSION__';
// Fetched at once, so that a page opened offline has its shell.
const SHELL = __SHELL__;
// Several pages may share an origin: each keeps a cache of its own folder.
const PREFIX = 'dovra ' + self.registration.scope + ' ';
const CACHE = PREFIX + VERSION;

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(SHELL)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys()
        .then((keys) => Promise.all(keys.filter((k) => (k.startsWith(PREFIX) || k.startsWith('dovra-studio-')) &&
                                                      k !== CACHE).map((k) => caches.delete(k))))
        .then(() => self.clients.claim()));
});

function isolated(response) {
    if (response.status === 0) return response; // opaque: nothing to add
    const headers = new Headers(response.headers);
    headers.set('Cross-Origin-Opener-Policy', 'same-origin');
    headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
    headers.set('Cross-Origin-Resource-Policy', 'same-origin');
    return new Response(response.body, {status: response.status, statusText: response.statusText, headers});
}

async function respond(request) {
    const cache = await caches.open(CACHE);
    // The address's fragment and query (a shared project) are the page's own.
    const key = new URL(request.url);
    key.hash = '';
    key.search = '';
    const cached = await cache.match(key.href);
    if (cached) return isolated(cached);
    try {
        const response = await fetch(request);
        if (response.ok && response.type === 'basic') await cache.put(key.href, response.clone());
        return isolated(response);
    } catch {
        return new Response('The page is offline and this file was never fetched: ' + key.pathname,
                            {status: 503, headers: {'Content-Type': 'text/plain'}});
    }
}

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
    event.respondWith(respond(request));
});
