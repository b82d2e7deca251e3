// Programs built before, kept in this browser by what they were built
// from: the site's version (its compiler, its flags and the package), its
// form (`{unwind, checks}`: the way it waits, and whether its checks are
// built in), and the project's files. A project run again
// unchanged, on this visit or a later one, starts without the compiler, so
// a later visit runs it before the compiler has even loaded. The last few
// programs are kept; a browser without Cache Storage or hashing (a page
// that is not a secure context) builds every time.
const CACHE = 'dovra programs';
const KEPT = 8;

let version = null;

// The site's version, from files.json (which the build writes beside the page).
function siteVersion() {
    version ??= fetch(new URL('files.json', document.baseURI))
        .then((response) => (response.ok ? response.json() : null))
        .then((list) => (typeof list?.version === 'string' ? list.version : null))
        .catch(() => null);
    return version;
}

// The address a program is kept under, or null where nothing is kept.
async function keyOf(files, form) {
    if (!self.caches || !self.crypto?.subtle) return null;
    const site = await siteVersion();
    if (!site) return null;
    const names = Object.keys(files).sort();
    const text = JSON.stringify([site, !!form.unwind, !!form.checks, names.map((name) => [name, files[name]])]);
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text)));
    const hex = Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
    return new URL(`kept-programs/${hex}`, document.baseURI).href;
}

// The program built before from these files, as the compiler gave it
// ({ok, wasm, output, diagnostics, kept: true}), or null.
export async function keptProgram(files, form) {
    try {
        const key = await keyOf(files, form);
        if (!key) return null;
        const cache = await caches.open(CACHE);
        const [program, messages] = await Promise.all([cache.match(key + '.wasm'), cache.match(key + '.json')]);
        if (!program || !messages) return null;
        const {output, diagnostics} = await messages.json();
        return {ok: true, wasm: new Uint8Array(await program.arrayBuffer()), output, diagnostics, kept: true};
    } catch {
        return null; // (a cache that fails is no cache)
    }
}

// Keeps a program the compiler built from these files; the oldest go.
export async function keepProgram(files, form, {wasm, output, diagnostics}) {
    const bytes = wasm.slice(); // (the program's own copy goes to its worker meanwhile)
    try {
        const key = await keyOf(files, form);
        if (!key) return;
        const cache = await caches.open(CACHE);
        await cache.put(key + '.json', new Response(JSON.stringify({output, diagnostics}),
                                                    {headers: {'Content-Type': 'application/json'}}));
        await cache.put(key + '.wasm', new Response(bytes, {headers: {'Content-Type': 'application/wasm'}}));
        // Cache Storage lists its entries oldest first.
        const keys = await cache.keys();
        await Promise.all(keys.slice(0, Math.max(0, keys.length - 2 * KEPT)).map((request) => cache.delete(request)));
    } catch {
        // (kept or not, the program runs)
    }
}
