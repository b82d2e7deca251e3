// Plain words under the compiler's messages: each beginner's mistake of
// plain_words_programs.mjs checked by the studio's real compiler with a
// Run's flags gives its message at its line, and the plain line says what
// to do; the compiler is the one whose numbers the table holds; the
// package's calls are named as dovra.h has them; clang's SARIF output is
// read where its text output points, and broken output gives what can be
// read, never an exception.
import test, {describe} from 'node:test';
import assert from 'node:assert/strict';
import {clang} from '../../studio/src/compiler/clang.js';
import {RUN_FLAGS, parseDiagnostics} from '../../studio/src/compiler/compile.js';
import {checkArgs, checkSource, matchPlainWords, withPlainWords} from '../../studio/src/compiler/check_source.js';
import {CLANG_VERSION, DOVRA_CALLS, PLAIN_RULE_IDS, plainWords} from '../../studio/src/compiler/plain_words.js';
import {SARIF_FLAGS, parseSarif, readSarif} from '../../studio/src/compiler/sarif.js';
import {declarations} from '../../studio/tools/api-reference.mjs';
import {PLAIN_WORDS_PROGRAMS} from './plain_words_programs.mjs';
import {loadSdk} from './support.mjs';

const sdk = loadSdk();
const projectOf = (program) => ({'main.cpp': program.source, ...program.files});

describe('each beginner\'s mistake gets its message and its plain line', () => {
    for (const program of PLAIN_WORDS_PROGRAMS) {
        test(program.name, async () => {
            const diagnostics = await checkSource(projectOf(program), sdk, 'main.cpp', RUN_FLAGS);
            const file = program.file ?? 'main.cpp';
            const found = diagnostics.find((d) => d.ruleId === program.ruleId && d.file === file && d.line === program.line);
            const seen = diagnostics.map((d) => `${d.file}:${d.line} ${d.ruleId} ${d.message}`).join('\n');
            assert.ok(found, `no message ${program.ruleId} at ${file}:${program.line}; the compiler said:\n${seen}`);
            for (const words of program.words) {
                assert.ok(found.plain?.includes(words), `"${words}" is not in: ${found.plain}`);
            }
            for (const words of program.not ?? []) {
                assert.ok(!found.plain.includes(words), `"${words}" is in: ${found.plain}`);
            }
        });
    }
});

test('the table: 40 messages and more, each with a program that shows it', () => {
    const shown = new Set(PLAIN_WORDS_PROGRAMS.map((p) => p.ruleId));
    assert.ok(shown.size >= 40, `${shown.size} messages`);
    assert.deepEqual(PLAIN_RULE_IDS.filter((id) => !shown.has(id)), [], 'messages with words but no program');
    assert.deepEqual([...shown].filter((id) => !PLAIN_RULE_IDS.includes(id)), [], 'programs of messages without words');
});

test('no plain line for a message the table does not hold, for a note, or for a diagnostic without its parts', () => {
    const known = {file: 'main.cpp', line: 3, column: 5, severity: 'error', message: 'use of undeclared identifier \'x\'', ruleId: 5405};
    assert.ok(plainWords(known));
    for (const d of [{...known, ruleId: 99999}, {...known, ruleId: null}, {...known, ruleId: 'toString'},
                     {...known, ruleId: 'constructor'}, {...known, severity: 'note'}, null, undefined, 'text']) {
        assert.equal(plainWords(d), null, JSON.stringify(d));
    }
    // Words made from the message's names: without them, the entry still gives a line or null, never throws.
    for (const ruleId of PLAIN_RULE_IDS) {
        for (const d of [{ruleId, severity: 'error'}, {ruleId, severity: 'warning', message: ''}, {ruleId, message: 42}]) {
            const words = plainWords(d, {notes: [{message: 'candidate function not viable'}, null], text: 7});
            assert.ok(words === null || (typeof words === 'string' && words.length > 0), `${ruleId}: ${words}`);
        }
    }
});

test('the compiler is the one whose message numbers the table holds', async () => {
    const result = await clang(checkArgs('main.cpp', RUN_FLAGS), {'dovra-sdk': sdk, 'main.cpp': 'int main() { int x = 1 }\n'});
    const read = readSarif(result.messages);
    assert.equal(read.version, CLANG_VERSION, 'another compiler: check each number of plain_words.js with this test');
    assert.deepEqual(read.diagnostics.map((d) => d.ruleId), [1650]);
    // Another compiler's numbers may mean other messages: no words then.
    assert.deepEqual(withPlainWords(read.diagnostics, {}, '23.0.0').map((d) => d.plain), [null]);
    assert.ok(withPlainWords(read.diagnostics, {}, CLANG_VERSION)[0].plain);
});

