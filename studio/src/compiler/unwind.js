// A linked program made able to wait where the browser can neither block
// its worker (no shared memory) nor suspend it (no JavaScript Promise
// Integration): binaryen's Asyncify pass rewrites the functions on the way
// to the program's wait so that the wait can unwind them, keeping their
// frames, and the runtime winds them up again once input has come
// (program.js, runProgramUnwound). Only the functions that can reach the
// wait are rewritten (main, the package's next event, the layer's wait, a
// student's function that calls them): calls through pointers are taken to
// reach it only where the layer makes them on that way (its wait calls the
// backend's).

// The import the program waits in, and the layer's functions that reach it
// through a pointer (the backend's table). A program built for the
// debugger stops at its statements too (debug_stops.cpp), through any
// call, a pointer's (a virtual function, a window's procedure) among them:
// every function that may reach a stop is rewritten.
const WAIT = 'dovra_studio.wait';
const DEBUG_STOP = 'dovra_studio.debug_stop';
const THROUGH_POINTERS = ['MsgWaitForMultipleObjectsEx(unsigned int, void* const*, unsigned int, unsigned int, unsigned int)'];

// `binaryen`: the binaryen module (npm). Returns the program's new bytes,
// its names and line table kept for the fault report.
// `debug`: the program is built for the debugger.
export function unwindable(binaryen, bytes, {debug = false} = {}) {
    const module = binaryen.readBinary(bytes);
    try {
        binaryen.setDebugInfo(true);
        binaryen.setOptimizeLevel(0);
        binaryen.setShrinkLevel(0);
        binaryen.setPassArgument('asyncify-imports', debug ? WAIT + ',' + DEBUG_STOP : WAIT);
        binaryen.setPassArgument('asyncify-ignore-indirect', debug ? 'false' : 'true');
        binaryen.setPassArgument('asyncify-addlist', THROUGH_POINTERS.join(','));
        binaryen.setPassArgument('asyncify-propagate-addlist', 'true'); // and every caller of theirs
        module.runPasses(['asyncify']);
        return module.emitBinary();
    } finally {
        module.dispose();
        binaryen.clearPassArguments();
    }
}
