// Builds the package for the studio: the DOVRA package, the portable Win32
// layer with the studio backend, and FreeType, compiled for wasm32-wasip1 by
// the compiler the studio runs in the page, into one static library, with
// the headers a program includes. Two compilers run side by side.
//
//   node studio/tools/build-library.mjs FREETYPE-SOURCE OUT-DIR
//
// OUT-DIR/lib/libdovra.a, OUT-DIR/lib/libdovra_checks.a (the memory checks'
// allocator and reports, linked only into a program built with the checks),
// OUT-DIR/lib/libdovra_debug.a (the debugger's stops, linked only into a
// program built for the debugger)
// and OUT-DIR/include/{dovra,platform}/...
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {Worker, isMainThread, parentPort, workerData} from 'node:worker_threads';
import {LIBRARY_C_FLAGS, LIBRARY_CXX_FLAGS, clang, llvm} from '../src/compiler/clang.js';
import {readTree} from './tree.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

const PACKAGE = [
    'dovra/draw/palette.cpp', 'dovra/draw/renderer.cpp', 'dovra/draw/text_encoding.cpp',
    'dovra/draw/drawing_calls.cpp', 'dovra/draw/drawing_list.cpp',
    'dovra/events/event_wait.cpp', 'dovra/events/script.cpp',
    'dovra/events/mode_changes.cpp', 'dovra/shell/handles.cpp', 'dovra/shell/run_menu.cpp',
    'dovra/shell/startup.cpp', 'dovra/shell/package_state.cpp', 'dovra/shell/bounded_format.cpp',
    'dovra/shell/log_ring.cpp', 'dovra/shell/log_mirror.cpp', 'dovra/shell/log_window.cpp',
];
const LAYER = [
    'core/handle_table.cpp', 'core/last_error.cpp', 'core/window_class.cpp', 'core/window.cpp',
    'core/system_metrics.cpp', 'core/message_queue.cpp', 'core/input.cpp', 'core/paint.cpp',
    'core/timer.cpp', 'core/menu.cpp', 'core/global_memory.cpp', 'gdi/gdi_objects.cpp',
    'gdi/device_context.cpp', 'gdi/pixels.cpp', 'gdi/deferred_copy.cpp', 'gdi/raster.cpp',
    'gdi/shapes.cpp', 'gdi/scroll.cpp', 'gdi/font_face.cpp', 'gdi/text.cpp',
    'gdi/font_files_table.cpp', 'backend/backend_select.cpp', 'backend/headless/headless_backend.cpp',
    'backend/menu_json.cpp', 'backend/studio/changed_boxes.cpp', 'backend/studio/studio_backend.cpp',
    'backend/studio/studio_program.cpp', 'faults/fault_checks.cpp', 'faults/busy_stop.cpp',
    'backend/entry.cpp',
].map((f) => 'platform/' + f);
// Linked only into a program built with the memory checks: it gives malloc,
// new and delete of its own.
const CHECKS = ['faults/memory_checks.cpp', 'faults/memory_words.cpp'].map((f) => 'platform/' + f);
// Linked only into a program built for the debugger.
const DEBUG = ['platform/faults/debug_stops.cpp'];
const FREETYPE = [
    'autofit/autofit.c', 'base/ftbase.c', 'base/ftbbox.c', 'base/ftbdf.c', 'base/ftbitmap.c',
    'base/ftcid.c', 'base/ftfstype.c', 'base/ftgasp.c', 'base/ftglyph.c', 'base/ftgxval.c',
    'base/ftinit.c', 'base/ftmm.c', 'base/ftotval.c', 'base/ftpatent.c', 'base/ftpfr.c',
    'base/ftstroke.c', 'base/ftsynth.c', 'base/fttype1.c', 'base/ftwinfnt.c', 'bdf/bdf.c',
    'bzip2/ftbzip2.c', 'cache/ftcache.c', 'cff/cff.c', 'cid/type1cid.c', 'gzip/ftgzip.c',
    'lzw/ftlzw.c', 'pcf/pcf.c', 'pfr/pfr.c', 'psaux/psaux.c', 'pshinter/pshinter.c',
    'psnames/psnames.c', 'raster/raster.c', 'sdf/sdf.c', 'sfnt/sfnt.c', 'smooth/smooth.c',
    'svg/svg.c', 'truetype/truetype.c', 'type1/type1.c', 'type42/type42.c', 'winfonts/winfnt.c',
    'base/ftsystem.c', 'base/ftdebug.c',
].map((f) => 'freetype/src/' + f);

