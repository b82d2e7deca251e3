// The debugger's path in the studio's page (debugger_page.test.mjs) once
// more in pages that have no shared memory and no way to suspend a
// program (as WebKit's): the program built for the debugger is made
// unwindable at its stops and its wait.
process.env.DOVRA_STUDIO_ROUTE = 'unwound';
await import('./debugger_page.test.mjs');
