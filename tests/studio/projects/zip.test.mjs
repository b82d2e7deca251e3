// A project's zip: what it holds, names that every system and CMake take,
// and, the test that matters, the unzipped folder builds against the
// installed DOVRA package and its program plays the project's script.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { folderName, projectZip, submissionZip, targetName } from '../../../studio/src/projects/zip.js';
import { clickShapesProject, coneBuilderProject, fflatePath, repoRoot, SHORT_SCRIPT } from './fixtures.mjs';

const { unzipSync, strFromU8 } = await import(fflatePath);

function unzipText(bytes) {
    return Object.fromEntries(Object.entries(unzipSync(bytes)).map(([name, data]) => [name, strFromU8(data)]));
}

test('a submission holds the source files alone, at the zip\'s root', () => {
    const project = { name: 'Traffic light', files: { 'main.cpp': 'int main() {}\n', 'lamp.h': '// é\n' },
                      script: 'DOVRA_KBD(113);\r\n' };
    assert.deepEqual(unzipText(submissionZip(project)), project.files);
    // The code's style (Format's .clang-format) is the project's, and goes into its own zip only.
    const styled = { ...project, files: { ...project.files, '.clang-format': 'IndentWidth: 4\n' } };
    assert.deepEqual(unzipText(submissionZip(styled)), project.files);
    assert.equal(unzipText(projectZip(styled))['Traffic light/.clang-format'], 'IndentWidth: 4\n');
    assert.doesNotMatch(unzipText(projectZip(styled))['Traffic light/CMakeLists.txt'], /clang-format/);
    assert.throws(() => submissionZip({ name: 'p', files: { 'a.h': '' }, script: '' }), /no \.cpp file to submit/);
});

test('the zip holds the files, the script, a CMakeLists.txt and a README in one folder', () => {
    const project = {
        name: 'Cone builder',
        files: { 'main.cpp': 'int main() {}\n', 'scene.cc': '// é\n', 'scene.h': '#pragma once\n', 'util.hpp': '' },
        script: 'DOVRA_KBD(113);\r\n',
    };
    const entries = unzipText(projectZip(project));
    assert.deepEqual(Object.keys(entries).sort(), [
        'Cone builder/CMakeLists.txt',
        'Cone builder/DOVRA.SCR',
        'Cone builder/README.txt',
        'Cone builder/main.cpp',
        'Cone builder/scene.cc',
        'Cone builder/scene.h',
        'Cone builder/util.hpp',
    ]);
    for (const [name, text] of Object.entries(project.files)) assert.equal(entries[`Cone builder/${name}`], text);
    assert.equal(entries['Cone builder/DOVRA.SCR'], project.script);

    const cmake = entries['Cone builder/CMakeLists.txt'];
    for (const line of [
        'cmake_minimum_required(VERSION 3.16)',
        'project(Cone_builder CXX)',
        'set(CMAKE_CXX_STANDARD 17)',
        'find_package(DOVRA REQUIRED)',
        'target_link_libraries(Cone_builder PRIVATE DOVRA::dovra)',
    ]) {
        assert.ok(cmake.includes(line + '\n'), `CMakeLists.txt has ${line}`);
    }
    // Every compiled file and no header.
    const sources = cmake.match(/add_executable\(Cone_builder WIN32([^)]*)\)/);
    assert.ok(sources, cmake);
    assert.deepEqual(sources[1].trim().split(/\s+/), ['main.cpp', 'scene.cc']);

    const readme = entries['Cone builder/README.txt'];
    assert.ok(readme.includes('cmake -S . -B build -DCMAKE_PREFIX_PATH=<where DOVRA is installed>'));
    assert.ok(readme.includes('cmake --build build'));
    assert.ok(readme.includes('DOVRA.SCR'));
});

test('an empty script gives no DOVRA.SCR; a project with nothing to compile gives no zip', () => {
    const entries = unzipText(projectZip({ name: 'p', files: { 'main.cpp': '' }, script: '' }));
    assert.deepEqual(Object.keys(entries).sort(), ['p/CMakeLists.txt', 'p/README.txt', 'p/main.cpp']);
    assert.doesNotMatch(entries['p/README.txt'], /DOVRA\.SCR/);
    assert.throws(() => projectZip({ name: 'headers', files: { 'a.h': '' }, script: '' }), /no \.cpp file/);
    assert.throws(() => projectZip({ name: 'p', files: { '../a.cpp': '' }, script: '' }), /no folders/);
});

