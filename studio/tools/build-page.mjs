// Builds a DOVRA program as a page folder that any static web server
// serves: the program compiled by the studio's compiler against the
// package the studio's site holds, run by the studio's runtime. The page
// carries no compiler: index.html, page.js and page.css, the program's
// worker, the service worker (isolation and offline use), the fonts,
// program.wasm (and program.unwound.wasm, for a browser that can neither
// share memory with the worker nor suspend the program), and the licences
// of the fonts and of FreeType.
//
//   node studio/tools/build-page.mjs SITE OUT-DIR SOURCE... [--title TITLE]
//
// SITE is the studio's built site (tools/studio.sh build: its sdk/ and
// fonts/). A SOURCE is a .cpp or .h file, or a folder whose .cpp and .h
// files are taken (a folder's includes of "FOLDER/x.h" become "x.h": a
// program is one flat set of files).
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import * as esbuild from 'esbuild';
import {compileProject} from '../src/compiler/compile.js';
import {unwindable} from '../src/compiler/unwind.js';
import {readTree} from './tree.mjs';

const STUDIO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const FONTS = ['LiberationSans-Regular.ttf', 'LiberationMono-Regular.ttf'];
const SOURCE = /\.(cpp|cc|cxx|h|hpp)$/;

function fail(message) {
    console.error('build-page: ' + message);
    process.exit(1);
}

// {name: text} of the sources given.
export function readSources(sources) {
    const files = {};
    const add = (name, text) => {
        if (files[name] !== undefined) fail(`two files are named ${name}`);
        files[name] = text;
    };
    for (const source of sources) {
        if (!fs.existsSync(source)) fail(`no such file or folder: ${source}`);
        if (fs.statSync(source).isDirectory()) {
            const folder = path.basename(path.resolve(source));
            const include = new RegExp(`#include "${folder.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}/`, 'g');
            for (const name of fs.readdirSync(source).filter((f) => SOURCE.test(f)).sort()) {
                add(name, fs.readFileSync(path.join(source, name), 'utf8').replace(include, '#include "'));
            }
        } else {
            add(path.basename(source), fs.readFileSync(source, 'utf8'));
        }
    }
    return files;
}

export async function buildPage({site, out, files, title = 'DOVRA Graphics'}) {
    const sdk = {
        include: readTree(path.join(site, 'sdk', 'include'), /\.h$/),
        lib: readTree(path.join(site, 'sdk', 'lib'), /\.a$/),
    };
    const compiled = await compileProject(files, sdk);
    if (!compiled.ok) return {ok: false, output: compiled.output};
    fs.mkdirSync(path.join(out, 'fonts'), {recursive: true});
    fs.writeFileSync(path.join(out, 'program.wasm'), compiled.wasm);
    // The same program made unwindable at its wait, for a browser that can
    // neither share memory with its worker nor suspend it (unwind.js).
    const binaryen = (await import('binaryen')).default;
    fs.writeFileSync(path.join(out, 'program.unwound.wasm'), unwindable(binaryen, compiled.wasm));
    for (const font of FONTS) fs.copyFileSync(path.join(site, 'fonts', font), path.join(out, 'fonts', font));
    // The licences of what the page ships besides the program: the fonts,
    // and FreeType, which draws them.
    for (const [from, to] of [['fonts-liberation.txt', 'LICENSE-fonts.txt'], ['freetype.txt', 'LICENSE-freetype.txt']]) {
        fs.copyFileSync(path.join(site, 'licences', from), path.join(out, to));
    }
    const escaped = title.replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);
    fs.writeFileSync(path.join(out, 'index.html'),
                     fs.readFileSync(path.join(STUDIO, 'src', 'program_page', 'index.html'), 'utf8')
                         .replace('__TITLE__', escaped));
    const common = {bundle: true, format: 'esm', target: 'es2022', minify: true, logLevel: 'warning',
                    nodePaths: [path.join(STUDIO, 'node_modules')], absWorkingDir: STUDIO};
    await esbuild.build({...common, entryPoints: {page: 'src/program_page/main.js',
                                                  program_worker: 'src/runtime/program_worker.js'},
                         outdir: out, loader: {'.css': 'css'}});
    await esbuild.build({...common, format: 'iife', entryPoints: {sw: 'src/offline/service_worker.js'}, outdir: out});
    // The service worker's version is the digest of the page's files, so
    // that a page built anew replaces what browsers keep of the old one.
    const shell = ['./', 'index.html', 'page.js', 'page.css', 'program_worker.js', 'program.wasm',
                   ...FONTS.map((f) => 'fonts/' + f)];
    const digest = crypto.createHash('sha256');
    for (const file of shell.slice(1)) digest.update(file).update(fs.readFileSync(path.join(out, file)));
    const worker = path.join(out, 'sw.js');
    fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace('__VERSION__', digest.digest('hex').slice(0, 16))
        .replace('__SHELL__', JSON.stringify(shell)));
    return {ok: true, output: compiled.output, bytes: compiled.wasm.length};
}

// Run as a command, however it was named: Node names this module by its
// real path, the command line by the one typed (a checkout reached through
// a symbolic link).
const realPath = (file) => {
    try {
        return fs.realpathSync(file);
    } catch {
        return null;
    }
};
if (process.argv[1] && realPath(process.argv[1]) === realPath(fileURLToPath(import.meta.url))) {
    const args = process.argv.slice(2);
    let title;
    const t = args.indexOf('--title');
    if (t >= 0) [, title] = args.splice(t, 2);
    const [site, out, ...sources] = args;
    if (!site || !out || !sources.length) fail('usage: build-page.mjs SITE OUT-DIR SOURCE... [--title TITLE]');
    if (!fs.existsSync(path.join(site, 'sdk', 'lib', 'libdovra.a'))) {
        fail(`${site} holds no built package (sdk/lib/libdovra.a): build the studio first (tools/studio.sh build)`);
    }
    const started = performance.now();
    const result = await buildPage({site, out: path.resolve(out), files: readSources(sources), title});
    if (result.output.trim()) process.stderr.write(result.output);
    if (!result.ok) fail('the program does not build');
    console.log(`build-page: ${path.resolve(out)} (program ${(result.bytes / 1024).toFixed(0)} KB) in ` +
                `${((performance.now() - started) / 1000).toFixed(1)} s`);
}
