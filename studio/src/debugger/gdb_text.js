// gdb's text for scalars and strings, written as gdb 13 writes them with
// its default settings in a UTF-8 locale: integers, characters (`118 'v'`,
// `0 '\000'`, `119 L'w'`), floating-point numbers (`%g` with as many
// digits as the format needs: `0.10000000000000001`, `0.100000001`,
// `inf`, `-nan(0x8000000000000)`) and strings (`"hi"`, `'x' <repeats 40
// times>`, `"hello", '\000' <repeats 24 times>`, a `...` past 200
// characters).

export const PRINT_MAX = 200; // print elements
export const REPEAT_THRESHOLD = 10; // print repeats

const ESCAPES = {7: '\\a', 8: '\\b', 12: '\\f', 10: '\\n', 13: '\\r', 9: '\\t', 11: '\\v'};
const PRINTABLE = /^[\p{L}\p{M}\p{N}\p{P}\p{S}\p{Zs}]$/u;

function printable(codePoint) {
    if (codePoint < 0x20 || codePoint === 0x7f) return false;
    if (codePoint < 0x7f) return true;
    if (codePoint < 0xa0 || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint < 0xe000)) return false;
    return PRINTABLE.test(String.fromCodePoint(codePoint));
}

// The character at byte `at` of a string's units (`width` bytes each,
// little-endian; UTF-8 for bytes, UTF-16 or UTF-32 for wider units), as
// gdb's iterator gives it: {result, codePoint, units, next}: a character
// converted ('ok'), a unit that is none ('invalid'), or a sequence the
// string ends inside ('incomplete'); `next` the byte after it.
function characterAt(units, width, at, end) {
    if (width === 1) {
        const b = units[at];
        const length = b < 0x80 ? 1 : b >= 0xc2 && b < 0xe0 ? 2 : b >= 0xe0 && b < 0xf0 ? 3 : b >= 0xf0 && b < 0xf5 ? 4 : 0;
        const invalid = {result: 'invalid', units: [b], next: at + 1};
        if (length === 0) return invalid;
        let codePoint = length === 1 ? b : b & (0x3f >> (length - 1));
        for (let j = 1; j < length; j++) {
            if (at + j >= end) return {result: 'incomplete', units: Array.from(units.subarray(at, end)), next: end};
            const c = units[at + j];
            if ((c & 0xc0) !== 0x80) return invalid;
            codePoint = codePoint * 64 + (c & 0x3f);
        }
        const overlong = (length === 3 && codePoint < 0x800) ||
            (length === 4 && (codePoint < 0x10000 || codePoint > 0x10ffff));
        if (overlong || (codePoint >= 0xd800 && codePoint < 0xe000)) return invalid;
        return {result: 'ok', codePoint, units: Array.from(units.subarray(at, at + length)), next: at + length};
    }
    const unitAt = (i) => {
        let v = 0;
        for (let k = width - 1; k >= 0; k--) v = v * 256 + units[i + k];
        return v;
    };
    const v = unitAt(at);
    if (width === 2 && v >= 0xd800 && v < 0xdc00) {
        if (at + 2 * width > end) return {result: 'incomplete', units: [v], next: end};
        const low = unitAt(at + width);
        if (low >= 0xdc00 && low < 0xe000) {
            return {result: 'ok', codePoint: 0x10000 + (v - 0xd800) * 0x400 + (low - 0xdc00), units: [v, low],
                    next: at + 2 * width};
        }
    }
    const bad = (v >= 0xd800 && v < 0xe000) || v > 0x10ffff;
    return {result: bad ? 'invalid' : 'ok', codePoint: v, units: [v], next: at + width};
}

// One character as gdb writes it inside quotes: itself, a backslash escape,
// or its units in octal (or hex, past 0777).
function printCharacter(item, quote, state) {
    const needEscape = state.needEscape;
    state.needEscape = false;
    if (item.result === 'ok') {
        const c = item.codePoint;
        if (ESCAPES[c]) return ESCAPES[c];
        const hexDigit = (c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x46) || (c >= 0x61 && c <= 0x66);
        if (printable(c) && !(needEscape && hexDigit)) {
            const text = String.fromCodePoint(c);
            return c === quote.codePointAt(0) || c === 0x5c ? '\\' + text : text;
        }
    }
    let text = '';
    for (const unit of item.units) {
        if (unit <= 0o777) {
            text += '\\' + unit.toString(8).padStart(3, '0');
            state.needEscape = false;
        } else {
            text += '\\x' + unit.toString(16);
            state.needEscape = true;
        }
    }
    return text;
}

