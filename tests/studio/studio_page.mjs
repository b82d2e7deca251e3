// The studio served on 127.0.0.1 and opened in headless Chromium, for the
// tests of its page: a test file's browser, and a tab on a given screen.
import {after, before} from 'node:test';
import {launch, serve} from '../web/devtools.mjs';
import {LONG_WAIT, SITE} from './support.mjs';

// The page has loaded its compiler and can run.
export const READY = "window.studio && window.studio.runner && document.getElementById('status').textContent.startsWith('Ready')";

// The studio served and Chromium started before the file's tests, both
// ended after them: {origin, browser} once the tests run, and `page`, a
// tab on the studio ready to run (studioPage), when `screen` is given.
export function studioBrowser(screen = null) {
    const held = {};
    before(async () => {
        ({server: held.server, origin: held.origin} = await serve(SITE));
        held.browser = await launch();
        if (screen) held.page = await studioPage(held.browser, held.origin + '/', screen);
    });
    after(async () => {
        await held.browser?.close();
        held.server?.close();
    });
    return held;
}

// A new tab on the studio at `url`, its screen `width` x `height` (a
// phone's or tablet's when `mobile`, with touch when `touch`), once the
// page is ready to run (`ready`, a condition, or null not to wait).
export async function studioPage(browser, url, {width = 1366, height = 650, mobile = false, touch = false, ready = READY} = {}) {
    const page = await browser.page();
    await page.send('Emulation.setDeviceMetricsOverride', {width, height, deviceScaleFactor: 1, mobile});
    if (touch) await page.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
    page.send('Page.navigate', {url});
    if (ready) await page.waitFor(ready, LONG_WAIT);
    return page;
}
