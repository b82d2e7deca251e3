// Builds the studio's static site into one folder that any web server
// serves: the page and its workers (bundled with esbuild), the compiler
// (from npm), the package prebuilt for the compiler's target, the fonts, the
// examples and the licences of everything shipped.
//
//   node studio/tools/build-site.mjs FREETYPE-SOURCE OUT-DIR
import {execFileSync} from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {promisify} from 'node:util';
import zlib from 'node:zlib';
import * as esbuild from 'esbuild';
import {zipSync} from 'fflate';
import {LIBRARY_C_FLAGS, LIBRARY_CXX_FLAGS, LINK_FLAGS, clang} from '../src/compiler/clang.js';
import {readTree} from './tree.mjs';
import {apiHelp, apiPage} from './api-reference.mjs';
import {copyFormatter, formatterDefine} from './formatter-files.mjs';

const STUDIO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const ROOT = path.dirname(STUDIO);
const [freetype, outArgument] = process.argv.slice(2);
const out = outArgument && path.resolve(outArgument);
if (!freetype || !outArgument) {
    console.error('usage: build-site.mjs FREETYPE-SOURCE OUT-DIR');
    process.exit(2);
}
const started = performance.now();
fs.mkdirSync(out, {recursive: true});
const modules = path.join(STUDIO, 'node_modules');
const packageVersion = (name) =>
    JSON.parse(fs.readFileSync(path.join(modules, name, 'package.json'), 'utf8')).version;

// 1. The package for the compiler's target, built again only when a source,
// a flag or the compiler changed.
function hashTree(hash, dir) {
    for (const entry of fs.readdirSync(dir, {withFileTypes: true}).sort((a, b) => (a.name < b.name ? -1 : 1))) {
        const full = path.join(dir, entry.name);
        if (entry.isDirectory()) hashTree(hash, full);
        else if (/\.(h|c|cpp)$/.test(entry.name)) hash.update(entry.name).update(fs.readFileSync(full));
    }
}
const hash = crypto.createHash('sha256');
for (const dir of [path.join(ROOT, 'dovra'), path.join(ROOT, 'platform'), freetype]) hashTree(hash, dir);
hash.update(JSON.stringify([LIBRARY_C_FLAGS, LIBRARY_CXX_FLAGS, LINK_FLAGS, packageVersion('@yowasp/clang')]));
hash.update(fs.readFileSync(path.join(STUDIO, 'tools', 'build-library.mjs')));
const stamp = hash.digest('hex');
const sdk = path.join(out, 'sdk');
const stampFile = path.join(sdk, 'stamp');
if (!fs.existsSync(stampFile) || fs.readFileSync(stampFile, 'utf8') !== stamp) {
    fs.rmSync(sdk, {recursive: true, force: true});
    execFileSync(process.execPath, [path.join(STUDIO, 'tools', 'build-library.mjs'), freetype, sdk],
                 {stdio: 'inherit'});
    fs.writeFileSync(stampFile, stamp);
}
// The page takes the package as one file.
const zipTree = (tree) => Object.fromEntries(Object.entries(tree).map(
    ([name, v]) => [name, v instanceof Uint8Array ? v : zipTree(v)]));
fs.writeFileSync(path.join(out, 'sdk.zip'), zipSync({
    include: zipTree(readTree(path.join(sdk, 'include'), /\.h$/)),
    lib: readTree(path.join(sdk, 'lib'), /\.a$/),
}, {level: 6}));

// 1b. The verdict on a run, for the Check: the class grader's own
// comparison of pictures and drawings (grading/), built for WebAssembly.
const verdictSources = ['verdict.cpp', 'verdict_c.cpp'];
const verdictTree = Object.fromEntries(
    [...verdictSources, 'verdict.h'].map((f) => [f, fs.readFileSync(path.join(ROOT, 'grading', f))]));
const verdictBuild = await clang([
    'clang++', ...LIBRARY_CXX_FLAGS, '-mexec-model=reactor', ...verdictSources, '-o', 'verdict.wasm',
    ...['dovra_verdict_pictures', 'dovra_verdict_drawings', 'malloc', 'free'].map((f) => '-Wl,--export=' + f),
], verdictTree);
if (!verdictBuild.ok || verdictBuild.messages.trim()) {
    console.error('build-site: the verdict does not build clean\n' + verdictBuild.messages);
    process.exit(1);
}
fs.writeFileSync(path.join(out, 'verdict.wasm'), verdictBuild.files['verdict.wasm']);