// A character value's literal, after its number: `'v'`, `'\000'`, `L'w'`.
// `units`: the value's bytes; `prefix`: '', 'L', 'u' or 'U'.
export function charLiteral(units, width, prefix) {
    const state = {needEscape: false};
    let text = '';
    for (let at = 0; at < units.length;) {
        const item = characterAt(units, width, at, units.length);
        const printableAll = item.result === 'ok' && (printable(item.codePoint) || ESCAPES[item.codePoint]);
        text += printCharacter(printableAll ? item : {...item, result: 'invalid'}, "'", state);
        at = item.next;
    }
    return prefix + "'" + text + "'";
}

// A string as gdb's printstr writes it: `units` are the string's bytes
// (`width` bytes a character); a last NUL is left out (as C's terminator);
// runs of more than REPEAT_THRESHOLD alike characters are written
// `'x' <repeats N times>`; at most PRINT_MAX characters, then `...`, also
// where `forceEllipses` says the string goes on.
export function printString(units, width, prefix = '', forceEllipses = false) {
    let length = Math.floor(units.length / width);
    const unitAt = (i) => {
        let v = 0;
        for (let k = 0; k < width; k++) v += units[i * width + k] * 2 ** (8 * k);
        return v;
    };
    if (!forceEllipses && length > 0 && unitAt(length - 1) === 0) length--;
    if (length === 0) return prefix + '""';
    // Group alike neighbours, until PRINT_MAX characters are taken.
    const end = length * width;
    const groups = [];
    let taken = 0;
    let at = 0;
    while (at < end && taken < PRINT_MAX) {
        const item = characterAt(units, width, at, end);
        if (item.result === 'incomplete') {
            // gdb's iterator converts a character at a time, and the
            // conversion that meets an incomplete sequence loses the
            // character it converted before it.
            const before = groups[groups.length - 1];
            if (before && before.item.result === 'ok' && --before.repeat === 0) groups.pop();
            groups.push({item, repeat: 1});
            at = end;
            break;
        }
        let repeat = 1;
        let next = item.next;
        if (width === 1 && units[at] < 0x80) {
            while (next < end && units[next] === units[at]) { // alike ASCII bytes, at once
                next++;
                repeat++;
            }
        } else {
            for (let other; next < end && same(other = characterAt(units, width, next, end), item); next = other.next) {
                repeat++;
            }
        }
        groups.push({item, repeat});
        taken += repeat;
        at = next;
    }
    const finished = at >= end;
    let text = '';
    let last = 'start';
    const state = {needEscape: false};
    for (const {item, repeat} of groups) {
        if (item.result === 'incomplete') {
            if (last === 'single') text += '"';
            if (last !== 'start') text += ', ';
            text += '<incomplete sequence ' + printCharacter({...item, result: 'invalid'}, '', state) + '>';
            last = 'finish';
            break;
        }
        if (repeat > REPEAT_THRESHOLD) {
            if (last === 'single') text += '"';
            if (last !== 'start') text += ', ';
            text += "'" + printCharacter(item, "'", state) + "' <repeats " + repeat + ' times>';
            last = 'repeat';
        } else {
            if (last !== 'single') {
                if (last !== 'start') text += ', ';
                text += '"';
            }
            for (let k = 0; k < repeat; k++) text += printCharacter(item, '"', state);
            last = 'single';
        }
    }
    if (last === 'single') text += '"';
    if (forceEllipses || !finished) text += '...';
    return prefix + text;
}

function same(a, b) {
    if (a.result !== b.result) return false;
    if (a.result === 'ok') return a.codePoint === b.codePoint;
    return a.units.length === b.units.length && a.units.every((u, k) => u === b.units[k]);
}

// An integer's bytes (little-endian) as a BigInt.
export function bigIntOf(bytes, signed) {
    let value = 0n;
    for (let i = bytes.length - 1; i >= 0; i--) value = (value << 8n) | BigInt(bytes[i]);
    if (signed && bytes.length && bytes[bytes.length - 1] & 0x80) value -= 1n << BigInt(8 * bytes.length);
    return value;
}

// The IEEE formats by size: exponent and mantissa bits (without the
// implicit bit), and the digits gdb prints (%g's precision: the format's
// DECIMAL_DIG).
const FLOAT_FORMATS = {
    2: {exponent: 5, mantissa: 10},
    4: {exponent: 8, mantissa: 23},
    8: {exponent: 11, mantissa: 52},
    16: {exponent: 15, mantissa: 112},
};

function decimalDigits(mantissaBits) {
    const d = 1 + (mantissaBits + 1) * 0.30102999566398119521;
    return Math.ceil(d);
}

// What floats and doubles were written as, by value: a frame's values
// repeat them often, and the exact digits cost a big number's arithmetic.
const written = {4: new Map(), 8: new Map()};
const MAX_WRITTEN = 10000;

