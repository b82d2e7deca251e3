// What the studio's site needs for Format (src/format/clang_format.js):
// clang-format's WebAssembly module beside the page's bundle, where the
// page fetches it at the first Format, with its licences; and the define
// that writes the package's style (the repository's .clang-format) into
// the bundle.
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const STUDIO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const ROOT = path.dirname(STUDIO);
const PACKAGE = path.join(STUDIO, 'node_modules', '@wasm-fmt', 'clang-format');

// Copies the formatter into the site `outDir` (a file that is there already
// and the same is left alone, so that its compressed copies stay) and gives
// the names of the files, as the site's addresses: 'clang-format.wasm' beside
// studio.js, and its licences.
export function copyFormatter(outDir) {
    const wasm = fs.readFileSync(path.join(PACKAGE, 'clang-format.wasm'));
    const licence = [fs.readFileSync(path.join(STUDIO, 'licences', 'clang-format-head.txt'), 'utf8'),
                     fs.readFileSync(path.join(PACKAGE, 'LICENSE'), 'utf8')].join('\n');
    const written = [];
    for (const [name, contents] of [['clang-format.wasm', wasm], ['licences/clang-format.txt', Buffer.from(licence)]]) {
        const to = path.join(outDir, ...name.split('/'));
        fs.mkdirSync(path.dirname(to), {recursive: true});
        if (!fs.existsSync(to) || !fs.readFileSync(to).equals(contents)) fs.writeFileSync(to, contents);
        written.push(name);
    }
    return written;
}

// esbuild's `define` for the bundles: the package's style as clang_format.js
// takes it (its PACKAGE_STYLE).
export function formatterDefine() {
    return {DOVRA_PACKAGE_STYLE: JSON.stringify(fs.readFileSync(path.join(ROOT, '.clang-format'), 'utf8'))};
}
