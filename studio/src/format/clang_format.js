// Format: a C++ file laid out by clang-format, compiled to WebAssembly
// (npm's @wasm-fmt/clang-format). The formatter is loaded at the first
// Format only: in the page, clang-format.wasm beside the page's bundle
// (tools/formatter-files.mjs puts it there); in Node, the package's own.
// The style is the text of a .clang-format file: the project's, or the
// package's own (PACKAGE_STYLE).
import {SOURCE_EXTENSIONS} from '../projects/project.js';

/* global DOVRA_PACKAGE_STYLE */
// The package's style: the text of the repository's .clang-format, which
// the site's build writes into the bundle (formatterDefine() in
// tools/formatter-files.mjs); in Node, read from that file as this module
// loads (Node 20.16 or later). null where neither was done.
export const PACKAGE_STYLE = typeof DOVRA_PACKAGE_STYLE === 'string' ? DOVRA_PACKAGE_STYLE : styleFromFile();

function styleFromFile() {
    const fs = globalThis.process?.getBuiltinModule?.('node:fs');
    if (!fs) return null;
    try {
        return fs.readFileSync(new URL('../../../.clang-format', import.meta.url), 'utf8');
    } catch {
        return null;
    }
}

// Why a Format did nothing: `reason` is 'not-c++' (the file is not C++),
// 'style' (clang-format refuses the style), 'failed' (clang-format failed
// on the file), 'unavailable' (the formatter could not be loaded) or
// 'changed' (the file changed while it was formatted); the message is for
// the student.
export class FormatError extends Error {
    constructor(reason, message) {
        super(message);
        this.name = 'FormatError';
        this.reason = reason;
    }
}

// Whether a file is C++ (the project's source files), which Format lays out.
export function canFormat(fileName) {
    return typeof fileName === 'string' &&
        SOURCE_EXTENSIONS.some((e) => fileName.length > e.length && fileName.endsWith(e));
}

const inNode = () => typeof globalThis.process?.versions?.node === 'string';

// The compiled WebAssembly module, once a Format asked for it; forgotten
// when it could not be had, so that the next Format tries again.
let compiled = null;

function compile() {
    compiled ??= (inNode() ? compileInNode() : compileInPage()).catch((error) => {
        compiled = null;
        throw new FormatError('unavailable', 'The formatter could not be loaded' +
                              (inNode() ? ` (${error.message}).` : ': check the connection and try again.'));
    });
    return compiled;
}

async function compileInPage() {
    const response = await fetch(new URL('clang-format.wasm', import.meta.url));
    if (!response.ok) throw new Error(`clang-format.wasm: ${response.status}`);
    // (compiled as it arrives, and kept compiled by the browser, when the
    // server says what it is)
    if (response.headers.get('Content-Type') === 'application/wasm') return WebAssembly.compileStreaming(response);
    return WebAssembly.compile(await response.arrayBuffer());
}

async function compileInNode() {
    const {readFile} = await import('node:fs/promises');
    let wasm = new URL('../../node_modules/@wasm-fmt/clang-format/clang-format.wasm', import.meta.url);
    try {
        // (where Node finds the package, when it can say: Node 20)
        if (import.meta.resolve) wasm = new URL(import.meta.resolve('@wasm-fmt/clang-format/wasm'));
    } catch {
        // the studio's own node_modules
    }
    return WebAssembly.compile(await readFile(wasm));
}

// The formatter running: {module (clang-format's), messages (what it wrote
// to its standard error, one entry a line)}. A new one is made after a
// failure, since a WebAssembly instance that trapped is left unusable.
let running = null;

async function formatter() {
    const [{createModule}, wasm] = await Promise.all([import('@wasm-fmt/clang-format/clang-format.js'),
                                                      compile()]);
    if (!running) {
        const messages = [];
        running = {messages, module: createModule({wasm, print: () => {}, printErr: (line) => messages.push(line)})};
    }
    return running;
}

