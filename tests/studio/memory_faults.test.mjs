// The memory faults beginners make, named in the studio at their line: each
// program below has one fault in a helper function of a second file, and a
// Run (the build with the checks) stops there with the fault's kind in
// words, the helper's file and line, and the memory's story (where its block
// was made and freed). The same programs without the fault run to their end
// and say nothing; so do the examples (faults.test.mjs runs them too).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';
import {compileProject} from '../../studio/src/compiler/compile.js';
import {runProgram} from '../../studio/src/runtime/program.js';
import {MEMORY_FAULTS} from './memory_fault_programs.mjs';
import {ROOT, differingPixels, loadFonts, loadSdk, nativeReplay, projectFrom, recordingPage} from './support.mjs';

const sdk = loadSdk();
const fonts = loadFonts();

async function run(files) {
    const built = await compileProject(files, sdk);
    assert.ok(built.ok, built.output);
    const output = [];
    const ended = runProgram({module: new WebAssembly.Module(built.wasm), wasmBytes: built.wasm, fonts, page: recordingPage(),
                              onOutput: (stream, line) => output.push(line)});
    return {ended, output};
}

test('each memory fault is named with its kind, at its line in the helper\'s file', async () => {
    const named = [];
    for (const {what, helper, main, words, line} of MEMORY_FAULTS) {
        const {ended} = await run({'helper.cpp': helper, 'main.cpp': main});
        const first = ended.fault?.places[0];
        if (ended.fault && words.test(ended.fault.kind) && first?.file === 'helper.cpp' && first.line === line) {
            named.push(what);
        } else {
            console.log(`${what}: ${ended.trap || JSON.stringify(ended)}`);
        }
    }
    assert.deepEqual(named, MEMORY_FAULTS.map((c) => c.what));
});

test('the same programs with their faults mended run to their end, silent', async () => {
    for (const {what, mended, main} of MEMORY_FAULTS) {
        const {ended, output} = await run({'helper.cpp': mended, 'main.cpp': main});
        assert.ok('exitCode' in ended && !ended.trap, `${what}: ${JSON.stringify(ended)}`);
        assert.deepEqual(output, [], what);
    }
});

test('what a program printed before it stopped is shown, a line not yet ended too', async () => {
    // abort() and a trap leave what the C library holds unwritten; a check
    // that fails writes it itself.
    for (const stop of ['std::abort();', '__builtin_trap();', 'volatile int *row = new int[2];\n    row[2] = 1;']) {
        const {ended, output} = await run({
            'main.cpp': '#include <cstdio>\n#include <cstdlib>\nint main() {\n    std::printf("3 scoops\\nand then");\n    ' +
                        stop + '\n    return 0;\n}\n',
        });
        assert.ok(ended.trap, stop);
        assert.deepEqual(output, ['3 scoops', 'and then'], stop);
    }
});

test('the assignment\'s reference and the examples run their scripts with the memory checks, silent', async () => {
    const assignment = path.join(ROOT, 'examples/assignments/traffic_light');
    const scripts = ['checks', 'hidden'].flatMap((folder) => fs.readdirSync(path.join(assignment, folder))
        .map((name) => fs.readFileSync(path.join(assignment, folder, name), 'utf8')));
    const cases = [
        ['the traffic light\'s reference', projectFrom(path.join(assignment, 'reference')), scripts],
        ['click shapes', projectFrom(path.join(ROOT, 'examples/click_shapes')),
         [Array.from({length: 60}, (_, i) => `DOVRA_MOUSE(${(i * 37) % 500 - 250}, ${(i * 53) % 400 - 200});\n`).join('')]],
    ];
    for (const [what, files, runs] of cases) {
        const built = await compileProject(files, sdk);
        assert.ok(built.ok, built.output);
        const module = new WebAssembly.Module(built.wasm);
        for (const script of runs) {
            const page = recordingPage();
            const ended = runProgram({module, wasmBytes: built.wasm, env: ['DOVRA_REPLAY=DOVRA.SCR'], fonts,
                                      script: new TextEncoder().encode(script), page});
            assert.deepEqual(ended, {exitCode: 0}, `${what}: ${script.slice(0, 60)}`);
        }
    }
    // And draws what the native build draws.
    const script = 'DOVRA_MOUSE(50, 30);\nDOVRA_MOUSE(-120, -80);\n';
    const built = await compileProject(projectFrom(path.join(ROOT, 'examples/click_shapes')), sdk);
    const page = recordingPage();
    runProgram({module: new WebAssembly.Module(built.wasm), env: ['DOVRA_REPLAY=DOVRA.SCR'], fonts,
                script: new TextEncoder().encode(script), page});
    assert.equal(differingPixels(page.graphics().last, nativeReplay('examples/click_shapes/click_shapes', script)), 0);
});
