// The names of the C++ library's types as a student knows them: libc++'s
// inline namespace left out (`std::__2::vector` is `std::vector`), and the
// template arguments that only repeat their defaults dropped, as
// libstdc++'s gdb type printers do (`std::vector<int>`, `std::string`,
// `std::map<int, std::string>`). Other names are left as they are.

// A name's template arguments split at its top-level commas.
function splitArguments(text) {
    const parts = [];
    let depth = 0;
    let start = 0;
    for (let i = 0; i < text.length; i++) {
        const c = text[i];
        if (c === '<' || c === '(' || c === '[') depth++;
        else if (c === '>' || c === ')' || c === ']') depth--;
        else if (c === ',' && depth === 0) {
            parts.push(text.slice(start, i).trim());
            start = i + 1;
        }
    }
    parts.push(text.slice(start).trim());
    return parts;
}

// The index of the '>' that closes the '<' at `open`, or -1.
function closing(text, open) {
    let depth = 0;
    for (let i = open; i < text.length; i++) {
        if (text[i] === '<') depth++;
        else if (text[i] === '>' && --depth === 0) return i;
    }
    return -1;
}

const CHARACTERS = {char: 'string', wchar_t: 'wstring', char8_t: 'u8string', char16_t: 'u16string', char32_t: 'u32string'};
const STREAMS = {
    basic_ostream: 'ostream', basic_istream: 'istream', basic_iostream: 'iostream', basic_ios: 'ios',
    basic_stringstream: 'stringstream', basic_ostringstream: 'ostringstream', basic_istringstream: 'istringstream',
    basic_fstream: 'fstream', basic_ofstream: 'ofstream', basic_ifstream: 'ifstream', basic_streambuf: 'streambuf',
    basic_stringbuf: 'stringbuf', basic_filebuf: 'filebuf',
};
const ALLOCATED = ['vector', 'deque', 'list', 'forward_list'];
const ORDERED = ['set', 'multiset'];
const MAPPED = ['map', 'multimap'];
const HASHED = ['unordered_set', 'unordered_multiset'];
const HASHED_MAPS = ['unordered_map', 'unordered_multimap'];

// The short form of `std::NAME<args>`, or null where none is known.
function shortForm(name, args) {
    const same = (i, text) => args[i] === text;
    const allocator = (i, of) => same(i, 'std::allocator<' + of + '>') || same(i, 'std::allocator<' + of + ' >');
    const keep = (count) => 'std::' + name + '<' + args.slice(0, count).join(', ') + '>';
    if (name === 'basic_string' && args.length === 3 && CHARACTERS[args[0]] &&
        same(1, 'std::char_traits<' + args[0] + '>') && allocator(2, args[0])) {
        return 'std::' + CHARACTERS[args[0]];
    }
    if (name === 'basic_string_view' && args.length === 2 && CHARACTERS[args[0]] &&
        same(1, 'std::char_traits<' + args[0] + '>')) {
        return 'std::' + CHARACTERS[args[0]].replace('string', 'string_view');
    }
    if (STREAMS[name] && args[0] === 'char' && same(1, 'std::char_traits<char>') &&
        (args.length === 2 || (args.length === 3 && allocator(2, 'char')))) {
        return 'std::' + STREAMS[name];
    }
    if (ALLOCATED.includes(name) && args.length === 2 && allocator(1, args[0])) return keep(1);
    if (ORDERED.includes(name) && args.length === 3 && same(1, 'std::less<' + args[0] + '>') && allocator(2, args[0])) {
        return keep(1);
    }
    if (HASHED.includes(name) && args.length === 4 && same(1, 'std::hash<' + args[0] + '>') &&
        same(2, 'std::equal_to<' + args[0] + '>') && allocator(3, args[0])) {
        return keep(1);
    }
    const pair = 'std::pair<const ' + args[0] + ', ' + args[1] + '>';
    if (MAPPED.includes(name) && args.length === 4 && same(2, 'std::less<' + args[0] + '>') && allocator(3, pair)) {
        return keep(2);
    }
    if (HASHED_MAPS.includes(name) && args.length === 5 && same(2, 'std::hash<' + args[0] + '>') &&
        same(3, 'std::equal_to<' + args[0] + '>') && allocator(4, pair)) {
        return keep(2);
    }
    if (name === 'unique_ptr' && args.length === 2 && same(1, 'std::default_delete<' + args[0] + '>')) return keep(1);
    return null;
}

// Rewrites the templates in `text`, innermost first.
function rewrite(text, depth) {
    if (depth > 32) return text;
    let out = '';
    let at = 0;
    for (;;) {
        const open = text.indexOf('<', at);
        if (open < 0) return out + text.slice(at);
        const close = closing(text, open);
        if (close < 0) return out + text.slice(at);
        const head = text.slice(at, open);
        const args = splitArguments(text.slice(open + 1, close)).map((a) => rewrite(a, depth + 1));
        const template = /std::([A-Za-z_]\w*)$/.exec(head);
        const short = template && !/\w$/.test(head.slice(0, template.index)) ? shortForm(template[1], args) : null;
        if (short) out += head.slice(0, template.index) + short;
        else out += head + '<' + args.join(', ') + (args[args.length - 1].endsWith('>') ? ' >' : '>');
        at = close + 1;
    }
}

// A type's name as a student knows it (see the top of this file).
export function studentTypeName(name) {
    if (typeof name !== 'string') return '';
    const plain = name.replace(/\bstd::__\d+::/g, 'std::');
    try {
        return rewrite(plain, 0);
    } catch {
        return plain;
    }
}

// A name in a value's text (a base class, a function): only the inline
// namespace left out.
export function withoutInlineNamespace(name) {
    return typeof name === 'string' ? name.replace(/\bstd::__\d+::/g, 'std::') : name;
}
