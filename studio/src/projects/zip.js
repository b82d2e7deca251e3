// A project as a zip to take home: a folder named after the project with
// its files, its script as DOVRA.SCR, a CMakeLists.txt that builds it
// against an installed DOVRA and a README.txt that says how.

import { strToU8, zipSync } from 'fflate';
import { COMPILED_EXTENSIONS, STYLE_FILE, checkProject, sortedFiles } from './project.js';

// Uploading files into a project is the other way files cross the studio's
// edge; it lives in upload.js and is offered here too.
export { addFiles, uploadFiles } from './upload.js';

// Target names CMake keeps for itself (in any case, for the IDE generators).
const RESERVED_TARGETS = new Set([
    'all', 'all_build', 'clean', 'depend', 'edit_cache', 'help', 'install', 'install/local',
    'install/strip', 'list_install_components', 'package', 'package_source', 'rebuild_cache',
    'run_tests', 'test', 'zero_check',
]);
const WINDOWS_DEVICE = /^(con|prn|aux|nul|com[0-9]|lpt[0-9])$/i;

// Letters without their accents ("Übung" -> "Ubung"), so that a name keeps
// as much of itself as plain ASCII allows.
function plainAscii(text) {
    return text.normalize('NFKD').replace(/[\u0300-\u036f]/g, '');
}

// A folder name that every system takes: ASCII letters, digits, spaces and
// - _ . but none of those four at its ends, and no device name.
export function folderName(projectName) {
    let folder = plainAscii(String(projectName))
        .replace(/[^A-Za-z0-9 ._-]+/g, '_')
        .replace(/\s+/g, ' ')
        .replace(/^[ ._-]+|[ ._-]+$/g, '');
    if (folder === '') folder = 'project';
    if (WINDOWS_DEVICE.test(folder.split('.')[0])) folder = `${folder}_project`;
    return folder;
}

// A CMake target and project name: ASCII letters, digits and _, never one
// of the names CMake keeps for itself.
export function targetName(projectName) {
    let target = plainAscii(String(projectName))
        .replace(/[^A-Za-z0-9_]+/g, '_')
        .replace(/^_+|_+$/g, '');
    if (target === '') target = 'program';
    if (RESERVED_TARGETS.has(target.toLowerCase())) target = `${target}_program`;
    return target;
}

// The file names of the project a compiler builds, in name order.
export function compiledFiles(project) {
    return sortedFiles(project)
        .map(([name]) => name)
        .filter((name) => COMPILED_EXTENSIONS.some((extension) => name.endsWith(extension)));
}

export function cmakeLists(project) {
    const target = targetName(project.name);
    const sources = compiledFiles(project).map((name) => `    ${name}`).join('\n');
    return `# ${project.name}: a DOVRA program. README.txt says how to build it.
cmake_minimum_required(VERSION 3.16)
project(${target} CXX)

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)

find_package(DOVRA REQUIRED)

# WIN32: a GUI program on Windows (no console window); elsewhere it changes nothing.
add_executable(${target} WIN32
${sources}
)
target_link_libraries(${target} PRIVATE DOVRA::dovra)
`;
}

export function readme(project) {
    const target = targetName(project.name);
    const folder = folderName(project.name);
    const script = project.script !== ''
        ? `
DOVRA.SCR is the project's script. The program reads and writes it in the
folder it is started from, so start it from this folder to play it back
(Run menu, Playback Script, Ctrl+P):
    ./build/${target}
`
        : '';
    return `${project.name}
${'='.repeat(Math.min(project.name.length, 72))}

A DOVRA program, saved from the DOVRA studio. To build it you need CMake
(3.16 or newer), a C++17 compiler and DOVRA installed on this computer.

In this folder (${folder}), run:
    cmake -S . -B build -DCMAKE_PREFIX_PATH=<where DOVRA is installed>
    cmake --build build

for example -DCMAKE_PREFIX_PATH="$HOME/dovra". The program is then
build/${target} (with Visual Studio: build\\Debug\\${target}.exe).
${script}`;
}

// The zip of a project, as bytes. Throws an Error a student can read when
// the project is not valid or has nothing to compile.
export function projectZip(project) {
    checkProject(project);
    if (compiledFiles(project).length === 0) {
        throw new Error(`The project "${project.name}" has no .cpp file to build; add one before downloading it.`);
    }
    const folder = folderName(project.name);
    const entries = {};
    for (const [name, text] of sortedFiles(project)) entries[`${folder}/${name}`] = strToU8(text);
    if (project.script !== '') entries[`${folder}/DOVRA.SCR`] = strToU8(project.script);
    entries[`${folder}/CMakeLists.txt`] = strToU8(cmakeLists(project));
    entries[`${folder}/README.txt`] = strToU8(readme(project));
    return zipSync(entries, { level: 9 });
}

// The project as a submission: its source files alone, at the zip's root
// (no folder, no build files, no recording), as a grader takes one student's
// folder and as Gradescope unpacks an upload.
export function submissionZip(project) {
    checkProject(project);
    if (compiledFiles(project).length === 0) {
        throw new Error(`The project "${project.name}" has no .cpp file to submit.`);
    }
    const entries = {};
    // (the code's style is the student's own, not part of what is graded)
    for (const [name, text] of sortedFiles(project)) if (name !== STYLE_FILE) entries[name] = strToU8(text);
    return zipSync(entries, { level: 9 });
}
