// What gdb shows of a program built natively (g++ -O0 -g, libstdc++ and
// its printers as Debian installs them): at the first stop at each line,
// every frame out to main (its function's name, `info args`, `info
// locals`) and the globals asked for (each as `info locals` would write
// it); and the form in which gdb's text and the debugger's Nodes are
// compared.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// Why gdb cannot be the reference here, or null when it can.
export function gdbMissing() {
    for (const tool of ['gdb', 'g++']) {
        try {
            execFileSync(tool, ['--version'], {stdio: 'ignore'});
        } catch {
            return tool + ' is not installed (apt-get install gdb g++)';
        }
    }
    return null;
}

// The probe the programs call at each stop: natively it does nothing.
const PROBE = 'extern "C" void probe() {}\n';

// gdb's Python: a breakpoint at each line; at each one's first hit, the
// frames and the globals, as JSON between markers.
const SCRIPT = `
import gdb, json
lines = json.loads(LINES)
names = json.loads(GLOBALS)
for at in lines:
    gdb.execute('break ' + at, to_string=True)
found = {}
gdb.execute('run', to_string=True)
while True:
    try:
        frame = gdb.selected_frame()
    except gdb.error:
        break
    sal = frame.find_sal()
    at = (sal.symtab.filename if sal.symtab else '?') + ':' + str(sal.line)
    if at in lines and at not in found:
        frames = []
        i = 0
        f = frame
        while f is not None:
            gdb.execute('frame %d' % i, to_string=True)
            frames.append({'name': f.name(),
                           'args': gdb.execute('info args', to_string=True),
                           'locals': gdb.execute('info locals', to_string=True)})
            if f.name() == 'main':
                break
            f = f.older()
            i += 1
        gdb.execute('frame 0', to_string=True)
        values = {}
        for name in names:
            try:
                values[name] = gdb.parse_and_eval(name).format_string(deref_refs=True)
            except gdb.error as e:
                values[name] = '<gdb: %s>' % e
        found[at] = {'frames': frames, 'globals': values}
    try:
        gdb.execute('continue', to_string=True)
    except gdb.error:
        break
print('@@@' + json.dumps(found) + '@@@')
`;

// Builds `files` natively and runs gdb to the stops: {at: {frames: [{name,
// args, locals}], globals: {name: text}}}.
export function gdbStops(files, lines, globals = []) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'dovra-gdb-'));
    try {
        for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), text);
        fs.writeFileSync(path.join(dir, 'probe_native.cpp'), PROBE);
        const sources = [...Object.keys(files).filter((n) => n.endsWith('.cpp')).sort(), 'probe_native.cpp'];
        execFileSync('g++', ['-std=c++17', '-O0', '-g', ...sources, '-o', 'program'], {cwd: dir, stdio: 'pipe'});
        const script = SCRIPT.replace('LINES', JSON.stringify(JSON.stringify(lines)))
            .replace('GLOBALS', JSON.stringify(JSON.stringify(globals)));
        fs.writeFileSync(path.join(dir, 'stops.py'), script);
        const out = execFileSync('gdb', ['-nx', '-batch', '-x', 'stops.py', './program'],
                                 {cwd: dir, encoding: 'utf8', env: {...process.env, LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8'},
                                  stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 64 << 20});
        const m = /@@@(.*)@@@/s.exec(out);
        if (!m) throw new Error('gdb said:\n' + out);
        return JSON.parse(m[1]);
    } finally {
        fs.rmSync(dir, {recursive: true, force: true});
    }
}

// A value's text with what differs between any two runs made alike: a
// null pointer is `nullptr` (gdb writes 0x0), any other address 0xADDR
// (not the hex of an enum's unknown bits or a NaN's mantissa), and the
// offset of a virtual table's address point (16 bytes into a 64-bit
// program's table, 8 into a 32-bit one's) OFF.
export function normalise(value) {
    return value
        .replace(/(^|[^\w\\(])0x0(?![0-9a-fA-Fx])/g, '$1nullptr')
        .replace(/(?<!unknown: |nan\()0x[0-9a-f]+/g, '0xADDR')
        .replace(/<vtable for ([^>]*)\+\d+>/g, '<vtable for $1+OFF>');
}

// gdb's `info args` / `info locals` text, or the debugger's Nodes, as a
// list of `name = value` lines that compare alike (see normalise).
export function comparable(gdbTextOrNodes) {
    if (Array.isArray(gdbTextOrNodes)) return gdbTextOrNodes.map((n) => n.name + ' = ' + normalise(n.value));
    const lines = [];
    for (const line of gdbTextOrNodes.split('\n')) {
        if (!line || line === 'No locals.' || line === 'No arguments.') continue;
        const at = line.indexOf(' = ');
        if (at < 0) continue;
        lines.push(line.slice(0, at) + ' = ' + normalise(line.slice(at + 3)));
    }
    return lines;
}
