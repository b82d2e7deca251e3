// Source files a student brings into a project from their computer: which
// are taken, and for each one refused a sentence saying why. A project is
// never changed in place; the caller gets a new one.

import { MAX_PROJECT_BYTES, describeSize, fileBytes, fileNameProblem, projectBytes } from './project.js';

// The file of the project whose name differs from name at most in capital
// letters, or undefined.
function sameFile(files, name) {
    const folded = name.toLowerCase();
    return Object.keys(files).find((existing) => existing.toLowerCase() === folded);
}

// Adds [{ name, text }] to a project. A file whose name is already taken is
// refused unless replace is set; then it replaces that file.
// Gives { project, refused: [{ name, reason }] }.
export function addFiles(project, incoming, { replace = false } = {}) {
    const files = { ...project.files };
    let bytes = projectBytes(project);
    const refused = [];
    for (const { name, text } of incoming) {
        const reason = refusal(files, bytes, name, text, replace);
        if (reason) {
            refused.push({ name, reason });
            continue;
        }
        const existing = sameFile(files, name);
        if (existing !== undefined) {
            bytes -= fileBytes(existing, files[existing]);
            delete files[existing];
        }
        files[name] = text;
        bytes += fileBytes(name, text);
    }
    return { project: { ...project, files }, refused };
}

function refusal(files, bytes, name, text, replace) {
    const nameProblem = fileNameProblem(name);
    if (nameProblem) return nameProblem;
    if (typeof text !== 'string') return `${name} could not be read as text.`;
    if (text.includes('\u0000')) return `${name} is not program text (it looks like a binary file).`;
    const existing = sameFile(files, name);
    if (existing !== undefined && !replace) return `The project already has a file named ${existing}.`;
    const size = fileBytes(name, text);
    if (size > MAX_PROJECT_BYTES) {
        return `${name} is ${describeSize(size)}; a file can be at most ${describeSize(MAX_PROJECT_BYTES)}.`;
    }
    const after = bytes - (existing !== undefined ? fileBytes(existing, files[existing]) : 0) + size;
    if (after > MAX_PROJECT_BYTES) {
        return `${name} would make the project ${describeSize(after)}; a project can be at most ${describeSize(MAX_PROJECT_BYTES)}.`;
    }
    return null;
}

// Windows-1252's characters for the bytes 0x80 to 0x9f; the other bytes
// are the Unicode characters of the same number. (Written out because some
// TextDecoders, Node 20's among them, read these bytes as Latin-1.)
const WINDOWS_1252_HIGH =
    '\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f' +
    '\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178';

function decodeWindows1252(bytes) {
    let text = '';
    for (let start = 0; start < bytes.length; start += 0x8000) {
        const codes = Array.from(bytes.subarray(start, start + 0x8000), (byte) =>
            byte >= 0x80 && byte <= 0x9f ? WINDOWS_1252_HIGH.charCodeAt(byte - 0x80) : byte
        );
        text += String.fromCharCode(...codes);
    }
    return text;
}

// The text of an uploaded file: UTF-8, as editors save it, or else
// Windows-1252, which DOVRA gives the same meaning to text that is not UTF-8.
function decodeText(bytes) {
    try {
        return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch {
        return decodeWindows1252(bytes);
    }
}

// Reads the files of a file input or a drop (a FileList or an array of
// File) and adds them as addFiles does. A file too large to take is
// refused without being read.
export async function uploadFiles(project, fileList, options = {}) {
    let current = project;
    const refused = [];
    for (const file of Array.from(fileList)) {
        if (file.size > MAX_PROJECT_BYTES) {
            refused.push({
                name: file.name,
                reason: `${file.name} is ${describeSize(file.size)}; a file can be at most ${describeSize(MAX_PROJECT_BYTES)}.`,
            });
            continue;
        }
        const nameProblem = fileNameProblem(file.name);
        if (nameProblem) {
            refused.push({ name: file.name, reason: nameProblem });
            continue;
        }
        let text;
        try {
            text = decodeText(new Uint8Array(await file.arrayBuffer()));
        } catch (error) {
            refused.push({ name: file.name, reason: `${file.name} could not be read: ${error.message}` });
            continue;
        }
        const result = addFiles(current, [{ name: file.name, text }], options);
        current = result.project;
        refused.push(...result.refused);
    }
    return { project: current, refused };
}
