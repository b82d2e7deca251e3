// The studio's browser tests (browser.test.mjs) once more in pages that
// can neither share memory with the program's worker nor suspend a
// program, as WebKit's pages cannot: each program is made unwindable at
// its wait as it is compiled (binaryen's Asyncify), unwound there and
// wound up again when input comes; the same pixels, clicks, keys,
// recordings, Stop and faults.
process.env.DOVRA_STUDIO_ROUTE = 'unwound';
await import('./browser.test.mjs');
