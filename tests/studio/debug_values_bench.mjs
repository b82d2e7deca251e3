// How long the debugger's values take (not a test: run it and read the
// figures): a frame's values for a function with a few dozen locals and a
// vector of 1000 structs, once the program's debugging information is
// read; and reading the debugging information of a program built with
// libc++, the package and several of the C++ library's headers.
// Run: cd /work/main && node tests/studio/debug_values_bench.mjs
import fs from 'node:fs';
import path from 'node:path';
import {readDebugInfo} from '../../studio/src/debugger/debug_info.js';
import {childrenOf, frameValues, globalValues} from '../../studio/src/debugger/values.js';
import {LINK_FLAGS, clang} from '../../studio/src/compiler/clang.js';
import {DEBUG_FLAGS, buildForDebugging, runToStops} from './debug_stops.mjs';
import {readTree} from '../../studio/tools/tree.mjs';
import {ROOT, loadSdk} from './support.mjs';

const FRAME = `extern "C" void probe();
#include <string>
#include <vector>
struct Particle { double x, y, dx, dy; int colour; bool alive; };
struct Box { int left, top, right, bottom; };
std::vector<Particle> everything;
void step() {
    std::vector<Particle> particles;
    for (int i = 0; i < 1000; i++) particles.push_back({i * 1.0, i * 2.0, 0.5, -0.5, i % 16, i % 3 != 0});
    int a = 1, b = 2, c = 3, d = 4, e = 5, f = 6, g = 7, h = 8, i = 9, j = 10;
    double p = 0.1, q = 0.2, r = 0.3, s = 0.4, t = 0.5, u = 0.6, v = 0.7, w = 0.8;
    char name[16] = "particles";
    const char *title = "a few dozen locals";
    std::string label = "a label longer than a short string";
    std::string small = "tiny";
    Box box{1, 2, 3, 4}, other{5, 6, 7, 8};
    Box *where = &box;
    int counts[32] = {};
    double weights[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    bool running = true, paused = false;
    unsigned ticks = 12345, frames = 678;
    long long big = 1LL << 40;
    std::vector<int> numbers{1, 2, 3, 4, 5};
    probe();
    everything = particles;
    a += b + c + d + e + f + g + h + i + j + (int)(p + q + r + s + t + u + v + w) + name[0] + title[0] + (int)label.size() +
         (int)small.size() + other.left + where->top + counts[0] + (int)weights[0] + running + paused + (int)ticks +
         (int)frames + (int)big + numbers[0];
}
int main() {
    step();
    return 0;
}
`;

// A student's project that uses the package and much of the C++ library.
const PROJECT = {
    'main.cpp': `#include "dovra/dovra.h"
#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "shapes.h"
int main() {
    DOVRA_startup(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
    std::vector<Shape> shapes{{1, 2, 3}, {4, 5, 6}};
    std::map<std::string, int> counts{{"circle", 2}};
    std::ostringstream out;
    out << shapes.size() << counts.size();
    std::sort(shapes.begin(), shapes.end(), [](const Shape &a, const Shape &b) { return a.size < b.size; });
    for (const Shape &s : shapes) drawShape(s);
    DOVRA_shutdown();
    return (int)out.str().size();
}
`,
    'shapes.h': `struct Shape { int x, y, size; };
void drawShape(const Shape &shape);
`,
    'shapes.cpp': `#include "dovra/dovra.h"
#include <string>
#include <vector>
#include <memory>
#include "shapes.h"
void drawShape(const Shape &shape) {
    auto name = std::make_unique<std::string>("shape");
    DOVRA_draw_circle(2, shape.x, shape.y, shape.size + (int)name->size());
}
`,
};

function timed(run, times) {
    run();
    const start = performance.now();
    for (let k = 0; k < times; k++) run();
    return (performance.now() - start) / times;
}

async function frameFigures() {
    const compiled = await buildForDebugging({'main.cpp': FRAME});
    const bytes = compiled.debug.bytes;
    const line = 'main.cpp:' + (FRAME.split('\n').findIndex((l) => l.trim() === 'probe();') + 1);
    const {stops} = await runToStops(compiled, [line]);
    const stop = stops.get(line);
    const info = readDebugInfo(bytes);
    const first = performance.now();
    const values = frameValues(info, stop.memory, stop.frames[0]);
    const firstMs = performance.now() - first;
    const frameMs = timed(() => frameValues(info, stop.memory, stop.frames[0]), 50);
    const vector = values.locals.find((n) => n.name === 'particles');
    const childrenMs = timed(() => childrenOf(info, stop.memory, vector.handle), 50);
    console.log(`a frame of ${values.args.length + values.locals.length} values, a vector of 1000 structs among them:`);
    console.log(`  the first frameValues (its types read then): ${firstMs.toFixed(2)} ms; then ${frameMs.toFixed(2)} ms each`);
    console.log(`  childrenOf the vector (200 elements): ${childrenMs.toFixed(2)} ms`);
}

