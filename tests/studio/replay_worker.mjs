// A replay of a script through a program in a worker thread, as the
// studio's Check replays it: headless, its list of drawings written to a
// file of its own; the last picture of its graphics window and that list
// are posted back. The test ends a worker that runs past its time.
import {parentPort, workerData} from 'node:worker_threads';
import {runProgram} from '../../studio/src/runtime/program.js';
import {recordingPage} from './support.mjs';

const {module, fonts, script} = workerData;
const page = recordingPage();
// Each new list goes to the test at once: a run that never ends is ended
// with the list it wrote last, as the grader reads it from its file.
let posted = null;
const onKept = (name, bytes) => {
    const text = new TextDecoder().decode(bytes);
    if (text !== posted) parentPort.postMessage({drawings: (posted = text)});
};
const ended = runProgram({module, fonts, page, script: new TextEncoder().encode(script), keep: ['drawings.txt'],
                          onKept, env: ['DOVRA_REPLAY=DOVRA.SCR', 'DOVRA_DRAWINGS=/drawings.txt']});
const frame = page.graphics()?.last ?? null;
let picture = null;
if (frame) {
    // 0x00RRGGBB pixels to RGB rows, as a PNG of the grader's holds them.
    const rgb = new Uint8Array(frame.width * frame.height * 3);
    frame.pixels.forEach((p, i) => rgb.set([(p >> 16) & 255, (p >> 8) & 255, p & 255], i * 3));
    picture = {width: frame.width, height: frame.height, rgb};
}
const drawings = ended.files?.['drawings.txt'] ? new TextDecoder().decode(ended.files['drawings.txt']) : null;
delete ended.files;
parentPort.postMessage({ended, picture, drawings, done: true});
