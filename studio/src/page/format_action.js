// Format, as the page offers it (a button and Shift+Alt+F): the file in
// front laid out in the project's own style, its .clang-format, which the
// first Format adds to a project without one (the package's style; the
// student may change it).
import {PACKAGE_STYLE} from '../format/clang_format.js';
import {STYLE_FILE} from '../projects/project.js';

// project: {files}; editor: the Editor; kept(files): the project's files
// changed (the style added); say(text, kind): the page's status line.
export async function formatInFront({project, editor, kept, say}) {
    if (typeof project.files[STYLE_FILE] !== 'string' && PACKAGE_STYLE) {
        const files = {...project.files, [STYLE_FILE]: PACKAGE_STYLE};
        editor.update(files);
        kept(files);
    }
    const name = editor.active;
    try {
        const {changed} = await editor.format(project.files[STYLE_FILE]);
        say(changed ? `${name} is formatted: Ctrl+Z takes it back.` : `${name} was laid out already.`);
    } catch (e) {
        say(e.message, 'error');
    }
}
