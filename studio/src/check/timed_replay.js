// Replays with the grader's time limit, each in a worker of its own that is
// ended when it runs past the limit; it is then judged with the list of
// drawings it wrote last, as the grader reads that list from its file.
//
// spawn(message, onMessage, onError) starts a worker (replay_worker.js, or
// a test's), posts `message` to it, and returns the function that ends it.

// Returns replay(script, {timeLimit}) for runChecks.
export function timedReplay(spawn, module, fonts) {
    return (script, {timeLimit}) => new Promise((resolve) => {
        let drawings = null;
        let end = () => {};
        const finish = (result) => {
            clearTimeout(timer);
            end();
            resolve(result);
        };
        const timer = setTimeout(() => finish({ended: {timedOut: true}, picture: null, drawings}), timeLimit * 1000);
        end = spawn({module, fonts, script}, (message) => {
            if (message.done) finish(message);
            else drawings = message.drawings;
        }, (error) => finish({ended: {trap: 'the program could not run: ' + error}, picture: null, drawings}));
    });
}

// spawn() for the page: a module worker at `url`.
export function browserSpawn(url) {
    return (message, onMessage, onError) => {
        const worker = new Worker(url, {type: 'module'});
        worker.onmessage = ({data}) => onMessage(data);
        worker.onerror = (e) => {
            e.preventDefault();
            onError(e.message || 'the worker failed');
        };
        worker.postMessage(message);
        return () => worker.terminate();
    };
}
