// The Check's replay (studio/src/check/replay.js) in a worker thread, for
// Node: what the page's replay_worker.js does in a browser.
import {parentPort} from 'node:worker_threads';
import {replayHeadless} from '../../studio/src/check/replay.js';

parentPort.once('message', (data) => {
    const result = replayHeadless({...data, onDrawings: (drawings) => parentPort.postMessage({drawings})});
    parentPort.postMessage({...result, done: true});
});
