// Gets the page what its program's worker needs: an isolated page (memory
// shared with a worker) and the files kept for offline use. Both come from
// the page's service worker (sw.js beside it), which the page registers on
// its first visit and then reloads once under. A host that sends the two
// headers itself needs no reload.
const RELOADED = 'dovra-reloaded ' + location.pathname;

// Resolves to null when the page is ready, or to a one-line reason why
// programs cannot run here.
export async function ensureIsolation() {
    if ('serviceWorker' in navigator) {
        try {
            await navigator.serviceWorker.register('sw.js');
            await navigator.serviceWorker.ready;
        } catch (e) {
            if (!self.crossOriginIsolated) return 'the page\'s service worker could not start: ' + e.message;
        }
    }
    if (self.crossOriginIsolated) {
        sessionStorage.removeItem(RELOADED);
        return null;
    }
    if ('serviceWorker' in navigator && !sessionStorage.getItem(RELOADED)) {
        sessionStorage.setItem(RELOADED, '1');
        // This page, left by its own reload, may be kept in the browser's
        // back-forward cache under the same history entry and shown again
        // by the next reload, not isolated (Chromium does so): it then loads
        // its address anew (a reload of a page shown from that cache is
        // dropped).
        addEventListener('pageshow', (event) => {
            if (event.persisted) location.replace(location.href);
        });
        location.reload();
        return new Promise(() => {}); // the page goes
    }
    return 'this browser keeps the page from sharing memory with the program\'s worker ' +
           '(no service worker here, or a private window): see docs/studio.md, "Hosting"';
}