// The object's name for a source: its path with / as _.
const objectName = (source) => source.replace(/\//g, '_').replace(/\.(c|cpp)$/, '.o');

function sourceTree(freetype) {
    return {
        dovra: readTree(path.join(ROOT, 'dovra'), /\.(h|cpp)$/),
        platform: readTree(path.join(ROOT, 'platform'), /\.(h|cpp)$/),
        freetype: {
            include: readTree(path.join(freetype, 'include'), /\.h$/),
            src: readTree(path.join(freetype, 'src'), /\.(h|c)$/),
        },
    };
}

async function compileAll(sources, files) {
    const objects = {};
    for (const source of sources) {
        const isC = source.endsWith('.c');
        const args = isC
            ? ['clang', ...LIBRARY_C_FLAGS, '-DFT2_BUILD_LIBRARY', '-Ifreetype/include']
            : ['clang++', ...LIBRARY_CXX_FLAGS, '-I.', '-Ifreetype/include'];
        const out = objectName(source);
        const result = await clang([...args, '-c', source, '-o', out], files);
        if (!result.ok || result.messages.trim()) {
            // Warnings count as faults: the package builds clean everywhere.
            if (!result.ok || !isC) throw new Error(source + ':\n' + result.messages);
        }
        objects[out] = result.files[out];
    }
    return objects;
}

if (!isMainThread) {
    const {sources, freetype} = workerData;
    compileAll(sources, sourceTree(freetype)).then(
        (objects) => parentPort.postMessage({objects}),
        (e) => parentPort.postMessage({error: String(e.message || e)}));
} else {
    const [freetype, outDir] = process.argv.slice(2);
    if (!freetype || !outDir || !fs.existsSync(path.join(freetype, 'include', 'ft2build.h'))) {
        console.error('usage: build-library.mjs FREETYPE-SOURCE OUT-DIR');
        process.exit(2);
    }
    const started = performance.now();
    const sources = [...PACKAGE, ...LAYER, ...FREETYPE, ...CHECKS, ...DEBUG];
    const workers = Math.max(1, Math.min(os.availableParallelism?.() ?? 2, 4));
    const shares = Array.from({length: workers}, (_, i) => sources.filter((_, j) => j % workers === i));
    const parts = await Promise.all(shares.map((share) => new Promise((resolve, reject) => {
        const worker = new Worker(fileURLToPath(import.meta.url), {workerData: {sources: share, freetype}});
        worker.once('message', (m) => (m.error ? reject(new Error(m.error)) : resolve(m.objects)));
        worker.once('error', reject);
    }))).catch((e) => {
        console.error('build-library: ' + e.message);
        process.exit(1);
    });
    const objects = Object.assign({}, ...parts);
    const checks = new Set(CHECKS.map(objectName));
    const debug = new Set(DEBUG.map(objectName));
    const names = Object.keys(objects).sort();
    fs.mkdirSync(path.join(outDir, 'lib'), {recursive: true});
    for (const [library, members] of [['libdovra.a', names.filter((n) => !checks.has(n) && !debug.has(n))],
                                      ['libdovra_checks.a', names.filter((n) => checks.has(n))],
                                      ['libdovra_debug.a', names.filter((n) => debug.has(n))]]) {
        const archive = await llvm(['ar', 'rcs', library, ...members], objects);
        if (!archive.ok) {
            console.error('build-library: ar failed\n' + archive.messages);
            process.exit(1);
        }
        fs.writeFileSync(path.join(outDir, 'lib', library), archive.files[library]);
    }
    // The headers a program sees: the package's interface and the layer's.
    for (const top of ['dovra', 'platform']) {
        const copy = (from, to) => {
            for (const e of fs.readdirSync(from, {withFileTypes: true})) {
                if (e.isDirectory()) copy(path.join(from, e.name), path.join(to, e.name));
                else if (e.name.endsWith('.h')) {
                    fs.mkdirSync(to, {recursive: true});
                    fs.copyFileSync(path.join(from, e.name), path.join(to, e.name));
                }
            }
        };
        copy(path.join(ROOT, top), path.join(outDir, 'include', top));
    }
    const seconds = ((performance.now() - started) / 1000).toFixed(1);
    console.log(`build-library: ${names.length} objects in ${seconds} s -> ${outDir}/lib/libdovra.a`);
}
