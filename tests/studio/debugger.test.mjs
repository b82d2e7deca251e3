// The debugger's engine, in Node: a program built for the debugger stops
// before the line of a breakpoint (in any file, on a line without code at
// the next line with some), names its frames innermost first, steps over,
// into the student's own functions (not the C++ library's) and out, takes
// breakpoints changed while it runs, pauses a loop that never waits, and
// after a fault shows the place and the variables there. The page's side
// is a script (debug_run.mjs); the browser tests drive the real page.
import assert from 'node:assert/strict';
import {test} from 'node:test';
import {debugRun, stopText, valueLines} from './debug_run.mjs';
import {SUM_PAST_END} from './debugger_program.mjs';

const HELPER = {
    'main.cpp': `#include <vector>
#include "pick.h"

int main() {
    std::vector<int> values = {4, 8, 15};
    int total = 0;

    for (int i = 0; i < 3; i++) {
        total += pick(values, i);
    }
    return total == 27 ? 0 : 1;
}
`,
    'pick.h': `#include <vector>
int pick(const std::vector<int> &values, int at);
`,
    'pick.cpp': `#include "pick.h"

static int twice(int n) {
    return n * 2;
}

int pick(const std::vector<int> &values, int at) {
    int value = values[at];
    return twice(value) - value;
}
`,
};

test('a breakpoint in a helper of a second file stops there each time, with its callers', async () => {
    const run = await debugRun(HELPER, {breakpoints: {'pick.cpp': [8]}});
    assert.deepEqual(run.stops.map(stopText), [0, 1, 2].map(() =>
        'pick.cpp:8 [pick at pick.cpp:8, main at main.cpp:9]'));
    assert.deepEqual(run.stops.map((s) => s.reason), ['breakpoint', 'breakpoint', 'breakpoint']);
    assert.deepEqual(run.result, {exitCode: 0});
});

test('stepping into the student\'s functions (not the library\'s), out, over, and continuing', async () => {
    const steps = ['into', 'into', 'out', 'over', 'continue'];
    const run = await debugRun(HELPER, {breakpoints: {'pick.cpp': [8]},
                                        answer: (stop, stops) => (steps[stops.length - 1] ? {kind: steps[stops.length - 1]} : null)});
    assert.deepEqual(run.stops.slice(0, 6).map(stopText), [
        'pick.cpp:8 [pick at pick.cpp:8, main at main.cpp:9]', // the breakpoint
        // into a line that calls only the library's code (values[at]): the next line
        'pick.cpp:9 [pick at pick.cpp:9, main at main.cpp:9]',
        'pick.cpp:4 [twice at pick.cpp:4, pick at pick.cpp:9, main at main.cpp:9]', // into twice, past its opening line
        // out: back in pick, whose line 9 goes on to its end: its next line
        'pick.cpp:10 [pick at pick.cpp:10, main at main.cpp:9]',
        'main.cpp:8 [main at main.cpp:8]', // over its end: the caller's next statement, the loop's next turn
        'pick.cpp:8 [pick at pick.cpp:8, main at main.cpp:9]', // continue: the breakpoint again
    ]);
    assert.deepEqual(run.stops.slice(1, 5).map((s) => s.reason), ['step', 'step', 'step', 'step']);
});

test('a breakpoint on a line without code stops at the next line that has some', async () => {
    const run = await debugRun(HELPER, {breakpoints: {'main.cpp': [7]}});
    assert.deepEqual(run.stops.map(stopText), ['main.cpp:8 [main at main.cpp:8]']);
});

test('breakpoints changed at a stop hold from there on', async () => {
    const run = await debugRun(HELPER, {
        breakpoints: {'main.cpp': [6]},
        answer: (stop, stops) => (stops.length === 1
            ? [{kind: 'breakpoints', breakpoints: {'pick.cpp': [4]}}, {kind: 'continue'}]
            : stops.length < 4 ? {kind: 'continue'} : null),
    });
    assert.deepEqual(run.stops.map((s) => `${s.file}:${s.line}`), ['main.cpp:6', 'pick.cpp:4', 'pick.cpp:4', 'pick.cpp:4']);
    assert.deepEqual(run.posted.filter((m) => m.event === 'breakpoints').map((m) => m.placed), [{'pick.cpp': [4]}]);
});

test('recursion: each call a frame of its own, with its own argument', async () => {
    const files = {'main.cpp': `int count(int n) {
    if (n == 0)
        return 0;
    return 1 + count(n - 1);
}

int main() {
    return count(3) == 3 ? 0 : 1;
}
`};
    const run = await debugRun(files, {
        breakpoints: {'main.cpp': [3]},
        answer: () => [1, 2, 3, 4].map((index) => ({kind: 'frame', index})).concat({kind: 'continue'}),
    });
    assert.equal(stopText(run.stops[0]), 'main.cpp:3 [count at main.cpp:3, count at main.cpp:4, count at main.cpp:4, ' +
                 'count at main.cpp:4, main at main.cpp:8]');
    const chosen = run.posted.filter((m) => m.event === 'variables');
    assert.deepEqual([run.stops[0], ...chosen].map((m) => valueLines(m.variables.args).join()),
                     ['n = 0', 'n = 1', 'n = 2', 'n = 3', '']);
    assert.deepEqual(run.result, {exitCode: 0});
});

test('a pause stops a loop that never waits, at its line', async () => {
    const files = {'main.cpp': `int turns = 0;

int main() {
    volatile bool done = false;
    while (!done) {
        turns++;
    }
    return 0;
}
`};
    const run = await debugRun(files, {pauseAfterLooks: 3, answer: () => null});
    assert.equal(run.stops.length, 1);
    assert.equal(run.stops[0].reason, 'pause');
    assert.match(`${run.stops[0].file}:${run.stops[0].line}`, /^main\.cpp:[56]$/);
    assert.ok(Number(run.stops[0].variables.globals.find((g) => g.name === 'turns').value) > 0);
});

test('a fault stops at its line with the variables there', async () => {
    const files = {'main.cpp': SUM_PAST_END};
    const run = await debugRun(files);
    assert.equal(run.stops.length, 1);
    const fault = run.stops[0];
    assert.equal(fault.reason, 'fault');
    assert.match(fault.message, /past/);
    assert.equal(stopText(fault), 'main.cpp:6 [sum at main.cpp:6, main at main.cpp:13]');
    assert.ok(valueLines(fault.variables.locals).includes('i = 10'), valueLines(fault.variables.locals).join('; '));
    assert.match(run.result.trap, /main\.cpp:6/);
});
