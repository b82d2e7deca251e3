// The Check's worker: one headless replay (replay.js) of a check's script.
// Each new list of drawings goes to the page at once, so that a run the page
// ends at its time limit still has the list it wrote last.
import {replayHeadless} from './replay.js';

onmessage = ({data}) => {
    let result;
    try {
        result = replayHeadless({...data, onDrawings: (drawings) => postMessage({drawings})});
    } catch (e) {
        result = {ended: {trap: 'the program could not run: ' + String(e?.message || e)}, picture: null, drawings: null};
    }
    postMessage({...result, done: true}, result.picture ? [result.picture.rgb.buffer] : []);
};