// 2. The fonts the desktop draws with (as its fontconfig finds them), so
// that text has the same pixels.
function fontFile(pattern, name) {
    let file = '';
    try {
        file = execFileSync('fc-match', ['-f', '%{file}', pattern], {encoding: 'utf8'});
    } catch {
        // no fontconfig: the usual places
    }
    if (!file.endsWith(name) || !fs.existsSync(file)) {
        file = ['liberation2', 'liberation'].map((d) => `/usr/share/fonts/truetype/${d}/${name}`)
            .find((f) => fs.existsSync(f));
    }
    if (!file) throw new Error(`the studio needs ${name}: install fonts-liberation2`);
    return file;
}
const fonts = path.join(out, 'fonts');
fs.mkdirSync(fonts, {recursive: true});
const sans = fontFile('Liberation Sans:style=Regular', 'LiberationSans-Regular.ttf');
fs.copyFileSync(sans, path.join(fonts, 'LiberationSans-Regular.ttf'));
fs.copyFileSync(fontFile('Liberation Mono:style=Regular', 'LiberationMono-Regular.ttf'),
                path.join(fonts, 'LiberationMono-Regular.ttf'));

// 3. Licences of what the site ships, for the About page.
const licences = path.join(out, 'licences');
fs.mkdirSync(licences, {recursive: true});
const fontsPackage = path.basename(path.dirname(sans)) === 'liberation2' ? 'fonts-liberation2' : 'fonts-liberation';
const apache = '/usr/share/common-licenses/Apache-2.0';
const llvmCopyright = '/usr/share/doc/llvm-14/copyright';
for (const from of [`/usr/share/doc/${fontsPackage}/copyright`, path.join(freetype, 'docs', 'FTL.TXT'),
                    apache, llvmCopyright]) {
    if (!fs.existsSync(from)) throw new Error(`a licence is missing: ${from} (tools/setup.sh installs it)`);
}
fs.copyFileSync(`/usr/share/doc/${fontsPackage}/copyright`, path.join(licences, 'fonts-liberation.txt'));
fs.copyFileSync(path.join(freetype, 'docs', 'FTL.TXT'), path.join(licences, 'freetype.txt'));
// The LLVM Exceptions as Debian's LLVM states them (its first licence paragraph).
const exceptions = /---- LLVM Exceptions to the Apache 2.0 License ----[\s\S]*?(?=\n\n)/
    .exec(fs.readFileSync(llvmCopyright, 'utf8'))[0].replace(/^ \.?/gm, '');
fs.writeFileSync(path.join(licences, 'toolchain.txt'),
                 fs.readFileSync(path.join(STUDIO, 'licences', 'toolchain-head.txt'), 'utf8') +
                 exceptions + '\n\n' + fs.readFileSync(apache, 'utf8'));
for (const name of ['codemirror', '@codemirror/lang-cpp', '@codemirror/lint', '@codemirror/view',
                    '@codemirror/state', '@bjorn3/browser_wasi_shim', 'fflate', 'markdown-it',
                    'entities', 'linkify-it', 'mdurl', 'punycode.js', 'uc.micro', 'binaryen']) {
    const dir = path.join(modules, name);
    const texts = fs.readdirSync(dir).filter((f) => /^LICEN[CS]E/i.test(f)).sort()
        .map((f) => fs.readFileSync(path.join(dir, f), 'utf8'));
    if (!texts.length) throw new Error(`${name} has no licence file`);
    fs.writeFileSync(path.join(licences, name.replace(/[@/]/g, '_') + '.txt'), texts.join('\n\n'));
}

// 4. The compiler, beside the worker that runs it (it finds its files
// next to its own script).
const toolchain = path.join(out, 'toolchain');
fs.mkdirSync(toolchain, {recursive: true});
for (const file of fs.readdirSync(path.join(modules, '@yowasp/clang/gen'))) {
    if (/\.(wasm|tar)$/.test(file)) {
        const from = path.join(modules, '@yowasp/clang/gen', file);
        const to = path.join(toolchain, file);
        if (!fs.existsSync(to) || fs.statSync(to).size !== fs.statSync(from).size) fs.copyFileSync(from, to);
    }
}

