// What running a program asks of the browser, checked before the first
// Run so that a page that cannot run one says why in one line, and never
// waits for a program that will not start. A program runs in a worker,
// compiled with WebAssembly's SIMD and exception handling (setjmp and
// longjmp), and waits for input blocked on memory it shares with the page
// (an isolated page), or suspended by the engine (JavaScript Promise
// Integration), or, in any other browser, unwound and wound up again
// (the program made unwindable as it is compiled: compiler/unwind.js).

// The three ways a program waits, the fastest first.
export const WAIT_SHARED = 'shared memory';
export const WAIT_SUSPENDED = 'suspended';
export const WAIT_UNWOUND = 'unwound';

// Smallest modules that use one feature each: a SIMD constant, and a try
// with a catch_all (the exception handling the compiler emits).
const SIMD = [0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11];
const EXCEPTIONS = [0, 97, 115, 109, 1, 0, 0, 0, 1, 4, 1, 96, 0, 0, 3, 2, 1, 0, 10, 8, 1, 6, 0, 6, 64, 25, 11, 11];

const validates = (bytes) => {
    try {
        return WebAssembly.validate(new Uint8Array(bytes));
    } catch {
        return false;
    }
};

// How a program waits in this page: WAIT_SHARED, WAIT_SUSPENDED or WAIT_UNWOUND.
export function waitRoute(scope = globalThis) {
    if (typeof scope.SharedArrayBuffer === 'function' && scope.crossOriginIsolated && typeof Atomics === 'object') {
        return WAIT_SHARED;
    }
    const wasm = scope.WebAssembly;
    if (wasm && typeof wasm.Suspending === 'function' && typeof wasm.promising === 'function') return WAIT_SUSPENDED;
    return WAIT_UNWOUND;
}

// Null when programs can run here, else one line: what is missing and what
// the student can do.
export function missingCapability({scope = globalThis} = {}) {
    const elsewhere = 'use a recent Chrome, Edge, Firefox or Safari';
    if (typeof scope.Worker !== 'function') return `this browser runs no web workers, where programs run: ${elsewhere}`;
    if (typeof scope.WebAssembly !== 'object' || !scope.WebAssembly) {
        return `WebAssembly is turned off or missing in this browser: turn it on, or ${elsewhere}`;
    }
    if (!validates(SIMD)) return `this browser's WebAssembly has no SIMD, which programs are compiled with: ${elsewhere}`;
    if (!validates(EXCEPTIONS)) {
        return `this browser's WebAssembly has no exception handling, which programs are compiled with: ${elsewhere}`;
    }
    return null;
}
