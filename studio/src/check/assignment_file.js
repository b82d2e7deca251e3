// An assignment file (NAME.dovra-assignment, made by `dovra-grade
// assignment`), read and checked: a zip archive holding assignment.json
// (the title, the instructions, the starter files, the visible checks, the
// limits of a run) and, for each check, the reference's picture as RGB rows
// and its list of drawings. What is wrong with a file is said in one line.
import {unzipSync} from 'fflate';

// The newest format this studio reads.
export const FORMAT = 1;
export const MAX_FILE_BYTES = 16 << 20;
const MAX_MEMBER_BYTES = 32 << 20;
const MAX_TOTAL_BYTES = 64 << 20;
const NAME = /^[A-Za-z0-9][A-Za-z0-9_-]{0,63}$/;
const STARTER_NAME = /^[A-Za-z0-9_.-]+\.(cpp|cc|cxx|h|hpp)$/;

export class AssignmentError extends Error {}

const fail = (message) => {
    throw new AssignmentError(message);
};

function unpack(bytes) {
    let total = 0;
    try {
        return unzipSync(bytes, {
            filter: (file) => {
                total += file.originalSize;
                if (file.originalSize > MAX_MEMBER_BYTES || total > MAX_TOTAL_BYTES) {
                    fail('the assignment file unpacks to more than the studio takes (64 MB)');
                }
                return true;
            },
        });
    } catch (e) {
        if (e instanceof AssignmentError) throw e;
        fail('the file is not an assignment, or it is damaged (it is no zip archive that can be read)');
    }
}

const isNumber = (v, low, high) => typeof v === 'number' && Number.isFinite(v) && v >= low && v <= high;

// `bytes`: the file. Returns {title, instructions, starter: {name: text},
// checks: [{name, points, script, expected: {width, height, rgb}, drawings}],
// limits: {time, memory}, tolerance: {pixels, channel}}.
export function readAssignment(bytes) {
    if (bytes.length > MAX_FILE_BYTES) fail('the assignment file is larger than 16 MB');
    const members = unpack(bytes);
    if (!members['assignment.json']) fail('the file is not an assignment: it holds no assignment.json');
    let manifest;
    try {
        manifest = JSON.parse(new TextDecoder('utf-8', {fatal: true}).decode(members['assignment.json']));
    } catch {
        fail('the assignment file is damaged: its assignment.json cannot be read');
    }
    if (!manifest || typeof manifest !== 'object') fail('the assignment file is damaged: its assignment.json is no object');
    if (!Number.isInteger(manifest.format) || manifest.format < 1) fail('the assignment file is damaged: it says no format');
    if (manifest.format > FORMAT) {
        fail(`the assignment was made for a newer studio (format ${manifest.format}; this one reads ${FORMAT}): ` +
             'open it where the course serves its studio');
    }
    const text = (v, what, max = 1 << 20) => {
        if (typeof v !== 'string' || v.length > max) fail(`the assignment file is damaged: ${what}`);
        return v;
    };
    const title = text(manifest.title, 'its title').trim() || 'Assignment';
    const instructions = text(manifest.instructions, 'its instructions');
    const starter = {};
    if (!manifest.starter || typeof manifest.starter !== 'object') fail('the assignment file is damaged: no starter files');
    for (const [name, source] of Object.entries(manifest.starter)) {
        if (!STARTER_NAME.test(name)) fail(`the assignment file is damaged: a starter file named "${name.slice(0, 80)}"`);
        starter[name] = text(source, `the starter file ${name}`);
    }
    if (!Object.keys(starter).some((n) => /\.(cpp|cc|cxx)$/.test(n))) fail('the assignment has no starter .cpp file');
    if (!Array.isArray(manifest.checks) || manifest.checks.length === 0) fail('the assignment has no check');
    const checks = manifest.checks.map((c, i) => {
        if (!c || typeof c !== 'object' || typeof c.name !== 'string' || !NAME.test(c.name)) {
            fail(`the assignment file is damaged: check ${i + 1} has no name`);
        }
        const where = `the check ${c.name}`;
        if (!isNumber(c.points, 0, 1000)) fail(`the assignment file is damaged: the points of ${where}`);
        const script = text(c.script, `the script of ${where}`);
        const picture = c.picture || {};
        const rgb = members[picture.file];
        if (!rgb || !Number.isInteger(picture.width) || !Number.isInteger(picture.height) || picture.width < 1 ||
            picture.height < 1 || rgb.length !== picture.width * picture.height * 3) {
            fail(`the assignment file is damaged: the expected picture of ${where}`);
        }
        let drawings = null;
        if (c.drawings !== undefined) {
            if (!members[c.drawings]) fail(`the assignment file is damaged: the drawings of ${where}`);
            drawings = new TextDecoder().decode(members[c.drawings]);
        }
        return {name: c.name, points: c.points, script, expected: {width: picture.width, height: picture.height, rgb},
                drawings};
    });
    const names = checks.map((c) => c.name.toLowerCase());
    if (new Set(names).size !== names.length) fail('the assignment file is damaged: two checks of one name');
    const limits = manifest.limits || {};
    const time = isNumber(limits.time, 0.1, 600) ? limits.time : 10;
    const memory = isNumber(limits.memory, 16, 16384) ? limits.memory : 1024;
    const tolerance = /^(\d+)(?:,(\d+))?$/.exec(String(manifest.tolerance ?? '0'));
    if (!tolerance) fail('the assignment file is damaged: its tolerance');
    return {title, instructions, starter, checks, limits: {time, memory},
            tolerance: {pixels: Number(tolerance[1]), channel: Number(tolerance[2] ?? 0)}};
}