// 4b. binaryen (its own single module), which the compiler's worker loads
// only for a browser that needs programs made unwindable (unwind.js).
// (copied only when it changed, so that its compressed copies are kept)
const binaryen = path.join(toolchain, 'binaryen.js');
if (!fs.existsSync(binaryen) || !fs.readFileSync(binaryen).equals(fs.readFileSync(path.join(modules, 'binaryen', 'index.js')))) {
    fs.copyFileSync(path.join(modules, 'binaryen', 'index.js'), binaryen);
}

// 5. The examples: a hello program (the first: a first visit opens it), the
// first program of docs/api.md, the two examples, the cone builder (its
// includes of "app/x.h" become "x.h": a project has no folders).
function project(name, folder, files) {
    const texts = {};
    for (const file of files ?? fs.readdirSync(folder).filter((f) => /\.(cpp|h)$/.test(f)).sort()) {
        texts[file] = fs.readFileSync(path.join(folder, file), 'utf8').replace(/#include "app\//g, '#include "');
    }
    return {name, files: texts, script: ''};
}
fs.writeFileSync(path.join(out, 'examples.json'), JSON.stringify([
    project('Hello', path.join(STUDIO, 'examples'), ['hello.cpp']),
    project('First program', path.join(ROOT, 'docs', 'examples'), ['first_program.cpp']),
    project('Bouncing ball', path.join(ROOT, 'examples', 'bouncing_ball')),
    project('Click shapes', path.join(ROOT, 'examples', 'click_shapes')),
    project('Cone builder', path.join(ROOT, 'app')),
]));

// 6. The page and its workers.
//
// The compiler's package hands the browser each of its WebAssembly modules
// through a stream of its own (to count the bytes for a progress bar), so
// the browser, which keeps the compiled code of a module only when it
// compiles the response it fetched, compiles the 75 MB again at every
// visit. In the worker's bundle, a fetchProgress of null fetches the
// modules as they are (the worker reports the download itself); the package
// is pinned by the lock file, and a build whose package reads otherwise fails.
const compiledAsFetched = {
    name: 'compiled-as-fetched',
    setup(build) {
        build.onLoad({filter: /[\\/]@yowasp[\\/]clang[\\/]gen[\\/]bundle\.js$/}, (args) => {
            const text = fs.readFileSync(args.path, 'utf8');
            const progress = 'this.#fetchResources(options.fetchProgress ?? defaultFetchProgress)';
            if (text.split(progress).length !== 2) {
                throw new Error('build-site: @yowasp/clang no longer reads its fetchProgress as this build expects');
            }
            return {contents: text.replace(progress, 'this.#fetchResources(options.fetchProgress === null ? void 0 : ' +
                                                     'options.fetchProgress ?? defaultFetchProgress)'), loader: 'js'};
        });
    },
};
const common = {bundle: true, format: 'esm', target: 'es2022', minify: true, logLevel: 'warning',
                external: ['node:*'], nodePaths: [modules], absWorkingDir: STUDIO, define: formatterDefine()};
await esbuild.build({...common, entryPoints: {studio: 'src/page/main.js', program_worker: 'src/runtime/program_worker.js',
                                                   replay_worker: 'src/check/replay_worker.js'},
                     outdir: out, loader: {'.css': 'css'}});
await esbuild.build({...common, entryPoints: {compiler_worker: 'src/compiler/compiler_worker.js'}, outdir: toolchain,
                     plugins: [compiledAsFetched]});
await esbuild.build({...common, format: 'iife', entryPoints: {sw: 'src/offline/service_worker.js'}, outdir: out});
for (const file of ['index.html', 'about.html']) {
    fs.copyFileSync(path.join(STUDIO, 'src', 'page', file), path.join(out, file));
}

// 6a. Format's formatter beside studio.js, fetched at the first Format
// (not with the page: the service worker keeps it once it has come), and
// its licences.
copyFormatter(out);

// 6b. The programmer's reference (docs/api.md) as the site's API page, and
// the editor's help made from it and the package's header.
{
    const reference = fs.readFileSync(path.join(ROOT, 'docs', 'api.md'), 'utf8');
    const header = fs.readFileSync(path.join(ROOT, 'dovra', 'dovra.h'), 'utf8');
    fs.writeFileSync(path.join(out, 'api_help.json'), JSON.stringify(apiHelp(reference, header)));
    fs.writeFileSync(path.join(out, 'api.html'), apiPage(reference));
}

// 6c. The About page's "Start here": the first program of docs/api.md, from
// its one file, in the place the page keeps for it.
{
    const page = path.join(out, 'about.html');
    const place = '<!-- first program -->';
    const html = fs.readFileSync(page, 'utf8');
    if (html.split(place).length !== 2) throw new Error(`build-site: about.html has no one ${place}`);
    const program = fs.readFileSync(path.join(ROOT, 'docs', 'examples', 'first_program.cpp'), 'utf8')
        .trimEnd().replace(/[&<>]/g, (c) => ({'&': '&amp;', '<': '&lt;', '>': '&gt;'})[c]);
    fs.writeFileSync(page, html.replace(place, () => program));
}

// 7. Every file of the site, for the service worker to keep for offline use
// (not the compressed copies of step 8, which a web server sends in their
// place); the version names the service worker's cache, so a new site
// replaces it.
const COMPRESSED = /\.(gz|br)$/;
const files = [];
(function list(dir) {
    for (const entry of fs.readdirSync(dir, {withFileTypes: true})) {
        const full = path.join(dir, entry.name);
        const relative = path.relative(out, full).split(path.sep).join('/');
        if (relative === 'sdk' || relative === 'files.json') continue;
        if (entry.isDirectory()) list(full);
        else if (COMPRESSED.test(entry.name)) {
            // a compressed copy of a file that is gone goes too
            if (!fs.existsSync(full.replace(COMPRESSED, ''))) fs.rmSync(full);
        } else files.push({path: relative, bytes: fs.statSync(full).size});
    }
})(out);
const contents = crypto.createHash('sha256');
for (const f of files) if (f.path !== 'sw.js') contents.update(f.path).update(fs.readFileSync(path.join(out, f.path)));
const version = contents.digest('hex').slice(0, 16);
const worker = path.join(out, 'sw.js');
const shell = ['./', 'index.html', 'about.html', 'api.html', 'api_help.json', 'studio.js', 'studio.css', 'program_worker.js', 'replay_worker.js',
               'verdict.wasm',
               'examples.json', 'files.json', 'sdk.zip', 'fonts/LiberationSans-Regular.ttf',
               'fonts/LiberationMono-Regular.ttf', 'toolchain/compiler_worker.js'];
fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace('__VERSION__', version)
    .replace('__SHELL__', JSON.stringify(shell)));