test('project names become safe folder and target names', () => {
    const cases = [
        // name, folder, CMake target
        ['Cone builder', 'Cone builder', 'Cone_builder'],
        ['click_shapes', 'click_shapes', 'click_shapes'],
        ['../../etc/passwd', 'etc_passwd', 'etc_passwd'],
        ['a/b\\c:d*e?f"g<h>i|j', 'a_b_c_d_e_f_g_h_i_j', 'a_b_c_d_e_f_g_h_i_j'],
        ['Übung 3: Kreise', 'Ubung 3_ Kreise', 'Ubung_3_Kreise'],
        ['  . dots and spaces .. ', 'dots and spaces', 'dots_and_spaces'],
        ['🍦🍦', 'project', 'program'],
        ['...', 'project', 'program'],
        ['CON', 'CON_project', 'CON'],
        ['nul.txt', 'nul.txt_project', 'nul_txt'],
        ['test', 'test', 'test_program'],
        ['ALL', 'ALL', 'ALL_program'],
        ['clean', 'clean', 'clean_program'],
        ['3D shapes', '3D shapes', '3D_shapes'],
        ['${evil} $(x) ;', 'evil_ _x', 'evil_x'],
        ['-rf', 'rf', 'rf'],
    ];
    for (const [name, folder, target] of cases) {
        assert.equal(folderName(name), folder, `folder of ${JSON.stringify(name)}`);
        assert.equal(targetName(name), target, `target of ${JSON.stringify(name)}`);
    }
});

// Why the build test cannot run here, or null.
function buildSkipReason() {
    if (!existsSync(path.join(linuxBuild, 'cmake_install.cmake'))) {
        return `no Linux build at ${linuxBuild}: build it (cmake --preset linux && cmake --build --preset linux) to run this test`;
    }
    if (spawnSync('cmake', ['--version']).status !== 0) return 'cmake is not installed';
    return null;
}

// Unzips the project's zip into work/NAME and returns its one folder.
function unzipInto(bytes, folder) {
    const tops = new Set();
    for (const [name, data] of Object.entries(unzipSync(bytes))) {
        const file = path.join(folder, name);
        mkdirSync(path.dirname(file), { recursive: true });
        writeFileSync(file, data);
        tops.add(name.split('/')[0]);
    }
    assert.equal(tops.size, 1, `one folder at the top: ${[...tops]}`);
    return path.join(folder, [...tops][0]);
}

const linuxBuild = path.join(repoRoot, 'build/linux');
const skip = buildSkipReason() ?? false;

test('the zips of real programs build against the installed package and play their scripts', { skip, timeout: 600_000 }, async (t) => {
    const work = mkdtempSync(path.join(tmpdir(), 'studio-zip-'));
    t.after(() => rmSync(work, { recursive: true, force: true }));
    const prefix = path.join(work, 'prefix');
    execFileSync('cmake', ['--install', linuxBuild, '--prefix', prefix], { stdio: 'pipe' });
    const programs = [clickShapesProject(SHORT_SCRIPT), coneBuilderProject(SHORT_SCRIPT)];
    for (const project of programs) {
        await t.test(project.name, () => {
            const source = unzipInto(projectZip(project), path.join(work, 'unzipped-' + targetName(project.name)));
            const build = path.join(work, 'build-' + targetName(project.name));
            const run = (command, args, options = {}) => {
                const result = spawnSync(command, args, { encoding: 'utf8', timeout: 300_000, ...options });
                assert.equal(result.status, 0, `${command} ${args.join(' ')}:\n${result.stdout}\n${result.stderr}`);
                return result;
            };
            // The README's two commands, with the prefix it asks for.
            run('cmake', ['-S', source, '-B', build, `-DCMAKE_PREFIX_PATH=${prefix}`, '-DCMAKE_BUILD_TYPE=Release']);
            run('cmake', ['--build', build, '-j2']);
            const program = path.join(build, targetName(project.name));
            assert.ok(existsSync(program), `${program} was built`);
            assert.ok(statSync(program).mode & 0o111, `${program} can be run`);

            // The zip's DOVRA.SCR, played headless from the project's folder.
            const picture = path.join(work, `${targetName(project.name)}.png`);
            run(program, [], {
                cwd: source,
                env: { ...process.env, DOVRA_REPLAY: 'DOVRA.SCR', DOVRA_REPLAY_PICTURE: picture },
                timeout: 60_000,
            });
            assert.ok(statSync(picture).size > 0, 'the replay left its picture');
        });
    }
});