// A floating-point value's bytes as gdb writes it.
export function formatFloat(bytes) {
    const format = FLOAT_FORMATS[bytes.length];
    if (!format) return '<invalid float value>';
    const seen = written[bytes.length];
    let number = null;
    if (seen) {
        const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
        number = bytes.length === 8 ? view.getFloat64(0, true) : view.getFloat32(0, true);
        if (number === 0) return Object.is(number, -0) ? '-0' : '0';
        if (Number.isFinite(number) && seen.has(number)) return seen.get(number);
    }
    const text = writeFloat(bytes, format);
    if (seen && Number.isFinite(number) && seen.size < MAX_WRITTEN) seen.set(number, text);
    return text;
}

function writeFloat(bytes, format) {
    const bits = bigIntOf(bytes, false);
    const mantissaBits = BigInt(format.mantissa);
    const negative = (bits >> BigInt(format.exponent + format.mantissa)) & 1n;
    const exponent = Number((bits >> mantissaBits) & ((1n << BigInt(format.exponent)) - 1n));
    const fraction = bits & ((1n << mantissaBits) - 1n);
    const sign = negative ? '-' : '';
    const maxExponent = 2 ** format.exponent - 1;
    if (exponent === maxExponent) {
        if (fraction === 0n) return sign + 'inf';
        return sign + 'nan(0x' + mantissaHex(fraction, format.mantissa) + ')';
    }
    const bias = 2 ** (format.exponent - 1) - 1;
    let m = fraction;
    let e;
    if (exponent === 0) {
        e = 1 - bias - format.mantissa;
    } else {
        m += 1n << mantissaBits;
        e = exponent - bias - format.mantissa;
    }
    const precision = decimalDigits(format.mantissa);
    if (e >= 0 && e <= 64) {
        // A whole number: its digits are exact; rounded only past the precision.
        const digits = (m << BigInt(e)).toString();
        if (digits.length <= precision) return sign + writeG(digits.padEnd(precision, '0'), digits.length - 1, precision);
    }
    return sign + formatG(m, e, precision);
}

// gdb's mantissa of a NaN: the top (size % 32) bits in hex, then each 32 in eight digits.
function mantissaHex(fraction, bits) {
    let first = bits % 32 || 32;
    let left = bits - first;
    let text = (fraction >> BigInt(left)).toString(16);
    while (left > 0) {
        left -= 32;
        text += ((fraction >> BigInt(left)) & 0xffffffffn).toString(16).padStart(8, '0');
    }
    return text;
}

// m * 2**e (m >= 0) as C's printf("%.{precision}g") writes it, rounded
// to nearest, ties to even.
export function formatG(m, e, precision) {
    if (m === 0n) return '0';
    // The decimal exponent, estimated, then corrected.
    let x = Math.floor((m.toString(2).length - 1 + e) * Math.LOG10E * Math.LN2);
    let digits;
    for (let tries = 0; tries < 4; tries++) {
        const shift = precision - 1 - x; // scale by 10**shift
        let numerator = m;
        let denominator = 1n;
        if (e >= 0) numerator <<= BigInt(e);
        else denominator <<= BigInt(-e);
        if (shift >= 0) numerator *= 10n ** BigInt(shift);
        else denominator *= 10n ** BigInt(-shift);
        let q = numerator / denominator;
        const r = numerator - q * denominator;
        if (2n * r > denominator || (2n * r === denominator && (q & 1n) === 1n)) q += 1n;
        const text = q.toString();
        if (text.length > precision) {
            x++;
            if (text.length === precision + 1 && /^10*$/.test(text)) {
                digits = text.slice(0, precision);
                break;
            }
            continue;
        }
        if (text.length < precision) {
            x--;
            continue;
        }
        digits = text;
        break;
    }
    if (!digits) return '?';
    return writeG(digits, x, precision);
}

// `precision` significant digits and the decimal exponent of the first,
// written as %g writes them: fixed or with an exponent, no trailing zeros.
function writeG(digits, x, precision) {
    if (x < -4 || x >= precision) {
        const fraction = digits.slice(1).replace(/0+$/, '');
        const exponent = Math.abs(x).toString().padStart(2, '0');
        return digits[0] + (fraction ? '.' + fraction : '') + 'e' + (x < 0 ? '-' : '+') + exponent;
    }
    if (x >= 0) {
        const whole = digits.slice(0, x + 1);
        const fraction = digits.slice(x + 1).replace(/0+$/, '');
        return whole + (fraction ? '.' + fraction : '');
    }
    return ('0.' + '0'.repeat(-x - 1) + digits).replace(/0+$/, '').replace(/\.$/, '');
}