// The package's own sources (as studio/tools/build-library.mjs lists them,
// without FreeType), built at -O0 -g: a program whose debugging
// information holds the package's too.
const PACKAGE_SOURCES = [
    ...['draw/palette', 'draw/renderer', 'draw/text_encoding', 'draw/drawing_calls', 'draw/drawing_list',
        'events/event_wait', 'events/script', 'events/mode_changes', 'shell/handles', 'shell/run_menu', 'shell/startup',
        'shell/package_state', 'shell/bounded_format', 'shell/log_ring', 'shell/log_mirror', 'shell/log_window']
        .map((f) => 'dovra/' + f + '.cpp'),
    ...['core/handle_table', 'core/last_error', 'core/window_class', 'core/window', 'core/system_metrics',
        'core/message_queue', 'core/input', 'core/paint', 'core/timer', 'core/menu', 'core/global_memory',
        'gdi/gdi_objects', 'gdi/device_context', 'gdi/pixels', 'gdi/deferred_copy', 'gdi/raster', 'gdi/shapes',
        'gdi/scroll', 'gdi/font_face', 'gdi/text', 'gdi/font_files_table', 'backend/backend_select',
        'backend/headless/headless_backend', 'backend/menu_json', 'backend/studio/changed_boxes',
        'backend/studio/studio_backend', 'backend/studio/studio_program', 'faults/fault_checks', 'faults/busy_stop',
        'backend/entry'].map((f) => 'platform/' + f + '.cpp'),
];

// FreeType's headers, where the studio's build fetched its source.
function freetypeHeaders() {
    const dir = path.join(ROOT, 'build', 'web-deps', 'src');
    if (!fs.existsSync(dir)) return null;
    const source = fs.readdirSync(dir).find((d) => d.startsWith('freetype'));
    return source ? readTree(path.join(dir, source, 'include'), /\.h$/) : null;
}

async function compile(source, tree, flags) {
    const object = source.replace(/\//g, '_').replace(/\.cpp$/, '.o');
    const r = await clang(['clang++', ...DEBUG_FLAGS, ...flags, '-c', source, '-o', object], tree);
    if (!r.ok) throw new Error(source + ':\n' + r.messages);
    return [object, r.files[object]];
}

function infoFigure(title, bytes, files) {
    const size = (info) => ['info', 'abbrev', 'str', 'line'].reduce((n, s) => n + (info.debug?.[s]?.length ?? 0), 0);
    const readMs = timed(() => readDebugInfo(bytes), 5);
    const info = readDebugInfo(bytes);
    const start = performance.now();
    globalValues(info, new Uint8Array(1 << 20), files);
    const globalsMs = performance.now() - start;
    console.log(`${title}: ${(bytes.length / 1e6).toFixed(1)} MB, ${(size(info) / 1e6).toFixed(1)} MB of DWARF ` +
                `(.debug_info, _abbrev, _str, _line), ${info.offsets.length} DIEs in ${info.units.length} units`);
    console.log(`  readDebugInfo: ${readMs.toFixed(0)} ms; the first globalValues then: ${globalsMs.toFixed(0)} ms`);
}

async function infoFigures() {
    let sdk;
    try {
        sdk = loadSdk();
    } catch (e) {
        console.log('the package is not built (' + e.message + '): its programs are not measured');
        return;
    }
    const tree = {'dovra-sdk': sdk, ...PROJECT};
    const student = Object.fromEntries(await Promise.all(['main.cpp', 'shapes.cpp']
        .map((source) => compile(source, tree, ['-Idovra-sdk/include']))));
    const link = async (objects, flags = []) => {
        const r = await clang(['clang++', ...LINK_FLAGS, ...flags, ...Object.keys(objects), 'dovra-sdk/lib/libdovra.a',
                               '-o', 'program.wasm'], {...objects, 'dovra-sdk': {lib: sdk.lib}});
        if (!r.ok) throw new Error(r.messages);
        return r.files['program.wasm'];
    };
    infoFigure('a student\'s program with the package (built as the studio builds it, without DWARF)',
               await link(student), ['main.cpp', 'shapes.cpp']);
    const freetype = freetypeHeaders();
    if (!freetype) {
        console.log('FreeType\'s headers are not fetched (tools/web-deps.sh): the package is not built with DWARF here');
        return;
    }
    const sources = {dovra: readTree(path.join(ROOT, 'dovra'), /\.(h|cpp)$/),
                     platform: readTree(path.join(ROOT, 'platform'), /\.(h|cpp)$/), freetype: {include: freetype}};
    const objects = {...student};
    for (const source of PACKAGE_SOURCES) {
        const [name, bytes] = await compile(source, sources, ['-I.', '-Ifreetype/include']);
        objects[name] = bytes;
    }
    infoFigure('the same program with the package\'s own sources built at -O0 -g', await link(objects),
               ['main.cpp', 'shapes.cpp']);
}

await frameFigures();
await infoFigures();
