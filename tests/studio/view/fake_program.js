// The view's test page script: a ProgramView over #view, and a fake program
// that makes the calls a running program makes (a graphics window with a
// Run menu and a known picture, a hidden log window) and keeps every input
// record the view sends. view.test.mjs drives it through `window.fake`.
import {ProgramView} from '../../../studio/src/page/program_view.js';
import css from '../../../studio/src/page/program_view.css';

const style = document.createElement('style');
style.textContent = css;
document.head.appendChild(style);

export const GRAPHICS = 0, LOG = 1;

// As the layer sends it: Windows-1252 bytes from 0x80 as \u00XX.
export const RUN_MENU = String.raw`[{"text":"&Run","checked":false,"grayed":false,"items":[
{"text":"&Animate\tCtrl+A","checked":true,"grayed":false,"id":101},
{"text":"&Halt\tCtrl+H","checked":false,"grayed":false,"id":102},
{"separator":true},
{"text":"&Record Script\tCtrl+R","checked":false,"grayed":true,"id":103},
{"text":"Co&st in \u0080","checked":false,"grayed":false,"id":104},
{"text":"Salt && &Pepper","checked":false,"grayed":false,"id":105},
{"separator":true},
{"text":"&Quit\tCtrl+Q","checked":false,"grayed":false,"id":106}]}]`;

// A picture where every pixel differs from its neighbours in each channel;
// some pixels carry a top byte, which is no part of the colour.
function picture(width, height, seed) {
    const pixels = new Uint32Array(width * height);
    for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
            let p = (((x * 7 + seed) & 0xFF) << 16) | (((y * 5 + seed * 3) & 0xFF) << 8) | ((x * y + seed) & 0xFF);
            if ((x + y) % 7 === 0) p |= 0xAB000000;
            pixels[y * width + x] = p >>> 0;
        }
    }
    return pixels;
}

const sent = [];
const keys = [];
const shown = new Map(); // window id -> {pixels, width, height} last presented
const view = new ProgramView(document.getElementById('view'), (record) => sent.push(Array.from(record)));

function present(id, width, height, seed) {
    const pixels = picture(width, height, seed);
    shown.set(id, {pixels: pixels.slice(), width, height});
    view.present(id, pixels, width, height);
}

// Every key down that reaches the page, and whether something kept it from
// the browser. A reload (Ctrl+R) would end the test page: after the note,
// the page keeps it itself.
window.addEventListener('keydown', (event) => {
    keys.push({key: event.key, prevented: event.defaultPrevented});
    if (event.ctrlKey && event.key.toLowerCase() === 'r') event.preventDefault();
});

function panel(id) {
    const title = id === GRAPHICS ? 'DOVRA Graphics' : 'DOVRA Log';
    return [...document.querySelectorAll('.dovra-window')].find((p) => p.getAttribute('aria-label') === title);
}

window.fake = {
    view, RUN_MENU, present, panel,
    // A new run: the windows as the layer creates them at start-up.
    start({show = true} = {}) {
        view.clear();
        shown.clear();
        view.createWindow(GRAPHICS, 'DOVRA Graphics', 241, 181);
        view.createWindow(LOG, 'DOVRA Log', 40, 23);
        view.setMenu(GRAPHICS, RUN_MENU);
        if (show) view.showWindow(GRAPHICS, true);
        present(GRAPHICS, 241, 181, 1);
        present(LOG, 40, 23, 2);
        sent.length = 0;
        keys.length = 0;
    },
    // The records sent and the keys seen since the last call.
    take() {
        const result = {sent: sent.slice(), keys: keys.slice()};
        sent.length = 0;
        keys.length = 0;
        return JSON.stringify(result);
    },
    // The last picture of window `id` as 0xRRGGBB.
    expected(id) {
        return JSON.stringify(Array.from(shown.get(id).pixels, (p) => p & 0xFFFFFF));
    },
    canvasBox(id) {
        const r = panel(id).querySelector('canvas').getBoundingClientRect();
        return JSON.stringify({x: r.x, y: r.y, width: r.width, height: r.height});
    },
    // How the canvas of window `id` shows its last picture: its sizes, and
    // how many device pixels differ from the client pixel they belong to.
    readBack(id) {
        const canvas = panel(id).querySelector('canvas');
        const {pixels, width, height} = shown.get(id);
        const scale = canvas.width / width;
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let wrong = 0, first = null;
        for (let y = 0; y < canvas.height; y++) {
            for (let x = 0; x < canvas.width; x++) {
                const p = pixels[Math.floor(y / scale) * width + Math.floor(x / scale)];
                const i = (y * canvas.width + x) * 4;
                const got = [data[i], data[i + 1], data[i + 2], data[i + 3]];
                const want = [(p >>> 16) & 0xFF, (p >>> 8) & 0xFF, p & 0xFF, 255];
                if (got.some((v, k) => v !== want[k])) {
                    wrong++;
                    first ??= {x, y, got, want};
                }
            }
        }
        const box = canvas.getBoundingClientRect();
        return JSON.stringify({device: [canvas.width, canvas.height], css: [box.width, box.height],
                               scale, wrong, first});
    },
};
