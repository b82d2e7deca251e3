// A program run in a worker thread, as the studio's program worker runs it:
// each call to the page is posted to the test, and input comes through the
// shared input buffer.
import {parentPort, workerData} from 'node:worker_threads';
import {InputReader} from '../../studio/src/runtime/input_queue.js';
import {runProgram} from '../../studio/src/runtime/program.js';

const post = (call) => (...args) => parentPort.postMessage({call, args});
const page = {};
for (const call of ['createWindow', 'showWindow', 'resizeWindow', 'destroyWindow', 'present', 'setMenu', 'finished']) {
    page[call] = post(call);
}
const {module, buffer, fonts} = workerData;
const result = runProgram({module, fonts, page, input: new InputReader(buffer)});
parentPort.postMessage({call: 'ended', result});
