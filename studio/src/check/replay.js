// One headless replay of a check's script through a student's program, as
// the class grader replays it: DOVRA.SCR played to its end with no window
// shown, the program's list of drawings written to a file of its own. What
// it gives is the last picture of the graphics window and that list.
import {runProgram} from '../runtime/program.js';

const DRAWINGS = 'drawings.txt';

// A window's whole picture ({pixels (0x00RRGGBB), width, height}, or null
// at first) with the changed boxes that the program presents (x, y, width,
// height each; their pixels one box after the other) put in.
export function applyBoxes(picture, pixels, width, height, boxes) {
    if (!picture || picture.width !== width || picture.height !== height) {
        picture = {pixels: new Uint32Array(width * height), width, height};
    }
    let from = 0;
    for (let b = 0; b + 3 < boxes.length; b += 4) {
        const [x, y, w, h] = boxes.subarray(b, b + 4);
        for (let row = y; row < y + h; row++, from += w) {
            picture.pixels.set(pixels.subarray(from, from + w), row * width + x);
        }
    }
    return picture;
}

// A page that shows nothing and keeps the graphics window's last picture.
function picturePage() {
    const windows = new Map();
    let graphics = null;
    return {
        last: () => (graphics === null ? null : windows.get(graphics).last),
        createWindow: (id, title) => {
            windows.set(id, {last: null});
            if (title === 'DOVRA Graphics' && graphics === null) graphics = id;
        },
        showWindow: () => {},
        resizeWindow: () => {},
        destroyWindow: () => {},
        setMenu: () => {},
        finished: () => {},
        present: (id, pixels, width, height, boxes) => {
            const window = windows.get(id);
            if (window) window.last = applyBoxes(window.last, pixels, width, height, boxes);
        },
    };
}

// Replays `script` (text) through `module` (its bytes `wasmBytes` place
// what it was doing); `onDrawings(text)` hears each new list the program
// writes, so that a run ended from outside still has the list it wrote
// last. A run still busy after `seconds` (its time limit) is stopped
// where it is. Returns {ended, picture, drawings, seconds}: ended as
// runProgram ends ({exitCode}, {trap} or {stopped: 'time', busy}), the
// picture as RGB rows ({width, height, rgb}, as the grader reads its PNG)
// or null, the list or null, and the seconds the run took.
export function replayHeadless({module, wasmBytes = null, fonts, script, seconds = Infinity,
                                onDrawings = () => {}}) {
    const page = picturePage();
    let last = null;
    const started = performance.now();
    const deadline = started + seconds * 1000;
    const ended = runProgram({
        module, wasmBytes, fonts, page, script: new TextEncoder().encode(script), keep: [DRAWINGS],
        env: ['DOVRA_REPLAY=DOVRA.SCR', 'DOVRA_DRAWINGS=/' + DRAWINGS],
        onKept: (name, bytes) => {
            const text = new TextDecoder().decode(bytes);
            if (text !== last) onDrawings((last = text));
        },
        shouldStop: () => (performance.now() > deadline ? 'time' : null),
    });
    const took = (performance.now() - started) / 1000;
    const frame = page.last();
    let picture = null;
    if (frame) {
        const rgb = new Uint8Array(frame.width * frame.height * 3);
        for (let i = 0, o = 0; i < frame.pixels.length; i++, o += 3) {
            const p = frame.pixels[i];
            rgb[o] = (p >> 16) & 255;
            rgb[o + 1] = (p >> 8) & 255;
            rgb[o + 2] = p & 255;
        }
        picture = {width: frame.width, height: frame.height, rgb};
    }
    const kept = ended.files?.[DRAWINGS];
    const drawings = kept ? new TextDecoder().decode(kept) : null;
    delete ended.files;
    return {ended, picture, drawings, seconds: took};
}
