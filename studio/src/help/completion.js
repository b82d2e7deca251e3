// Completion as the student types a name: the package's calls (each as a
// snippet whose arguments Tab walks through), its event kinds and modes,
// and the names of the student's own files, each with its declaration and
// one line of help.
import {snippetCompletion} from '@codemirror/autocomplete';
import {helpElement} from './api_help.js';
import {projectNames} from './project_names.js';

const KIND_TYPE = {function: 'function', method: 'method', variable: 'variable', property: 'property',
                   type: 'type', constant: 'constant'};

// The package's names as completions (made once per ApiHelp).
const packageOptions = new WeakMap();
function packageCompletions(help) {
    if (packageOptions.has(help)) return packageOptions.get(help);
    const options = [];
    for (const call of help.calls.values()) {
        const fields = call.params.map((p) => '${' + p.name + '}');
        options.push(snippetCompletion(`${call.name}(${fields.join(', ')})`, {
            label: call.name, type: 'function', detail: call.signature.slice(call.signature.indexOf('(')),
            info: () => helpElement(help, {kind: 'call', ...call}), boost: 1,
        }));
    }
    for (const constant of help.constants.values()) {
        options.push({label: constant.name, type: 'constant', detail: `= ${constant.value}`,
                      info: () => helpElement(help, {kind: 'constant', ...constant})});
    }
    packageOptions.set(help, options);
    return options;
}

// A completion source for CodeMirror: help() gives the ApiHelp (or null
// while it loads), files() the project's {name: text}, active() the name
// of the file in front.
export function completionSource({help, files, active}) {
    return (context) => {
        const word = context.matchBefore(/[A-Za-z_]\w*/);
        if (!word || (word.from === word.to && !context.explicit)) return null;
        // not in a comment, a string or an #include's file name
        const inside = context.state.sliceDoc(context.state.doc.lineAt(context.pos).from, word.from);
        if (/\/\/|^\s*#\s*include/.test(inside) || (inside.split('"').length - 1) % 2 === 1) return null;
        const api = help();
        const options = api ? [...packageCompletions(api)] : [];
        const seen = new Set(options.map((o) => o.label));
        for (const d of projectNames(files(), active(), context.state, context.pos)) {
            if (seen.has(d.name)) continue;
            seen.add(d.name);
            options.push({label: d.name, type: KIND_TYPE[d.kind] ?? 'variable', detail: d.detail,
                          info: (d.help ? d.help + ' ' : '') + `(${d.file}:${d.line})`});
        }
        return {from: word.from, options, validFor: /^[A-Za-z_]\w*$/};
    };
}
