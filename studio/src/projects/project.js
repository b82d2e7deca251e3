// What a studio project is and the rules every project keeps, wherever it is
// kept or sent: { name, files: { [fileName]: text }, script }, and in the
// browser's store its breakpoints beside them, { [fileName]: [line, ...] }
// (a project sent by its address or downloaded goes without). The checks
// answer with one line a student can act on.

export const MAX_NAME_LENGTH = 100;
export const MAX_FILE_NAME_LENGTH = 100;
export const MAX_PROJECT_BYTES = 2 * 1024 * 1024;
export const SOURCE_EXTENSIONS = ['.cpp', '.h', '.hpp', '.cc'];
// The project's code style, as clang-format reads it (Format adds it).
export const STYLE_FILE = '.clang-format';
// The extensions a compiler builds; the others are headers.
export const COMPILED_EXTENSIONS = ['.cpp', '.cc'];

// Names a file cannot have on Windows, with any extension.
const WINDOWS_DEVICE = /^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\..*)?$/i;
const CONTROL = /[\u0000-\u001f\u007f]/;

const encoder = new TextEncoder();

export function utf8Length(text) {
    return encoder.encode(text).length;
}

// "1.4 MB", "820 KB", "12 bytes": sizes as a student reads them, rounded
// up, so that a size over a limit never reads as the limit itself.
export function describeSize(bytes) {
    if (bytes >= 1024 * 1024) return `${Math.ceil((bytes / (1024 * 1024)) * 10) / 10} MB`;
    if (bytes >= 1024) return `${Math.ceil(bytes / 1024)} KB`;
    return `${bytes} bytes`;
}

// The size of a project as the limit counts it: the UTF-8 bytes of its
// name, script, file names and file texts.
export function projectBytes(project) {
    let bytes = utf8Length(project.name) + utf8Length(project.script);
    for (const [fileName, text] of Object.entries(project.files)) bytes += fileBytes(fileName, text);
    return bytes;
}

export function fileBytes(fileName, text) {
    return utf8Length(fileName) + utf8Length(text);
}

// Why a project name cannot be used, or null when it can.
export function projectNameProblem(name) {
    if (typeof name !== 'string' || name.trim() === '') return 'A project needs a name.';
    if (name.length > MAX_NAME_LENGTH) {
        return `A project name can be at most ${MAX_NAME_LENGTH} characters long (this one has ${name.length}).`;
    }
    if (CONTROL.test(name)) return 'A project name cannot contain line breaks, tabs or other control characters.';
    if (name.trim() !== name) return 'A project name cannot start or end with a space.';
    return null;
}

// Why a file name cannot be used in a project, or null when it can. Names
// are kept to ASCII letters, digits and _ - . + so that they mean the same
// file to every compiler, CMake and file system a project is taken to.
export function fileNameProblem(name) {
    if (typeof name !== 'string' || name === '') return 'A file needs a name.';
    const shown = JSON.stringify(name.length > 40 ? `${name.slice(0, 40)}…` : name);
    if (name.length > MAX_FILE_NAME_LENGTH) {
        return `The file name ${shown} is too long: at most ${MAX_FILE_NAME_LENGTH} characters.`;
    }
    if (name === STYLE_FILE) return null;
    if (name.includes('/') || name.includes('\\')) {
        return `${shown} cannot be a file name: a project has no folders, so names cannot contain / or \\.`;
    }
    const extension = SOURCE_EXTENSIONS.find((ending) => name.endsWith(ending));
    if (!extension) {
        return `${shown} is not a source file: names must end in .cpp, .h, .hpp or .cc (in small letters).`;
    }
    if (name.length === extension.length) return `${shown} needs a name before its ${extension}.`;
    if (!/^[A-Za-z0-9_.+-]+$/.test(name)) {
        return `${shown} cannot be a file name: use only letters A-Z, digits and _ - . + (no spaces).`;
    }
    if (name.startsWith('.') || name.startsWith('-')) return `${shown} cannot be a file name: it cannot start with . or -.`;
    if (WINDOWS_DEVICE.test(name)) return `${shown} cannot be a file name: Windows keeps that name for a device.`;
    return null;
}

// Why a project cannot be kept or sent, or null when it can.
export function projectProblem(project) {
    if (project === null || typeof project !== 'object' || Array.isArray(project)) return 'This is not a project.';
    const nameProblem = projectNameProblem(project.name);
    if (nameProblem) return nameProblem;
    const { files, script } = project;
    if (files === null || typeof files !== 'object' || Array.isArray(files)) {
        return `The project "${project.name}" has no list of files.`;
    }
    if (typeof script !== 'string') return `The script of "${project.name}" is not text.`;
    const seen = new Map();
    for (const fileName of Object.keys(files)) {
        const problem = fileNameProblem(fileName);
        if (problem) return problem;
        if (typeof files[fileName] !== 'string') return `The file ${fileName} is not text.`;
        const folded = fileName.toLowerCase();
        if (seen.has(folded)) {
            return `The files ${seen.get(folded)} and ${fileName} differ only in capital letters; rename one of them.`;
        }
        seen.set(folded, fileName);
    }
    const bytes = projectBytes(project);
    if (bytes > MAX_PROJECT_BYTES) {
        return `The project "${project.name}" is ${describeSize(bytes)}; a project can be at most ${describeSize(MAX_PROJECT_BYTES)}.`;
    }
    return null;
}

export function checkProject(project) {
    const problem = projectProblem(project);
    if (problem) throw new Error(problem);
}

// Whether two versions of a project hold the same files and script.
export function sameContents(a, b) {
    return JSON.stringify(sortedFiles(a)) === JSON.stringify(sortedFiles(b)) && a.script === b.script;
}

// The files of a project in name order, as [name, text] pairs.
export function sortedFiles(project) {
    return Object.keys(project.files)
        .sort()
        .map((name) => [name, project.files[name]]);
}

// A copy of a project with only its own fields, files in name order; its
// breakpoints as keptBreakpoints gives them, the field left out when none
// are left (as a project kept by an older studio has it).
export function copyProject(project) {
    const copy = {
        name: project.name,
        files: Object.fromEntries(sortedFiles(project)),
        script: project.script,
    };
    const breakpoints = keptBreakpoints(project.breakpoints, copy.files);
    if (Object.keys(breakpoints).length > 0) copy.breakpoints = breakpoints;
    return copy;
}

// The breakpoints worth keeping of `breakpoints` ({ [fileName]: [line, ...] })
// for these files: lines counted from 1 within each file's text, in order,
// each once, for files of the project only. Whatever else is there is
// dropped rather than refused: breakpoints are a help beside the student's
// work, and a stray one must never stop a project from being kept or opened.
export function keptBreakpoints(breakpoints, files) {
    const kept = {};
    if (breakpoints === null || typeof breakpoints !== 'object' || Array.isArray(breakpoints)) return kept;
    for (const fileName of Object.keys(files).sort()) {
        const lines = Object.hasOwn(breakpoints, fileName) ? breakpoints[fileName] : null;
        if (!Array.isArray(lines) || typeof files[fileName] !== 'string') continue;
        const last = lineCount(files[fileName]);
        const valid = [...new Set(lines.filter((n) => Number.isInteger(n) && n >= 1 && n <= last))].sort((a, b) => a - b);
        if (valid.length > 0) kept[fileName] = valid;
    }
    return kept;
}

// Lines as the editor counts them: a text without a line break is one.
function lineCount(text) {
    return 1 + (text.match(/\r\n?|\n/g)?.length ?? 0);
}