fs.writeFileSync(path.join(out, 'files.json'), JSON.stringify({version, files}));

// 8. Each file that compresses, compressed beside it (FILE.gz, FILE.br) for
// web servers that send such a copy to a browser that accepts it (nginx's
// gzip_static and brotli_static): a first visit then downloads about a
// fifth of the site. A copy newer than its file is kept. Brotli's quality 7
// compresses the compiler's module in about 7 s, to 3% more than quality
// 9 does in 38 s.
const UNCOMPRESSED = /\.(html|js|css|json|wasm|tar|ttf|txt)$/;
const compress = {
    gz: (bytes) => promisify(zlib.gzip)(bytes, {level: 9}),
    br: (bytes) => promisify(zlib.brotliCompress)(bytes, {params: {
        [zlib.constants.BROTLI_PARAM_QUALITY]: 7, [zlib.constants.BROTLI_PARAM_LGWIN]: 24,
        [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length}}),
};
let compressedBytes = 0;
await Promise.all([...files.map((f) => f.path), 'files.json'].filter((f) => UNCOMPRESSED.test(f)).map(async (file) => {
    const full = path.join(out, file);
    const bytes = fs.readFileSync(full);
    const changed = fs.statSync(full).mtimeMs;
    for (const [suffix, make] of Object.entries(compress)) {
        const copy = full + '.' + suffix;
        if (fs.existsSync(copy) && fs.statSync(copy).mtimeMs >= changed) {
            if (suffix === 'br') compressedBytes += fs.statSync(copy).size;
            continue;
        }
        fs.rmSync(copy, {force: true});
        const made = bytes.length >= 1024 ? await make(bytes) : bytes;
        // (not worth it for a small file, or one that hardly compresses)
        if (made.length < bytes.length * 0.9) fs.writeFileSync(copy, made);
        if (suffix === 'br') compressedBytes += Math.min(made.length, bytes.length);
    }
}));

const total = files.reduce((n, f) => n + f.bytes, 0);
console.log(`build-site: ${files.length} files, ${(total / 1e6).toFixed(1)} MB (${(compressedBytes / 1e6).toFixed(1)} MB ` +
            `compressed by brotli), in ${((performance.now() - started) / 1000).toFixed(1)} s -> ${out}`);
