// The debugger's path in the studio's page (debugger_page.test.mjs) once
// more in pages that have no shared memory: the program is suspended at
// its stops as in its wait (JavaScript Promise Integration).
process.env.DOVRA_STUDIO_ROUTE = 'suspended';
await import('./debugger_page.test.mjs');
