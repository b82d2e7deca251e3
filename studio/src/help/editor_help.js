// The editor's help as one set of CodeMirror extensions: completion of the
// package's names and the student's own, signature help while typing a
// call's arguments, and help on a name by hover or F1.
import {autocompletion} from '@codemirror/autocomplete';
import {cppLanguage} from '@codemirror/lang-cpp';
import {EditorView} from '@codemirror/view';
import {completionSource} from './completion.js';
import {nameHelp} from './name_help.js';
import {signatureHelp} from './signature_help.js';

// help(): the ApiHelp (null while it loads); files(): the project's
// {name: text}; active(): the file in front; say(text): to a screen reader.
export function editorHelp({help, files, active, say}) {
    return [
        // (the list comes 20 ms after the last key, not CodeMirror's 100)
        autocompletion({activateOnTypingDelay: 20}),
        cppLanguage.data.of({autocomplete: completionSource({help, files, active})}),
        signatureHelp({help, files, active}),
        nameHelp({help, files, active, say}),
        EditorView.baseTheme({
            '.help': {font: '13px system-ui, sans-serif', lineHeight: '1.4'},
            '.help p': {margin: '4px 0 0'},
            '.help-signature': {fontFamily: 'monospace', whiteSpace: 'pre-wrap'},
            '.help-current': {textDecoration: 'underline'},
            '.help-link': {display: 'inline-block', marginTop: '4px'},
        }),
    ];
}