test('the package\'s calls take the values dovra.h names', () => {
    const header = Buffer.from(sdk.include.dovra['dovra.h']).toString('utf8');
    const declared = {};
    for (const [name, call] of Object.entries(declarations(header))) {
        declared[name] = {params: call.params.map((p) => p.name), ...(call.variadic ? {more: true} : {})};
    }
    assert.deepEqual(DOVRA_CALLS, declared);
});

test('SARIF is read where clang\'s text points: the same files, lines, columns, severities and messages', async () => {
    const names = ['a struct without ; after its }', 'a package call with a value too few', 'texts joined with +',
                   'a key compared with text', 'a colour given as text', 'a chained comparison', 'an if without its }'];
    for (const name of names) {
        const program = PLAIN_WORDS_PROGRAMS.find((p) => p.name === name);
        // Each file ends its last line: clang's SARIF puts a place at the very end of
        // a file one column before its text does.
        const files = {'dovra-sdk': sdk, ...Object.fromEntries(Object.entries(projectOf(program)).map(([n, t]) => [n, t + '\n']))};
        const text = await clang(checkArgs('main.cpp', RUN_FLAGS).filter((a) => !SARIF_FLAGS.includes(a)), files);
        const sarif = await clang(checkArgs('main.cpp', RUN_FLAGS), files);
        const ours = new Set(Object.keys(projectOf(program)));
        // The text names a header of the project ./ball.h, and ends a warning with its flag.
        const place = (d) => `${d.file.replace(/^\.\//, '')}:${d.line}:${d.column} ${d.severity}: ${d.message.replace(/ \[-W[^\]]*\]$/, '')}`;
        const mine = (d) => ours.has(d.file.replace(/^\.\//, ''));
        assert.deepEqual(parseSarif(sarif.messages).filter(mine).map(place), parseDiagnostics(text.messages).filter(mine).map(place), name);
    }
});

test('plain words put on clang\'s text messages: a warning, a line with curly quotes, the end of a file, twice one message', async () => {
    // No final } nor line end.
    const source = `#include "dovra/dovra.h"
int main() {
    int x = 0, y = 0, count = 0;
    int kind = DOVRA_next_event(&x, &y, nullptr);
    if (kind = DOVRA_MOUSE) {
        DOVRA_draw_text(0, -60, -80, 14, “Hello”);
    }
    DOVRA_draw_circle(2, 0, 0);
    total = total + count;
    return 0;`;
    const files = {'main.cpp': source};
    const text = await clang(checkArgs('main.cpp', RUN_FLAGS).filter((a) => !SARIF_FLAGS.includes(a)), {'dovra-sdk': sdk, ...files});
    const matched = matchPlainWords(parseDiagnostics(text.messages), await checkSource(files, sdk, 'main.cpp', RUN_FLAGS));
    const said = matched.filter((d) => d.severity !== 'note').map((d) => [d.line, d.ruleId, d.plain?.slice(0, 30)]);
    assert.deepEqual(said, [
        [5, 6782, '= stores a value; to compare, '],
        [6, 1025, 'This is a curly quote, as a wo'],
        [6, 1026, 'This is a curly quote, as a wo'],
        [6, 5405, 'The compiler does not know the'],
        [8, 4809, 'DOVRA_draw_circle takes 4 valu'],
        [9, 5405, 'The compiler does not know the'],
        [9, 5405, 'The compiler does not know the'],
        [10, 14, 'A { is not closed: add the } t'],
    ]);
    assert.ok(matched.filter((d) => d.severity === 'note').every((d) => d.plain === null));
});

test('a stretch clang marks ends after its place, on its line or a later one', async () => {
    const program = PLAIN_WORDS_PROGRAMS.find((p) => p.name === 'a colour given as text');
    const [d] = await checkSource(projectOf(program), sdk, 'main.cpp', RUN_FLAGS);
    // int color = "red";  clang points at color and marks "red".
    assert.deepEqual([d.line, d.column, d.endLine, d.endColumn], [5, 9, 5, 22]);
});

test('a check of a file the project does not have says so, without a place', async () => {
    const diagnostics = await checkSource({'main.cpp': 'int main() { return 0; }\n'}, sdk, 'other.cpp', RUN_FLAGS);
    assert.deepEqual(diagnostics.map((d) => [d.file, d.line, d.severity, d.plain]), [['', 0, 'error', null]]);
    assert.match(diagnostics[0].message, /other\.cpp/);
});

describe('SARIF output that is broken, cut off or strange', () => {
    const result = (ruleId, line, extra = {}) => ({
        level: 'error', ruleId: String(ruleId), message: {text: `message ${ruleId}`},
        locations: [{physicalLocation: {artifactLocation: {uri: 'file:///main.cpp'}, region: {startLine: line, startColumn: 2}}}],
        ...extra,
    });
    const log = (results) => JSON.stringify({version: '2.1.0', runs: [{results, tool: {driver: {name: 'clang', version: CLANG_VERSION}}}]});
    const read = (d) => `${d.file}:${d.line}:${d.column}-${d.endLine}:${d.endColumn} ${d.severity} ${d.ruleId} ${d.message}`;

    test('no JSON, not text, empty', () => {
        for (const output of ['', '1 error generated.\n', 'main.cpp:1:1: error: x\n', '{', '}{', '{"', '{"runs": 5}', '[1, 2]',
                              'null', undefined, null, 42, {runs: []}]) {
            assert.deepEqual(parseSarif(output), [], String(output));
        }
    });

    test('text before and after, with braces of its own', () => {
        const output = 'clang: note: {"not": "a log"} and { alone\n' + log([result(1650, 3)]) + '\n1 error generated. }\n';
        assert.deepEqual(parseSarif(output).map(read), ['main.cpp:3:2-3:2 error 1650 message 1650']);
        assert.equal(readSarif(output).version, CLANG_VERSION);
    });

    test('cut off anywhere: the results read are the first ones, whole', () => {
        const results = [result(1650, 3), result(5405, 4, {message: {text: 'a } and a " and a {'}}), result(14, 9)];
        const whole = log(results);
        const all = parseSarif(whole).map(read);
        assert.equal(all.length, 3);
        for (let cut = 0; cut < whole.length; cut++) {
            const got = parseSarif(whole.slice(0, cut)).map(read);
            assert.deepEqual(got, all.slice(0, got.length), `cut at ${cut}`);
        }
        // Cut just after the second result: two read.
        const end = whole.indexOf(JSON.stringify(results[1])) + JSON.stringify(results[1]).length;
        assert.equal(parseSarif(whole.slice(0, end)).length, 2);
    });

    test('results without places, with odd parts, and two logs', () => {
        const output = log([
            {level: 'note', ruleId: '6360', message: {text: '\'std::cout\' declared here'}, locations: []},
            {level: 'warning', ruleId: 'clang-diagnostic', message: {text: 'no number'}},
            {level: 'remark', message: {}, locations: [{physicalLocation: {region: {startLine: 2}}}]},
            {level: 'none', ruleId: 7, message: {text: 'a number, not text'},
             locations: [{physicalLocation: {artifactLocation: {uri: 'file:///my%20shapes.h'},
                                             region: {startLine: 4, startColumn: 9, endLine: 2, endColumn: 1}}}]},
            {level: 'error', ruleId: '1', message: {text: 'bad regions'},
             locations: [{physicalLocation: {artifactLocation: {uri: 'file:///%E0%A4%A.cpp'}, region: {startLine: -1}}},
                         {physicalLocation: {artifactLocation: {uri: 'file:///b.cpp'}, region: {startLine: 3, startColumn: 'x'}}}]},
            'not a result', null, 17,
        ]) + '\n' + log([result(15, 8)]);
        assert.deepEqual(parseSarif(output).map(read), [
            ':0:0-0:0 note 6360 \'std::cout\' declared here',
            ':0:0-0:0 warning null no number',
            ':0:0-0:0 warning null ',
            'my shapes.h:4:9-4:9 note 7 a number, not text',
            'b.cpp:3:1-3:1 error 1 bad regions',
            'main.cpp:8:2-8:2 error 15 message 15',
        ]);
    });
});

test("a Run's messages and the check while typing carry the same plain words, each time the same code is built", async () => {
    const {checkProject, compileProject} = await import('../../studio/src/compiler/compile.js');
    const program = PLAIN_WORDS_PROGRAMS.find((p) => p.name === '= in a condition');
    const broken = PLAIN_WORDS_PROGRAMS.find((p) => p.name === 'a colour given as text');
    const plainOf = (result) => result.diagnostics.filter((d) => d.plain).map((d) => `${d.file}:${d.line} ${d.plain}`);
    // A warning (the program builds), then an error (it does not).
    for (const p of [program, broken]) {
        const files = projectOf(p);
        const checked = await checkProject(files, sdk);
        const run = await compileProject(files, sdk);
        const again = await compileProject(files, sdk); // its objects kept: the same words
        assert.equal(run.ok, p === program);
        assert.ok(plainOf(run).some((l) => l.startsWith(`main.cpp:${p.line} `) && l.includes(p.words[0])), plainOf(run).join('\n'));
        assert.deepEqual(plainOf(checked), plainOf(run));
        assert.deepEqual(plainOf(again), plainOf(run));
        assert.equal(again.output, run.output);
    }
});
