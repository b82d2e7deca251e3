// The studio's service worker: keeps every file of the site in the
// browser's cache as it is first fetched, so that the studio opens,
// compiles and runs with no network after the first visit; and serves each
// file with the two headers that isolate the page (its program's worker
// waits on memory shared with the page, which browsers allow only to an
// isolated page), so any static web host will do.
const VERSION = '__STUDIO_VERSION__';
const CACHE = 'dovra-studio-' + VERSION;
// Fetched at once, so that a page opened offline has its shell.
const SHELL = ['./', 'index.html', 'about.html', 'studio.js', 'studio.css', 'program_worker.js',
               'examples.json', 'files.json', 'sdk.zip', 'fonts/LiberationSans-Regular.ttf',
               'fonts/LiberationMono-Regular.ttf', 'toolchain/compiler_worker.js'];

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(SHELL)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys()
        .then((keys) => Promise.all(keys.filter((k) => k.startsWith('dovra-studio-') && k !== CACHE)
            .map((k) => caches.delete(k))))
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
        return new Response('The studio is offline and this file was never fetched: ' + key.pathname,
                            {status: 503, headers: {'Content-Type': 'text/plain'}});
    }
}

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
    event.respondWith(respond(request));
});
