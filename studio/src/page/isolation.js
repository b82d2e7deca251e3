// Gets the page what its program's worker needs: an isolated page (memory
// shared with a worker) and the files kept for offline use. Both come from
// the page's service worker (sw.js beside it), which the page registers on
// its first visit and then reloads once under. A host that sends the two
// headers itself needs no reload.
//
// Call it before the page touches anything it keeps (a project, its
// address): a page that reloads for isolation then has nothing to lose,
// and nothing stale to show if the browser brings it back.
const RELOADS = 'dovra-isolation-reloads ' + location.pathname;
const FRAGMENT = 'dovra-isolation-fragment ' + location.pathname;
// Reloads in a row that did not give an isolated page; more would never help.
const MOST_RELOADS = 3;

const NO_WORKER = 'this browser keeps the page from sharing memory with the program\'s worker ' +
                  '(no service worker here, or a private window): see docs/studio.md, "Putting it on a web host"';

// Resolves to null when the page is isolated, or to a one-line reason why
// programs cannot run here; a page that reloads first never resolves.
// latestAddress(), when given, is the address this tab showed last (the
// page's own, kept for the tab's life); a page the browser brings back from
// its back-forward cache reloads at that address, not at its own old one.
export async function ensureIsolation({latestAddress = () => null} = {}) {
    const workers = 'serviceWorker' in navigator ? navigator.serviceWorker : null;
    if (self.crossOriginIsolated) {
        sessionStorage.removeItem(RELOADS);
        restoreFragment();
        // Keeps the service worker (and the offline copy it serves) up to
        // date; the page needs nothing from it now, so it does not wait.
        workers?.register('sw.js').catch(() => {});
        return null;
    }
    if (!workers) return NO_WORKER;
    try {
        await workers.register('sw.js');
        await workers.ready;
    } catch (e) {
        return 'the page\'s service worker could not start: ' + e.message;
    }
    // A page that the service worker does not serve yet (a first visit, a
    // reload pressed while the first one was under way, Shift+F5, which
    // passes it by) is isolated when loaded again under it. A page that it
    // serves, still not isolated, never will be.
    const reloads = Number(sessionStorage.getItem(RELOADS)) || 0;
    if (workers.controller || reloads >= MOST_RELOADS) {
        sessionStorage.removeItem(RELOADS);
        restoreFragment();
        return NO_WORKER;
    }
    sessionStorage.setItem(RELOADS, String(reloads + 1));
    // Should a browser still show this page again from its back-forward
    // cache, it is not isolated and knows nothing of what happened since:
    // it loads the tab's latest address anew.
    addEventListener('pageshow', (event) => {
        if (event.persisted) loadAgain(latestAddress() || location.hash);
    });
    loadAgain(location.hash);
    return new Promise(() => {}); // the page goes
}

// Loads the page again as a new entry of the tab's history, never by
// location.reload(): Chromium keeps the page a reload leaves in its
// back-forward cache under the same entry and shows it again at the next
// reload of the page that replaced it (the student's work then seemed
// gone). A new entry leaves nothing to show again. Going to an address
// that differs only in its fragment would be no load at all, so the
// fragment (a project) goes without it and is put back once isolated.
function loadAgain(fragment) {
    if (fragment) sessionStorage.setItem(FRAGMENT, fragment);
    location.replace(location.pathname + location.search);
}

// The fragment that loadAgain() took off, back in the address.
function restoreFragment() {
    const fragment = sessionStorage.getItem(FRAGMENT);
    sessionStorage.removeItem(FRAGMENT);
    if (fragment && !location.hash) history.replaceState(null, '', fragment);
}
