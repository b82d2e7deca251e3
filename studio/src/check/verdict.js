// The verdict on a run in the studio: the class grader's own comparison of
// pictures and drawing lists (grading/verdict.cpp, built for WebAssembly as
// verdict.wasm), so that a Check says what the grader says, word for word.
import {ConsoleStdout, File, OpenFile, WASI} from '@bjorn3/browser_wasi_shim';

const FEEDBACK_BYTES = 1 << 16;

// `bytes`: verdict.wasm. Returns {comparePictures, compareDrawings}.
export async function loadVerdict(bytes) {
    const wasi = new WASI([], [], [new OpenFile(new File(new Uint8Array(0))), ConsoleStdout.lineBuffered(() => {}),
                                   ConsoleStdout.lineBuffered(() => {})]);
    const {instance} = await WebAssembly.instantiate(bytes, {wasi_snapshot_preview1: wasi.wasiImport});
    wasi.initialize(instance);
    const lib = instance.exports;
    const heap = () => new Uint8Array(lib.memory.buffer);
    // Runs `use` with blocks of the given sizes in the module's memory, freed after.
    const withBlocks = (sizes, use) => {
        const at = sizes.map((size) => lib.malloc(Math.max(1, size)));
        try {
            if (at.some((p) => p === 0)) throw new Error('the verdict has no memory for these pictures');
            return use(...at);
        } finally {
            for (const p of at) lib.free(p);
        }
    };

    // Pictures: {width, height, rgb} (3 bytes a pixel, top row first).
    // Returns {differing, difference} (the difference picture, or null).
    function comparePictures(expected, got, channelTolerance = 0) {
        const a = expected.rgb, b = got.rgb;
        if (a.length < expected.width * expected.height * 3 || b.length < got.width * got.height * 3) {
            throw new Error('a picture smaller than its size says');
        }
        return withBlocks([a.length, b.length, a.length, 4], (pa, pb, pd, has) => {
            heap().set(a, pa);
            heap().set(b, pb);
            const differing = Number(lib.dovra_verdict_pictures(pa, expected.width, expected.height, pb, got.width,
                                                                got.height, channelTolerance, pd, has));
            const hasDifference = new Int32Array(lib.memory.buffer, has, 1)[0] !== 0;
            return {differing, difference: hasDifference
                ? {width: expected.width, height: expected.height, rgb: heap().slice(pd, pd + a.length)} : null};
        });
    }

    // Drawing lists as text (a drawing a line, as the package writes
    // them). Returns the feedback's lines.
    function compareDrawings(expectedText, gotText) {
        const a = new TextEncoder().encode(expectedText), b = new TextEncoder().encode(gotText);
        return withBlocks([a.length, b.length, FEEDBACK_BYTES], (pa, pb, out) => {
            heap().set(a, pa);
            heap().set(b, pb);
            lib.dovra_verdict_drawings(pa, a.length, pb, b.length, out, FEEDBACK_BYTES);
            const bytes = heap();
            const end = bytes.indexOf(0, out);
            const text = new TextDecoder().decode(bytes.subarray(out, end < 0 ? out + FEEDBACK_BYTES : end));
            return text ? text.split('\n') : [];
        });
    }

    return {comparePictures, compareDrawings};
}
