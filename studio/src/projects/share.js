// A project carried whole in a link's fragment: "p=" and the base64url text
// of the raw-deflated compact JSON {"v":1,"n":name,"f":[[file,text],...],"s":script}.
// Reading a fragment trusts nothing in it: anything that is not a valid
// project gives null.

import { deflateSync, inflateSync } from 'fflate';
import { MAX_PROJECT_BYTES, checkProject, describeSize, fileNameProblem, projectProblem, sortedFiles } from './project.js';

const PREFIX = 'p=';
const VERSION = 1;
// The largest fragment a project within the size limit can give: stored
// deflate blocks add 5 bytes per 65535, base64 adds a third.
const MAX_FRAGMENT_LENGTH = PREFIX.length + Math.ceil(((MAX_PROJECT_BYTES * 65540) / 65535 + 16) * (4 / 3));

const encoder = new TextEncoder();

export function toBase64Url(bytes) {
    let binary = '';
    for (let start = 0; start < bytes.length; start += 0x8000) {
        binary += String.fromCharCode.apply(null, bytes.subarray(start, start + 0x8000));
    }
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// The bytes of unpadded base64url text, or null when it is not that.
export function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return null;
    const padded = text.replace(/-/g, '+').replace(/_/g, '/') + '='.repeat((4 - (text.length % 4)) % 4);
    let binary;
    try {
        binary = atob(padded);
    } catch {
        return null;
    }
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
}

// The inflated bytes, or null when the data is not raw deflate or would
// inflate past the size limit. The output buffer is one byte larger than
// the limit: filling it means there was more.
function inflateCapped(compressed) {
    let out;
    try {
        out = inflateSync(compressed, { out: new Uint8Array(MAX_PROJECT_BYTES + 1) });
    } catch {
        return null;
    }
    return out.length > MAX_PROJECT_BYTES ? null : out;
}

// The fragment text (without '#') that carries the project. Throws an Error
// a student can read when the project is not valid or too large to share.
export function encodeProject(project) {
    checkProject(project);
    const compact = { v: VERSION, n: project.name, f: sortedFiles(project) };
    if (project.script !== '') compact.s = project.script;
    const json = encoder.encode(JSON.stringify(compact));
    if (json.length > MAX_PROJECT_BYTES) {
        throw new Error(
            `The project "${project.name}" is too large to share as a link (${describeSize(json.length)} written out; at most ${describeSize(MAX_PROJECT_BYTES)}).`
        );
    }
    return PREFIX + toBase64Url(deflateSync(json, { level: 9 }));
}

// The project a fragment carries ({ name, files, script }), or null when it
// carries none. Takes the fragment with or without its leading '#'.
export function decodeProject(fragment) {
    if (typeof fragment !== 'string') return null;
    const text = fragment.startsWith('#') ? fragment.slice(1) : fragment;
    if (!text.startsWith(PREFIX) || text.length > MAX_FRAGMENT_LENGTH) return null;
    const compressed = fromBase64Url(text.slice(PREFIX.length));
    if (!compressed || compressed.length === 0) return null;
    const json = inflateCapped(compressed);
    if (!json) return null;
    let compact;
    try {
        compact = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(json));
    } catch {
        return null;
    }
    return projectFromCompact(compact);
}

function projectFromCompact(compact) {
    if (compact === null || typeof compact !== 'object' || Array.isArray(compact)) return null;
    if (compact.v !== VERSION || !Array.isArray(compact.f)) return null;
    const script = Object.hasOwn(compact, 's') ? compact.s : '';
    const files = {};
    for (const entry of compact.f) {
        if (!Array.isArray(entry) || entry.length !== 2) return null;
        const [fileName, fileText] = entry;
        // Checked before it becomes a key: no name such as "__proto__" passes.
        if (typeof fileName !== 'string' || typeof fileText !== 'string') return null;
        if (fileNameProblem(fileName) || Object.hasOwn(files, fileName)) return null;
        files[fileName] = fileText;
    }
    const project = { name: compact.n, files, script };
    return projectProblem(project) ? null : project;
}
