// Measures the cone builder's page in Debian's headless Chromium, served on
// 127.0.0.1: time to the first frame (a first visit in a fresh profile,
// which registers the page's service worker and reloads once under it, then
// later visits, which it serves), the bytes of the page (and
// gzip-compressed), frames shown in 10 s with the animation running (one per
// tick), and the processor time of the browser's whole process tree over
// 10 s: animating; on a page that does nothing but put two boxes of the
// animation's size into a canvas of the window's size each tick (what any
// page animating a canvas costs this browser); and on a blank page.
//
//   node tools/measure-web.mjs [WEB-BUILD]   (default build/web: tools/web.sh build)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {launch, serve} from '../tests/web/devtools.mjs';

const webBuild = path.resolve(process.argv[2] || 'build/web');
const folder = path.join(webBuild, 'cone_builder');
if (!fs.existsSync(path.join(folder, 'index.html'))) {
    console.error(`measure-web: no page in ${folder}: tools/web.sh build first`);
    process.exit(2);
}

let total = 0, compressed = 0;
for (const file of ['index.html', 'page.js', 'page.css', 'program_worker.js', 'sw.js', 'program.wasm',
                    'fonts/LiberationSans-Regular.ttf', 'fonts/LiberationMono-Regular.ttf']) {
    const bytes = fs.readFileSync(path.join(folder, file));
    const gz = zlib.gzipSync(bytes, {level: 9}).length;
    total += bytes.length;
    compressed += gz;
    console.log(`${file.padEnd(34)} ${String(bytes.length).padStart(9)} bytes, gzip ${String(gz).padStart(8)}`);
}
console.log(`${'all of it'.padEnd(34)} ${String(total).padStart(9)} bytes, gzip ${String(compressed).padStart(8)}`);

// Processor time (ms) of a process and all its descendants, from /proc.
function treeCpuMs(root) {
    const children = new Map();
    for (const entry of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        try {
            const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
            const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
            const parent = Number(fields[1]);
            const ticks = Number(fields[11]) + Number(fields[12]);
            children.set(Number(entry), {parent, ticks});
        } catch (e) {
            // gone meanwhile
        }
    }
    let sum = 0;
    const visit = pid => {
        const own = children.get(pid);
        if (own) sum += own.ticks;
        for (const [child, info] of children) if (info.parent === pid) visit(child);
    };
    visit(root);
    return sum * 10; // 100 ticks a second
}

// The least a page animating a canvas costs: every tick (100 ms), a
// 100 x 100 box and a 17 x 30 box, the sizes of the cone builder's pulsing
// circle and drip, put into a 595 x 496 canvas.
const reference = fs.mkdtempSync(path.join(os.tmpdir(), 'measure-web-'));
fs.writeFileSync(path.join(reference, 'index.html'), `<!doctype html>
<canvas id="c" width="595" height="496"></canvas>
<script>
const canvas = document.getElementById('c').getContext('2d');
const white = new ImageData(595, 496);
white.data.fill(255);
canvas.putImageData(white, 0, 0);
let tick = 0;
setInterval(() => {
    tick++;
    const circle = new ImageData(100, 100), drip = new ImageData(17, 30);
    circle.data.fill((tick * 37) & 255);
    drip.data.fill(255 - ((tick * 37) & 255));
    canvas.putImageData(circle, 495, 0);
    canvas.putImageData(drip, 229, 223 + tick % 200);
}, 100);
</script>`);

const {server, origin} = await serve(webBuild);
const referenceServer = await serve(reference);
const browser = await launch();
try {
    const page = await browser.page();
    const firstFrame = async (address) => {
        await page.navigate(address);
        await page.waitFor('window.dovraPage && dovraPage.framesShown > 0');
        return Math.round(await page.evaluate('dovraPage.firstFrameMs'));
    };
    // The first visit reloads once under the service worker: its figure is
    // from the start of that reload's navigation, the time before it apart.
    const started = Date.now();
    const first = await firstFrame(`${origin}/cone_builder/index.html`);
    console.log(`first visit (fresh profile): first frame ${first} ms after its last navigation began, ` +
                `${Date.now() - started} ms in all`);
    const later = [];
    for (let i = 0; i < 5; i++) later.push(await firstFrame(`${origin}/cone_builder/index.html?load=${i}`));
    console.log(`later visits: first frame ${later.join(', ')} ms after the navigation began`);

    const seconds = 10;
    const framesBefore = await page.evaluate('dovraPage.framesShown');
    const cpuBefore = treeCpuMs(browser.pid);
    await new Promise(r => setTimeout(r, seconds * 1000));
    const cpuAnimating = treeCpuMs(browser.pid) - cpuBefore;
    const frames = (await page.evaluate('dovraPage.framesShown')) - framesBefore;
    console.log(`frames shown in ${seconds} s, animating (one per tick): ${frames}`);
    console.log(`browser processor time over ${seconds} s, animating: ${cpuAnimating} ms ` +
                `(${(cpuAnimating / seconds / 10).toFixed(1)}% of a core)`);

    await page.navigate(`${referenceServer.origin}/index.html`);
    await new Promise(r => setTimeout(r, 1000));
    const referenceBefore = treeCpuMs(browser.pid);
    await new Promise(r => setTimeout(r, seconds * 1000));
    const cpuReference = treeCpuMs(browser.pid) - referenceBefore;
    console.log(`browser processor time over ${seconds} s, a page putting two small boxes into a canvas ` +
                `each tick: ${cpuReference} ms (${(cpuReference / seconds / 10).toFixed(1)}% of a core)`);

    await page.navigate('about:blank');
    // The page's processes end with it: the blank page's count starts once
    // they have gone.
    await new Promise(r => setTimeout(r, 2000));
    const blankBefore = treeCpuMs(browser.pid);
    await new Promise(r => setTimeout(r, seconds * 1000));
    const cpuBlank = treeCpuMs(browser.pid) - blankBefore;
    console.log(`browser processor time over ${seconds} s, blank page: ${cpuBlank} ms ` +
                `(${(cpuBlank / seconds / 10).toFixed(1)}% of a core)`);
} finally {
    await browser.close();
    server.close();
    referenceServer.server.close();
    fs.rmSync(reference, {recursive: true, force: true});
}
