// The studio's browser tests (browser.test.mjs) once more in pages that
// have no shared memory, as a page that is not isolated (a course's page
// that embeds the studio, a host without the headers or a service worker):
// programs wait suspended by the engine (JavaScript Promise Integration)
// and take their input as messages; the same pixels, clicks, keys,
// recordings, Stop and faults.
process.env.DOVRA_STUDIO_ROUTE = 'suspended';
await import('./browser.test.mjs');