// The text of a C++ file laid out in the style `styleText` (the text of a
// .clang-format file). Rejects with a FormatError (its message one line
// for the student) when the file is not C++, the style is refused or
// clang-format fails; the text is never half formatted.
export async function formatSource(text, fileName, styleText = PACKAGE_STYLE) {
    if (typeof text !== 'string') throw new TypeError('formatSource: the text must be a string');
    if (!canFormat(fileName)) {
        throw new FormatError('not-c++',
                              `Only C++ files (.cpp, .h, .hpp, .cc) can be formatted: ${fileName} is not one.`);
    }
    if (typeof styleText !== 'string') {
        throw new FormatError('style', 'There is no style to format with (no .clang-format).');
    }
    const current = await formatter();
    const {module, messages} = current;
    messages.length = 0;
    let result;
    let instance = null;
    try {
        instance = new module.ClangFormat();
        instance.with_style(styleText);
        result = instance.format(text, fileName);
    } catch {
        if (running === current) running = null;
        throw new FormatError('failed', `${fileName} could not be formatted: it may hold something nested too ` +
                              'deeply. It was left as it is.');
    } finally {
        try {
            instance?.delete();
        } catch {
            if (running === current) running = null;
        }
    }
    if (result.status === module.ResultStatus.Unchanged) return text;
    if (result.status !== module.ResultStatus.Error) return result.content;
    if (result.content.startsWith('Error reading .clang-format')) {
        throw new FormatError('style', styleMistake(messages, styleText, result.content));
    }
    throw new FormatError('failed',
                          `${fileName} could not be formatted (clang-format says: ${oneLine(result.content)}).`);
}

const oneLine = (text) => text.replace(/\s+/g, ' ').trim();

// clang-format's complaints about a style, in plain words: by what it
// says (m, the match), and the setting and value of the line it points at
// (null when that line names no setting).
const MISTAKES = [
    [/^unknown key '(.*)'$/, (m) => `there is no setting called ${m[1]}`],
    [/^duplicated mapping key '(.*)'$/, (m) => `${m[1]} is set twice`],
    [/^Unknown value for BasedOnStyle: (.*)$/,
     (m) => `BasedOnStyle cannot be ${m[1]} (it takes a style such as LLVM)`],
    [/^invalid boolean$/, (m, setting, value) => setting && `${setting} cannot be ${value} (it takes true or false)`],
    [/^(invalid|out of range) number$/,
     (m, setting, value) => setting && `${setting} cannot be ${value} (it takes a number)`],
    [/^unknown enumerated scalar$/, (m, setting, value) => setting && `${setting} cannot be ${value}`],
    [/^not a mapping$/, (m, setting, value) =>
        (setting ? `${setting} cannot be ${value}` : 'each line should be a setting, a colon and its value')],
    [/^unexpected scalar$/, (m, setting, value) =>
        (setting ? `${setting} cannot be ${value}` : 'a setting has no value')],
    [/^Unexpected token/, (m, setting) =>
        setting && `the line of ${setting} is not laid out as it should be (check its indentation and colon)`],
    [/^Found invalid tab character/, () => 'a line is indented with a tab (use spaces)'],
];

// One line that says what is wrong with a style: the first complaint
// clang-format wrote, with the line of the style it points at.
function styleMistake(messages, styleText, said) {
    if (/Unsuitable$/.test(said)) {
        return 'The style in .clang-format has no settings for C++: remove its Language line, or make it say ' +
            'Language: Cpp.';
    }
    const at = messages.findIndex((m) => m.startsWith('error: '));
    if (at < 0) {
        const says = oneLine(said.replace(/^Error reading .clang-format: /, ''));
        return `The style in .clang-format cannot be used (clang-format says: ${says}).`;
    }
    const complaint = messages[at].slice('error: '.length).trim();
    const quoted = (messages[at + 1] ?? '').replace(/\r$/, '');
    const [, setting, value] = /^\s*([A-Za-z][\w]*)\s*:\s*(.*?)\s*$/.exec(quoted) ?? [];
    let plain = null;
    for (const [pattern, say] of MISTAKES) {
        const m = pattern.exec(complaint);
        plain = m && say(m, setting ?? null, value === '' ? 'empty' : value);
        if (plain) break;
    }
    plain ||= `${complaint}${quoted.trim() ? ` (${quoted.trim()})` : ''}`;
    const lines = styleText.split(/\r?\n/);
    let number = 0;
    if (quoted.trim()) {
        // (clang-format writes a tab as spaces)
        number = lines.indexOf(quoted) + 1 || lines.findIndex((l) => l.trim() === quoted.trim()) + 1;
    }
    return `The style in .clang-format has a mistake${number ? ` on line ${number}` : ''}: ${plain}.`;
}
