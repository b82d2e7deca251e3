// Plain words for the compiler's messages that beginners meet most: what to
// do, in a line under clang's own. A message is known by clang's number for
// it (the ruleId of its SARIF output, sarif.js), which holds for the
// compiler below; its text only gives the names to put in the words.

// The compiler whose numbers the table holds (the SARIF output's version).
export const CLANG_VERSION = '22.1.0';

// The package's calls and the names of their values, as in dovra/dovra.h.
// `more`: a printf-like call, one value more for each % code.
export const DOVRA_CALLS = {
    DOVRA_startup: {params: ['instance', 'previous_instance', 'command_line', 'show_command']},
    DOVRA_shutdown: {params: []},
    DOVRA_draw_circle: {params: ['color', 'x', 'y', 'radius']},
    DOVRA_draw_triangle: {params: ['color', 'x1', 'y1', 'x2', 'y2', 'x3', 'y3', 'width']},
    DOVRA_draw_rectangle: {params: ['color', 'x1', 'y1', 'x2', 'y2', 'width']},
    DOVRA_draw_text: {params: ['color', 'x', 'y', 'ptsize', 'text']},
    DOVRA_draw_printf: {params: ['color', 'x', 'y', 'ptsize', 'format'], more: true},
    DOVRA_clear_window: {params: []},
    DOVRA_next_event: {params: ['x', 'y', 'key']},
    DOVRA_set_animation: {params: ['mode']},
    DOVRA_set_logging: {params: ['flag']},
    DOVRA_show_log_window: {params: ['flag']},
    DOVRA_log_printf: {params: ['format'], more: true},
};

// What each of those values is, said plainly (by call and name, or by name).
const DOVRA_VALUES = {
    color: 'a colour number (0 to 23)',
    text: 'text in double quotes',
    format: 'text in double quotes',
    mode: 'an animation mode, such as ANIM_MODE_RUN',
    flag: '1 or 0',
    'DOVRA_next_event x': 'the address of an int variable (&x)',
    'DOVRA_next_event y': 'the address of an int variable (&y)',
    'DOVRA_next_event key': 'the address of a char variable (&key)',
};

// Library names and the header each comes from, by how they are used: a
// type, a function (only where it is called: count, max or time may well be
// the student's own variable) or a value; `std` marks those written std::name.
const HEADERS = {};
for (const [header, kind, names, std] of [
    ['<iostream>', 'value', 'cout cin cerr endl', true],
    ['<string>', 'type', 'string', true],
    ['<string>', 'call', 'getline to_string stoi stod', true],
    ['<vector>', 'type', 'vector', true],
    ['<array>', 'type', 'array', true],
    ['<map>', 'type', 'map', true],
    ['<fstream>', 'type', 'ifstream ofstream fstream', true],
    ['<sstream>', 'type', 'stringstream istringstream ostringstream', true],
    ['<iomanip>', 'call', 'setw setprecision', true],
    ['<algorithm>', 'call', 'sort min max swap reverse find count fill', true],
    ['<cmath>', 'call', 'sqrt pow sin cos tan atan atan2 fabs floor ceil round exp log log10 hypot fmod', false],
    ['<cmath>', 'value', 'M_PI', false],
    ['<cstdlib>', 'call', 'rand srand abs exit atoi', false],
    ['<cstdlib>', 'value', 'RAND_MAX', false],
    ['<cstdio>', 'call', 'printf scanf puts sprintf snprintf getchar putchar', false],
    ['<cstring>', 'call', 'strlen strcpy strncpy strcmp strcat memset memcpy', false],
    ['<ctime>', 'call', 'time clock', false],
    ['<cctype>', 'call', 'isdigit isalpha isspace isupper islower toupper tolower', false],
]) {
    for (const name of names.split(' ')) HEADERS[name] = {header, kind, std};
}
const STANDARD_HEADERS = [...new Set(Object.values(HEADERS).map((h) => h.header.slice(1, -1)))];

