// One source file of a project looked at again for its messages alone:
// clang over it with the flags it was compiled with (-fsyntax-only, no code
// made), read from its SARIF output, each message with its plain-words
// line (compile.js does this for the sources whose compile said something).
import {clang} from './clang.js';
import {CLANG_VERSION, plainWords} from './plain_words.js';
import {SARIF_FLAGS, readSarif} from './sarif.js';

// Where the package's headers and library lie in the compiler's files.
export const SDK = 'dovra-sdk';

// clang's arguments for checking `source` (a file name of the project)
// compiled with `flags` (compile.js's RUN_FLAGS for a Run's).
export function checkArgs(source, flags) {
    return ['clang++', ...flags, '-I' + SDK + '/include', '-fsyntax-only', ...SARIF_FLAGS, source];
}

// `diagnostics` (sarif.js) each with `plain`: its plain-words line or null.
// The notes that follow a diagnostic and the text of its file (from
// `files`, {name: text}) help name things. `version`: the compiler's, as its
// output says; another's numbers may mean other messages, so no words then.
export function withPlainWords(diagnostics, files = {}, version = CLANG_VERSION) {
    return diagnostics.map((d, i) => {
        if (version !== CLANG_VERSION) return {...d, plain: null};
        const notes = [];
        for (let j = i + 1; j < diagnostics.length && diagnostics[j].severity === 'note'; j++) notes.push(diagnostics[j]);
        const text = Object.hasOwn(files, d.file) && typeof files[d.file] === 'string' ? files[d.file] : undefined;
        return {...d, plain: plainWords(d, {notes, text})};
    });
}

// The diagnostics parsed from clang's text output (compile.js's
// parseDiagnostics), each given the ruleId and plain words of its match in
// `explained` (withPlainWords or checkSource of the same source and flags).
// clang's text ends a warning with its flag ("[-Wparentheses]"), counts
// columns in bytes where its SARIF counts characters, and puts a place at
// the very end of a file a column apart: a diagnostic is matched by its
// file, line, severity and message, the first with the first.
export function matchPlainWords(textDiagnostics, explained) {
    const key = (d) => `${d.file.replace(/^\.\//, '')}:${d.line}:${d.severity}:${d.message.replace(/ \[-W[^\]]*\]$/, '')}`;
    const waiting = new Map();
    for (const d of explained) {
        if (!waiting.has(key(d))) waiting.set(key(d), []);
        waiting.get(key(d)).push(d);
    }
    return textDiagnostics.map((d) => {
        const found = waiting.get(key(d))?.shift();
        return found ? {...d, ruleId: found.ruleId, plain: found.plain} : {...d, ruleId: null, plain: null};
    });
}

// Checks `source` of the project `files` ({name: text}) against the package
// (`sdk`: {include: tree}, as compileProject takes it), with `flags` -> the diagnostics
// (sarif.js), each with `plain`. A message clang prints outside its SARIF
// (the driver's, about its arguments or files) comes as an error without a
// place.
export async function checkSource(files, sdk, source, flags) {
    const result = await clang(checkArgs(source, flags), {[SDK]: {include: sdk.include}, ...files});
    const {version, diagnostics} = readSarif(result.messages);
    for (const m of result.messages.matchAll(/^clang(?:\+\+)?: (error|fatal error): (.*)$/gm)) {
        diagnostics.push({file: '', line: 0, column: 0, endLine: 0, endColumn: 0, severity: 'error', message: m[2],
                          ruleId: null});
    }
    return withPlainWords(diagnostics, files, version);
}