// The package's own names, from "dovra/dovra.h".
function isPackageName(name) {
    return /^(DOVRA_|ANIM_MODE_)/.test(name) || ['SW_SHOWNORMAL', 'HINSTANCE', 'LPSTR', 'WINAPI'].includes(name);
}

// Words for a name that a missing #include would have given; null for
// others. `as`: how the source uses it ('type', 'call' or 'value'; undefined
// when not known), `written`: as the source writes it.
function includeWords(name, as, written = name) {
    if (isPackageName(name)) return `${name} is one of the package's names: add #include "dovra/dovra.h" at the top of the file.`;
    const from = HEADERS[name];
    if (!from || (as && (from.kind === 'type') !== (as === 'type')) || (from.kind === 'call' && as === 'value')) return null;
    const use = from.std && !written.startsWith('std::') ? `, and write std::${name}` : '';
    return `${written} comes from ${from.header}: add #include ${from.header} at the top of the file${use}.`;
}

// The texts between single quotes in a message; "(aka '...')" left out.
function quoted(message) {
    return [...message.replace(/ \(aka '[^']*'\)/g, '').matchAll(/'([^']*)'/g)].map((m) => m[1]);
}

function ordinal(n) {
    return n + (n % 100 >= 11 && n % 100 <= 13 ? 'th' : ['th', 'st', 'nd', 'rd'][n % 10] ?? 'th');
}

function values(n) {
    return n === 1 ? '1 value' : `${n} values`;
}

// The source from the diagnostic's place on, to the end of its line ('' unknown).
function sourceAt(d, context) {
    if (typeof context.text !== 'string' || !(d.line > 0)) return '';
    const line = context.text.split('\n')[d.line - 1];
    return line === undefined ? '' : Array.from(line).slice(Math.max(d.column - 1, 0)).join('');
}

// How the source uses the name `name` at the diagnostic's place: 'call'
// (a ( follows), 'value', or undefined without the source.
function usedAs(d, context, name) {
    const at = sourceAt(d, context);
    if (!at.startsWith(name)) return undefined;
    return /^\s*\(/.test(at.slice(name.length)) ? 'call' : 'value';
}

// Types said plainly, for a value given and a value wanted.
function bare(type) {
    return type.replace(/^const /, '').replace(/ *&+$/, '').replace(/ _Nonnull/g, '').trim();
}
const WHOLE = /^(unsigned |signed )?(int|long|long long|short|size_t|size_type|unsigned|bool)$/;
const REAL = /^(float|double|long double)$/;
const TEXT = /^(const )?char( \*|\[\d*\])$/;
const STRING = /(^|::)(string|basic_string<char>)$/;
function article(word) {
    return /^[aeiou]/i.test(word) ? 'an ' + word : 'a ' + word;
}
function describeGiven(type) {
    const t = bare(type);
    if (/^const char\[\d*\]$/.test(type) || /^const char \*$/.test(type)) return 'text';
    if (WHOLE.test(t)) return 'a whole number';
    if (REAL.test(t)) return 'a number with a fraction';
    if (t === 'char') return 'a character';
    if (STRING.test(t)) return 'a std::string';
    if (/\[\d+\]$/.test(t)) return 'an array';
    if (/^[\w:]+ \*$/.test(t)) return 'the address of ' + article(t.slice(0, -2));
    return `a ${t}`;
}
function describeWanted(type) {
    const t = bare(type);
    if (TEXT.test(type) && type.startsWith('const')) return 'text in double quotes';
    if (WHOLE.test(t)) return t === 'bool' ? 'true or false' : 'a whole number';
    if (REAL.test(t)) return 'a number';
    if (t === 'char') return 'one character';
    if (STRING.test(t)) return 'text';
    if (/^[\w:]+ \*$/.test(t)) return `the address of ${article(t.slice(0, -2))} variable (&x)`;
    return `a ${t}`;
}

// What clang's notes after "no matching function" say of each form of the
// function it tried: {wanted, least, given} for a count of values that does
// not fit, {from, to, index, address} for a value of the wrong type, {}.
const COUNT_NOTE = /requires (at least |at most )?(\d+|single) arguments?(?: '[^']*')?, but (\d+|no)(?: arguments?)? (?:was|were) provided/;
const TYPE_NOTE = /no known conversion from '(.*)' to '(.*)' for (\d+)\w\w argument(; take the address of the argument with &)?/;
function triedForm(note) {
    const count = COUNT_NOTE.exec(note.message);
    if (count) {
        return {wanted: count[2] === 'single' ? 1 : +count[2], least: count[1] === 'at least ',
                given: count[3] === 'no' ? 0 : +count[3]};
    }
    const type = TYPE_NOTE.exec(note.message.replace(/ \(aka '[^']*'\)/g, ''));
    if (type) return {from: type[1], to: type[2], index: +type[3], address: !!type[4]};
    return {};
}

// A call whose values do not fit: what the call takes, from the notes that
// follow clang's error (one for each form of the function it tried).
function callWords(name, notes) {
    const call = DOVRA_CALLS[name];
    const tried = notes.filter((n) => /not viable/.test(n.message)).map(triedForm);
    const same = (...keys) => tried.length > 0 &&
        tried.every((t) => keys.every((k) => t[k] !== undefined && t[k] === tried[0][k]));
    const list = call ? call.params.join(', ') + (call.more ? ', then one value for each % code' : '') : '';
    if (same('wanted', 'least', 'given')) {
        const {wanted, least, given} = tried[0];
        const has = `Here it has ${given === 0 ? 'none' : given}.`;
        if (call && call.params.length === 0) return `${name} takes no values: write ${name}().`;
        if (call) return `${name} takes ${least ? 'at least ' : ''}${values(wanted)}: ${list}. ${has}`;
        return `${name} takes ${least ? 'at least ' : ''}${values(wanted)}. ${has}`;
    }
    if (same('index') && tried.every((t) => t.from !== undefined && describeWanted(t.to) === describeWanted(tried[0].to))) {
        const {from, to, index, address} = tried[0];
        const param = call?.params[index - 1];
        const wanted = (param && (DOVRA_VALUES[name + ' ' + param] ?? DOVRA_VALUES[param])) || describeWanted(to);
        const which = `The ${ordinal(index)} value of ${name}${param ? ` (${param})` : ''}`;
        if (STRING.test(bare(from)) && TEXT.test(to)) return `${which} must be ${wanted}: for a std::string s, write s.c_str().`;
        const fix = address ? ' Put & before the variable.'
            : from === 'int' && TEXT.test(to) ? ' Text goes in double quotes.' : '';
        return `${which} must be ${wanted}; here it is ${describeGiven(from)}.${fix}`;
    }
    if (call) return `${name} takes ${list}: check how many values you give it, and their kinds.`;
    return `The values given to ${name} do not fit it: check how many there are, and their types.`;
}

// A value of type `from` where one of type `to` is needed.
function conversionWords(to, from) {
    const t = bare(to);
    const f = bare(from);
    if (f === 'void') {
        return 'This function gives back no value (it is void), so there is nothing to store. Call it on a line of its own.';
    }
    if (/\(.*\)$/.test(f)) return 'This is a function, not its value: add ( ) with its values to call it.';
    if ((TEXT.test(to) || STRING.test(t)) && WHOLE.test(f)) {
        return 'Text goes in double quotes: "abc". Single quotes hold one character only, such as \'a\'.';
    }
    if (t === 'char' && /^const char\[\d*\]$/.test(from)) return 'A char holds one character, written in single quotes: \'a\'.';
    if (t === 'char' && STRING.test(f)) return 'A std::string is text, not one character: take one of its characters, e.g. s[0].';
    if ((WHOLE.test(t) || REAL.test(t)) && describeGiven(from) === 'text') {
        return 'This variable holds a number, not text: remove the quotes, or make it a std::string.';
    }
    if (t === f + ' *') return 'To store where a variable is, put & before its name: &x.';
    if (f === t + ' *') return 'This is an address: put * before it to get the value it points to.';
    if (/\[\d+\]$/.test(f) && f.startsWith(t + '[')) return 'An array holds several values: pick one by its index, e.g. a[0].';
    return `A value of type '${from}' cannot be stored as '${to}'.`;
}

const STD_NAME = /^std::(\w+)$/;

// The words for a name the compiler does not know, when clang suggests one;
// `as` as for includeWords.
function suggestionWords(name, suggestion, as) {
    const std = STD_NAME.exec(suggestion);
    if (std && std[1] === name) {
        return `Write ${suggestion}: ${name} belongs to the std library (or put using namespace std; below the #include lines).`;
    }
    // cin, with no <iostream>, is taken for sin.
    const include = !std && includeWords(name, as);
    if (include && !isPackageName(name)) return include;
    if (name.toLowerCase() === suggestion.toLowerCase()) {
        return `Write ${suggestion}: capital and small letters make different names.`;
    }
    return `Did you mean ${suggestion}? Check the spelling: the compiler knows no '${name}'.`;
}

// A header the student may have meant: a standard one a letter or two away.
function nearHeader(name) {
    const distance = (a, b) => {
        let row = Array.from({length: b.length + 1}, (_, j) => j);
        for (let i = 1; i <= a.length; i++) {
            const next = [i];
            for (let j = 1; j <= b.length; j++) {
                next[j] = Math.min(row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1));
            }
            row = next;
        }
        return row[b.length];
    };
    return [...STANDARD_HEADERS, 'cmath'].find((h) => distance(name.replace(/\.h$/, ''), h) <= 2) ?? null;
}

// clang's number -> its words: a string, or a function of the diagnostic,
// the names quoted in its message and the context, giving a string or null.
const TABLE = {
    // expected ';' at end of declaration
    1650: 'Put a ; at the end of this declaration.',
    // expected ';' after expression
    1644: 'Put a ; at the end of this statement.',
    // expected ';' after return statement / after do/while statement / ...
    1648: (d, q, c, kind = /after (.*) statement/.exec(d.message)?.[1]) =>
        kind ? `Put a ; at the end of the ${kind} statement.` : 'Put a ; at the end of this statement.',
    // expected ';' after struct / class
    15: (d, q, c, m = /after (struct|class|union|enum)/.exec(d.message)) =>
        m ? `A ${m[1]} ends with a ; after its closing }: write }; here.` : 'Put a ; here.',
    // expected ';' after top level declarator
    1715: 'Put a ; at the end of this declaration.',
    // expected ';' after namespace name
    1646: 'Put a ; at the end: using namespace std;',
    // expected ';' in 'for' statement specifier
    1651: 'The three parts of a for are separated by ; not by commas: for (int i = 0; i < 10; i++).',
    // use of undeclared identifier 'x'
    5405: (d, [name], c) => {
        if (name === 'std') {
            const used = /^std\s*::\s*(\w+)/.exec(sourceAt(d, c));
            return (used && includeWords(used[1], undefined, 'std::' + used[1])) ??
                'std:: names come from the C++ library: add the #include for the one you use (e.g. #include <iostream> for std::cout).';
        }
        const as = usedAs(d, c, name);
        const include = includeWords(name, as);
        if (include) return include;
        if (as === 'call') {
            return `The compiler does not know a function called '${name}' here. Check the spelling; if it is written ` +
                'further down, move it above this code or declare it above (its first line with a ;).';
        }
        return `The compiler does not know the name '${name}' here. Check the spelling and declare it before this line ` +
            '(a variable made inside { } is known only inside them).';
    },
    // use of undeclared identifier 'x'; did you mean 'y'?
    5406: (d, [name, suggestion], c) => suggestionWords(name, suggestion, usedAs(d, c, name)),
    // unknown type name 'x'
    5431: (d, [name]) => includeWords(name, 'type') ??
        `The compiler does not know a type called '${name}'. Check the spelling (int, double, char, bool); ` +
        'in a parameter list each one needs its own type: (int a, int b).',
    // unknown type name 'x'; did you mean 'y'?
    5432: (d, [name, suggestion]) => suggestionWords(name, suggestion, 'type'),
    // no template named 'x'
    4322: (d, [name]) => includeWords(name, 'type') ??
        `The compiler does not know '${name}': check the spelling, and the #include it comes from.`,
    // no template named 'x'; did you mean 'y'?
    4323: (d, [name, suggestion]) => suggestionWords(name, suggestion, 'type'),
    // no member named 'x' in 'y' / in namespace 'std'
    4313: (d, [name, owner]) => (/in namespace 'std'/.test(d.message) && includeWords(name, undefined, 'std::' + name)) ||
        `${owner} has no member called '${name}': check the spelling, and that you use the right variable.`,
    // using directive refers to implicitly-defined namespace 'std'
    5783: 'Put the #include lines (such as #include <iostream>) above using namespace std;',
    // 'x' file not found
    1132: (d, [name]) => {
        if (/(^|\/)dovra\.h$/.test(name)) {
            return 'Write #include "dovra/dovra.h": the package\'s header is in the dovra folder.';
        }
        const near = nearHeader(name);
        return near ? `There is no ${name} to include: did you mean #include <${near}>?`
            : `There is no file '${name}' to include: check its spelling, or add the file to the project.`;
    },
    // extra tokens at end of #include directive
    1241: 'Remove what follows the file\'s name: an #include line has no ; at its end.',
    // expected '}' / expected ')' / ...
    14: (d, [token], c) => {
        const from = c.notes.find((n) => /to match this/.test(n.message) && n.line > 0);
        if (token === '}') {
            return 'A { is not closed: add the } that ends its block (each block inside another needs its own }).';
        }
        if (token === ')' || token === ']') {
            const open = token === ')' ? '(' : '[';
            return `A ${open} ${from ? `on line ${from.line} ` : ''}is not closed: add the ${token} that matches it.`;
        }
        return token ? `Write ${token} here.` : null;
    },
    // extraneous closing brace ('}')
    1670: 'This } closes nothing: remove it, or look above for a } too many.',
    // extraneous ')' before ';'
    1672: 'There is one ) too many here: remove it.',
    // expected expression
    1616: (d, q, c) => /^else\b/.test(sourceAt(d, c))
        ? 'This else has no if just before it. Put the if\'s statements in { }, and no ; between the } and else.'
        : 'A value is missing here: look for an operator or a comma with nothing after it, or a stray bracket.',
    // expected unqualified-id
    1661: 'A name was expected here. A name starts with a letter or _ (not a digit); also check for a stray ; before a {.',
    // expected '(' after 'if' / 'while' / ...
    1627: (d, [, keyword]) => keyword ? `Put the condition of ${keyword} in parentheses: ${keyword} (x > 5).` : null,
    // expected '(' for function-style cast or type construction
    1628: 'A call takes only values, without their types: write draw(x, 5), not draw(int x, 5).',
    // expected function body after function declarator
    1619: 'Put the function\'s statements between { and } after its first line.',
    // function definition is not allowed here
    1683: 'A function cannot be written inside another: move it out, above main (or add the } missing before it).',
    // a type specifier is required for all declarations
    4231: 'Write the type before the name, as in int main() or void draw(). ' +
        'A statement outside every function also gives this: move it inside one.',
    // unterminated /* comment
    1201: 'Close the comment with */.',
    // missing terminating '"' character / missing terminating ' character
    1261: (d) => /'"'/.test(d.message) ? 'Close the text with a " on the same line.'
        : 'Close the character with a \' : \'a\'.',
    // unexpected character <U+201C>
    1025: (d) => /<U\+(201[89CD]|00AB|00BB)>/.test(d.message)
        ? 'This is a curly quote, as a word processor writes it: type a straight " or \' instead.'
        : 'Remove this character: a program is written with the keyboard\'s plain characters.',
    // character <U+201D> not allowed in an identifier
    1026: (d) => /<U\+(201[89CD]|00AB|00BB)>/.test(d.message)
        ? 'This is a curly quote, as a word processor writes it: type a straight " or \' instead.'
        : 'Remove this character: names are made of letters, digits and _ only.',
    // multi-character character constant
    1371: 'Single quotes hold one character, such as \'a\'. Write text in double quotes: "abc".',
    // character constant too long for its type
    1326: 'Single quotes hold one character, such as \'a\'. Write text in double quotes: "abc".',
    // ISO C++11 does not allow conversion from string literal to 'char *'
    5589: 'Write const char * for text in quotes: const char *name = "abc";',
    // no matching function for call to 'f'
    4809: (d, [name], c) => callWords(name, c.notes),
    // too many arguments to function call, expected N, have M
    5283: (d, q, c) => countWords(d, c),
    // too few arguments to function call, expected N, have M
    5277: (d, q, c) => countWords(d, c),
    // called object type 'int' is not a function or function pointer
    5275: (d, [type]) =>
        `This is ${describeGiven(type)}, not a function, so ( ) cannot follow it. To multiply, write *: 2 * (a + b).`,
    // reference to non-static member function must be called
    3337: 'Add ( ) to call it: for example s.size(), not s.size.',
    // address of function 'f' will always evaluate to 'true'
    7112: (d, [name]) => `Add ( ) to call ${name}: ${name}(). Without them the condition is always true.`,
    // expression result unused
    7636: (d, q, c) => {
        const name = /^\w+(?=\s*;)/.exec(sourceAt(d, c))?.[0];
        return name ? `This line does nothing. To call ${name}, add ( ): ${name}();`
            : 'This line works out a value and does nothing with it. To store it, use =; to call a function, add ( ).';
    },
    // cannot initialize a variable of type 'A' with an lvalue of type 'B'
    4021: (d, [to, from]) => conversionWords(to, from),
    // assigning to 'A' from incompatible type 'B'
    5303: (d, [to, from]) => conversionWords(to, from),
    // no viable conversion from 'A' to 'B'
    5356: (d, [from, to]) => conversionWords(to, from),
    // comparison between pointer and integer ('char' and 'const char *')
    5295: (d, [a, b]) => [a, b].some((t) => TEXT.test(t)) && [a, b].some((t) => bare(t) === 'char')
        ? 'Compare a char with one character in single quotes: key == \'q\', not "q".'
        : 'A number and an address cannot be compared: check both sides of the comparison.',
    // result of comparison against a string literal is unspecified
    7499: '== does not compare text in double quotes. For one character, compare with \'q\'; for text, use std::string.',
    // invalid operands to binary expression ('A' and 'B')
    5339: (d, [a, b], c) => {
        const op = /^(<<|>>|<=|>=|==|!=|&&|\|\||[-+*\/%<>^&|])/.exec(sourceAt(d, c))?.[1];
        if (op === '%' && [a, b].some((t) => REAL.test(bare(t)))) {
            return '% works on whole numbers only; for doubles use fmod(a, b) from <cmath>.';
        }
        if (op === '+' && [a, b].every((t) => describeGiven(t) === 'text')) {
            return 'Text in quotes cannot be joined with +: make the first part a std::string, e.g. std::string("Score: ") + name.';
        }
        if ([a, b].some((t) => /basic_ostream/.test(t))) {
            return 'After std::cout write << (two <), and put a comparison in its own ( ).';
        }
        return `${op ? `${op} ` : 'This operator '}cannot work on ${describeGiven(a)} and ${describeGiven(b)}: check both sides.`;
    },
    // adding 'int' to a string does not append to the string
    7498: '+ does not join text and a number. To draw both, use DOVRA_draw_printf(color, x, y, ptsize, "Score: %d", score).',
    // using the result of an assignment as a condition without parentheses
    6782: '= stores a value; to compare, write ==.',
    // equality comparison result unused
    7631: '== compares and the result is thrown away; to store a value, write =.',
    // chained comparison 'X < Y < Z' does not behave the same as a mathematical expression
    6798: 'Write two comparisons joined by &&: 0 < x && x < 10.',
    // result of comparison of constant N with expression of type 'bool' is always true/false
    7340: 'This comparison always gives the same answer: a comparison gives true or false, ' +
        'not a number to compare again.',
    // if statement has empty body
    6964: 'Remove the ; after if (...): it ends the if, so the block below runs every time.',
    // for loop has empty body
    6962: 'Remove the ; after for (...): it is the whole loop, so the block below runs once, after it.',
    // result of '2 ^ 8' is 10; did you mean '1 << 8' (256)?
    7685: '^ is not a power in C++: use pow(2, 8) from <cmath>, or 1 << 8 for a power of 2.',
    // result of '10 ^ 6' is 12; did you mean '1e6'?
    7684: '^ is not a power in C++: write 1000000 or 1e6, or use pow(10, 6) from <cmath>.',
    // implicit conversion from 'double' to 'int' changes value from 5.5 to 5
    7106: (d, [, to]) => `${to ? article(to).replace(/^a/, 'A') : 'This variable'} keeps whole numbers only, ` +
        'so the part after the point is lost. Use double to keep it.',
    // implicit conversion from 'long long' to 'int' changes value from 3000000000 to ...
    7102: (d, [, to]) => `This number is too large for ${to ? article(to) : 'this type'} ` +
        '(an int goes up to 2147483647): use long long, or a smaller number.',
    // format specifies type 'int' but the argument has type 'double'
    7012: 'The % code does not match its value: %d for an int, %f for a double, %c for a char, %s for text.',
    // more '%' conversions than data arguments
    7392: 'Each % code in the text needs a value after it: add the missing value, or remove the % code.',
    // data argument not used by format string
    7386: 'There is a value more than % codes in the text: add a % code for it (%d, %f, %s...), or remove the value.',
    // 'main' must return 'int'
    4164: 'Write int main(), and end it with return 0;',
    // non-void function does not return a value (in all control paths)
    6987: 'Make every way through this function end with return and a value, e.g. return 0; at its end.',
    // void function 'f' should not return a value
    5724: (d, [name]) =>
        `${name} is void, so it gives back nothing: write return; alone, or change void to the type it gives back.`,
    // non-void function 'f' should return a value
    7445: (d, [name]) => `${name} must give back a value: write it after return, e.g. return 0;`,
    // redefinition of 'x'
    4950: (d, [name], c) => /^\w+\s*\(/.test(sourceAt(d, c))
        ? `There are two functions called '${name}' with the same values: remove one, or give it another name.`
        : `There is already a '${name}' here: give this one another name, ` +
            `or, to change the first one, leave out the type (${name} = ...).`,
    // redefinition of 'x' with a different type: 'double' vs 'int'
    4954: (d, [name]) => `There is already a '${name}' here: give this one another name.`,
    // cannot assign to variable 'x' with const-qualified type 'const int'
    5270: (d, [name]) =>
        `${name} is const, so it cannot change: remove const where ${name} is made, or use another variable.`,
    // default initialization of an object of const type 'const int'
    3643: 'A const needs its value where it is made: const int SIZE = 10;',
    // expression is not assignable
    5325: 'The left side of = must be a variable: write x = 5, not 5 = x. To compare, write ==.',
    // array type 'int[3]' is not assignable
    5269: (d, [type]) => /^char\[/.test(type)
        ? 'A char array cannot be set with =: use std::string for text, or strcpy from <cstring>.'
        : 'An array cannot be set all at once: set each element, e.g. a[0] = 1;',
    // initializer-string for char array is too long, array size is 5 but initializer has size 6 ...
    4032: (d) => {
        const size = /initializer has size (\d+)/.exec(d.message)?.[1];
        return `The array needs one place more than the letters, for the end mark${size ? `: make it [${size}]` : ''}, ` +
            'or leave the size out: char name[] = "...";';
    },
    // excess elements in array initializer
    3757: 'There are more values in { } than places in the array: make the array larger, or remove values.',
    // array index 3 is past the end of the array (that has type 'int[3]')
    6610: (d) => {
        const m = /array index (\d+) is past the end of the array \(that has type '\w[\w ]*\[(\d+)\]'/.exec(d.message);
        return m ? `This array has ${m[2]} places, numbered 0 to ${+m[2] - 1}: index ${m[1]} is past its end.`
            : 'This index is past the end of the array: its places are numbered from 0 to one less than its size.';
    },
    // array subscript is not an integer
    5368: 'An array index must be a whole number (an int).',
    // variable length arrays in C++ are a Clang extension
    5787: 'An array\'s size must be fixed: use a const int (const int SIZE = 5;), ' +
        'or a std::vector for a size known only when the program runs.',
    // division by zero is undefined
    7438: 'Dividing by 0 has no answer: divide by another number.',
    // member reference type 'P *' is a pointer; did you mean to use '->'?
    5350: (d) => /did you mean to use '->'/.test(d.message) ? 'This is a pointer: use -> instead of . (p->x).'
        : /did you mean to use '\.'/.test(d.message) ? 'This is not a pointer: use . instead of -> (p.x).' : null,
    // member reference base type 'int' is not a structure or union
    5349: (d, [type]) => `${describeGiven(type).replace(/^\w/, (l) => l.toUpperCase())} has no members: ` +
        'the . works only on structs, classes and strings.',
    // indirection requires pointer operand ('int' invalid)
    5335: 'This * reads through an address, but here there is none: check the value before the *.',
    // 'case' statement not in switch statement
    3420: 'A case belongs inside a switch (...) { }: check the switch and its braces above.',
    // 'break' statement not in loop or switch statement
    3340: 'break leaves a loop or a switch: here it is in neither. Check the braces above.',
    // 'continue' statement not in loop statement
    3515: 'continue goes to the next round of a loop: here there is no loop. Check the braces above.',
    // case value is not a constant expression
    3812: 'A case needs a fixed value, such as 3, \'a\' or a const; for a variable, use if ... else.',
    // cannot jump from switch statement to this case label
    5108: 'A variable made in a case above needs its own block: put { } around that case\'s statements.',
};

// Words for a call with too many or too few values where clang tried one
// form of the function only (std::rand(10)): N expected, M given.
function countWords(d, context) {
    const m = /expected (?:at least |at most )?(\d+), have (\d+)/.exec(d.message);
    if (!m) return null;
    const name = context.notes.map((n) => /^'(\w+)' declared here/.exec(n.message)?.[1]).find(Boolean);
    const takes = +m[1] === 0 ? 'no values' : (/at least/.test(d.message) ? 'at least ' : '') + values(+m[1]);
    return `${name ?? 'This function'} takes ${takes}; here it has ${+m[2] === 0 ? 'none' : m[2]}.`;
}

// The ruleIds that have words.
export const PLAIN_RULE_IDS = Object.keys(TABLE).map(Number);

// The plain line for `diagnostic` ({ruleId, message, line, column, ...},
// sarif.js), or null when there is none. `context`: {notes (the notes
// clang printed after it), text (the text of its file)}; both help the
// words name things, neither is needed.
export function plainWords(diagnostic, context = {}) {
    if (!diagnostic || typeof diagnostic !== 'object' || diagnostic.severity === 'note') return null;
    const entry = TABLE[diagnostic.ruleId];
    if (!entry || !Object.hasOwn(TABLE, diagnostic.ruleId)) return null;
    if (typeof entry === 'string') return entry;
    const message = typeof diagnostic.message === 'string' ? diagnostic.message : '';
    const notes = Array.isArray(context.notes) ? context.notes.filter((n) => typeof n?.message === 'string') : [];
    try {
        const words = entry({...diagnostic, message}, quoted(message), {notes, text: context.text});
        return typeof words === 'string' && words ? words : null;
    } catch {
        return null;
    }
}
