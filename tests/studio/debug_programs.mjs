// The programs the debugger's values are checked on: each stops at every
// line that calls probe() (a function that does nothing, declared by the
// program and given beside it, debug_stops.mjs and gdb_frames.mjs), and there each frame's parameters
// and locals, and the globals named, must read as gdb reads them from the
// same program built natively. Every local holds a defined value at each
// stop (memory left unset differs between builds), and the groups of
// variables live in functions of their own, so that main's frame holds
// nothing unset either.
//
// `differences`: values that differ from gdb's for a reason of the two
// libraries or machines, not of the debugger: each with the text expected
// here and why.

const PROBE = 'extern "C" void probe();\n';

// A program: its stops are the lines of its files that call probe().
function program(name, files, {globals = [], differences = {}} = {}) {
    const stops = [];
    for (const [file, text] of Object.entries(files)) {
        text.split('\n').forEach((line, i) => {
            if (/\bprobe\(\);/.test(line) && !line.includes('extern')) stops.push(file + ':' + (i + 1));
        });
    }
    return {name, files, stops, globals, differences};
}

export const PROGRAMS = [
    program('scalars', {'main.cpp': PROBE + `#include <limits>
enum Flavour { VANILLA, CHOC, MINT };
enum Dense { A, B, C, D };
enum class Colour { Red, Green, Blue };
enum Negative { LOW = -2, ZERO = 0, HIGH = 2 };
namespace shop { enum Size { SMALL = 1, LARGE = 2 }; }
void scalars() {
    int i = -42; unsigned u = 4000000000u; short sh = -3; unsigned short us = 65535;
    long l = -123456; unsigned long ul = 123456; long long ll = -1234567890123LL;
    unsigned long long ull = 18446744073709551615ULL;
    char c = 'v', c0 = 0, cn = '\\n', cq = '\\'', cb = '\\\\', cdq = '"', c200 = (char)200, c27 = 27, c127 = 127;
    unsigned char uc = 200; signed char sc = -5;
    wchar_t wc = L'w'; char16_t c16 = u'x'; char32_t c32 = U'y';
    bool t = true, f = false;
    double tie = 2251799813685246.25, d = 0.1, d2 = 1.0, d3 = 1e20, d4 = 123456789.125, d5 = 1e-5, d6 = -0.0;
    double d7 = 1e16, d8 = 1e17;
    double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    double tiny = std::numeric_limits<double>::denorm_min(), huge = std::numeric_limits<double>::max();
    float fl = 0.1f, fl2 = 3.0f, fl3 = 1e10f, fnan = std::numeric_limits<float>::quiet_NaN();
    long double ld = 2.5L;
    Flavour flavour = CHOC, both = (Flavour)3, odd = (Flavour)5, high = (Flavour)4;
    Dense dense = (Dense)7;
    Colour colour = Colour::Green, colours = (Colour)9;
    Negative negative = LOW, other = (Negative)5;
    shop::Size size = shop::LARGE;
    probe();
}
int main() {
    scalars();
    return 0;
}
`}),
    program('arrays', {'main.cpp': PROBE + `struct Pair { int a; int b; };
void arrays() {
    int three[3] = {10, 20, 30};
    int ten[10] = {0};
    int eleven[11] = {0};
    int mixed[15] = {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5};
    int many[250];
    for (int k = 0; k < 250; k++) many[k] = k;
    int rows[2][3] = {{1, 2, 3}, {4, 5, 6}};
    double halves[4] = {0.5, 1.5, 2.5, 3.5};
    Pair pairs[12] = {};
    Pair two[2] = {{1, 2}, {3, 4}};
    char word[10] = "hi";
    char padded[30] = "hello";
    char full[3] = {'a', 'b', 'c'};
    char esc[6] = "a\\tb\\001";
    char zeros[12] = {};
    bool flags[3] = {true, false, true};
    probe();
}
int main() {
    arrays();
    return 0;
}
`}),
    program('structs', {'main.cpp': PROBE + `struct Scoop { int colour; int radius; };
struct Cone { Scoop top; Scoop bottom; double height; };
struct Base { int x = 1; static int count; };
int Base::count = 7;
struct Derived : Base { int y = 2; double z = 3.5; };
struct Twice : Derived { char tag = 't'; };
struct Empty {};
struct OnlyBase : Base {};
struct Anon { union { int i; float f; }; struct { short a, b; }; int c = 9; };
struct Bits { unsigned a : 3; int b : 5; bool c : 1; unsigned wide : 20; };
struct Shape { virtual ~Shape() {} int k = 4; };
struct Circle : Shape { int radius = 5; };
class Account { int balance = 100; public: int id = 3; int get() const { return balance; } };
struct Holder { int &ref; const char *name; };
struct WithStatic { static const int limit = 12; static constexpr double ratio = 0.1; static const long long big = -5; int v = 1; };
template <int N> struct Deep { int v = N; Deep<N - 1> next; };
template <> struct Deep<0> { int v = 0; };
void structs() {
    Scoop scoop{4, 20};
    Cone cone{{1, 2}, {3, 4}, 9.5};
    Derived derived;
    Twice twice;
    Empty empty;
    OnlyBase onlyBase;
    Anon anon; anon.i = 42; anon.a = 1; anon.b = 2;
    Bits bits{5, -3, true, 1000000};
    Circle circle;
    Account account;
    int target = 8;
    Holder holder{target, "held"};
    WithStatic withStatic;
    Deep<22> deep;
    probe();
    Base::count += account.get() + WithStatic::limit;
}
int main() {
    structs();
    return Base::count > 0 ? 0 : 1;
}
`}, {globals: ['Base::count']}),
    program('pointers and references', {'main.cpp': PROBE + `struct Scoop { int colour; int radius; };
struct Link { int value; Link *next; };
int counter = 5;
char label[20] = "hi";
int table[4] = {1, 2, 3, 4};
int add(int a, int b) { return a + b; }
static int twice(int a) { return 2 * a; }
namespace geo { double area(double r) { return 3 * r * r; } }
void pointers(const Scoop &ref, int &count, const char *text) {
    Scoop scoop{4, 20};
    Scoop *sp = &scoop;
    Scoop *none = nullptr;
    const char *hello = "hello";
    const char *empty = "";
    const char *fromLabel = label;
    const char *nothing = nullptr;
    char *inside = label + 1;
    int *toCounter = &counter;
    int *intoTable = &table[2];
    int **twoLevels = &toCounter;
    void *opaque = &scoop;
    int (*function)(int, int) = add;
    int (*other)(int) = twice;
    double (*inNamespace)(double) = geo::area;
    int (*noFunction)(int) = nullptr;
    Link last{2, nullptr};
    Link first{1, &last};
    last.next = &first;
    int &alias = counter;
    const Scoop &scoopRef = scoop;
    probe();
    counter += function(1, 2) + other(3) + (int)inNamespace(1) + (noFunction ? 1 : 0) + alias + scoopRef.colour +
               (opaque ? 1 : 0) + **twoLevels + *intoTable + (*inside ? 1 : 0) + (nothing ? 1 : 0) + *empty + *fromLabel +
               *hello + (none ? 1 : 0) + sp->radius + ref.colour + count + *text + first.next->value;
}
int main() {
    Scoop scoop{7, 8};
    int count = 3;
    pointers(scoop, count, "text");
    return counter > 0 ? 0 : 1;
}
`}, {globals: ['counter', 'label', 'table']}),
    program('library strings and vectors', {'main.cpp': PROBE + `#include <string>
#include <vector>
struct Scoop { int colour; int radius; };
struct Order { std::string flavour; std::vector<int> sizes; const std::string &shop; };
std::string shop = "ice cream";
std::vector<int> primes{2, 3, 5, 7};
std::string joined(const std::string &a, std::string b, const std::vector<Scoop> &scoops) {
    std::string both = a + b;
    probe();
    return both + std::to_string(scoops.size());
}
void library() {
    std::string empty;
    std::string vanilla = "vanilla";
    std::string tenChars = "abcdefghij";
    std::string longer = "a string longer than both libraries keep in place";
    std::string repeated(40, 'x');
    std::string huge(300, 'y');
    std::string withNul("a\\0b", 3);
    std::string escapes = "tab\\there \\"quoted\\"";
    std::vector<Scoop> scoops{{4, 20}, {5, 30}};
    std::vector<int> none;
    std::vector<int> pushed;
    for (int k = 0; k < 5; k++) pushed.push_back(k * k);
    std::vector<int> exactly(200, 1);
    std::vector<int> longVector(250, 2);
    std::vector<std::string> words{"a", "bb", "ccc"};
    std::vector<std::vector<int>> nested{{1}, {2, 3}, {}};
    std::vector<bool> bits{true, false, true};
    const std::vector<int> &ref = pushed;
    std::string *pointer = &vanilla;
    std::string names[2] = {"ann", "a name longer than a short string"};
    std::vector<Order> orders{{"mint", {1, 2}, shop}, {"", {}, shop}};
    joined(vanilla, tenChars, scoops);
    probe();
    shop += empty + longer + repeated + huge + withNul + escapes + words[0] + *pointer + names[0] + orders[0].flavour;
    primes.push_back((int)(none.size() + exactly.size() + longVector.size() + nested.size() + bits.size() + ref.size()));
}
int main() {
    library();
    return 0;
}
`}, {globals: ['shop', 'primes'], differences: {
        bits: {value: 'std::vector<bool> of length 3, capacity 32 = {true, false, true}',
               why: 'libc++ keeps vector<bool>\'s bits in words of size_t, 32 bits on wasm32; libstdc++ in 64-bit words'},
    }}),
    program('recursion', {'main.cpp': PROBE + `int depth = 0;
int factorial(int n, const char *who) {
    depth++;
    if (n <= 1) {
        int last = n;
        probe();
        return last;
    }
    int below = 0;
    below = factorial(n - 1, who);
    return n * below;
}
int main() {
    return factorial(5, "main") == 120 && depth == 5 ? 0 : 1;
}
`}, {globals: ['depth']}),
    program('member function', {'main.cpp': PROBE + `struct Cone {
    int height;
    double radius;
    double volume(double scale) const {
        double base = radius * radius * 3;
        probe();
        return base * height * scale;
    }
    void grow(int by) {
        height += by;
        probe();
    }
};
int main() {
    Cone cone{10, 2.5};
    cone.grow(2);
    return cone.volume(0.5) > 0 ? 0 : 1;
}
`}),
    program('two files', {
        'main.cpp': PROBE + `#include "cone.h"
int scoops = 3;
static int secret = 11;
namespace shop { int opened = 9; }
int main() {
    Cone cone{12, 3};
    return drawCone(cone, scoops + secret + shop::opened, cone, 0) > 0 ? 0 : 1;
}
`,
        'cone.h': `struct Cone { int height; int radius; };
int drawCone(const Cone &cone, int times, Cone copy, int);
extern int drawn;
`,
        'cone.cpp': PROBE + `#include "cone.h"
int drawn = 0;
static const char *name = "cone";
int drawCone(const Cone &cone, int times, Cone copy, int) {
    int area = cone.height * copy.radius;
    for (int k = 0; k < times; k++) drawn += area;
    probe();
    return drawn + (name[0] == 'c');
}
`}, {globals: ['scoops', 'secret', 'shop::opened', 'drawn', 'name']}),
    program('blocks', {'main.cpp': PROBE + `int blocks(int n) {
    int outer = n;
    int total = 0;
    {
        int zed = 1, alpha = 2, mid = 3, beta = 4, gamma = 5, x = 6, y = 7;
        for (int k = 0; k < 2; k++) {
            int inner = k, another = 10, third = 11;
            total += inner + another + third;
            if (k == 1) {
                int shadow = outer * 2, outer = 99, lone = 1, pair = 2, trio = 3, quad = 4;
                probe();
                total += shadow + outer + lone + pair + trio + quad;
            }
        }
        total += zed + alpha + mid + beta + gamma + x + y;
    }
    return total;
}
int main() {
    return blocks(3) > 0 ? 0 : 1;
}
`}),
    program('more kinds', {'main.cpp': PROBE + `#include <string>
struct Point { int x, y; };
struct Registry { static Registry instance; int size = 2; };
Registry Registry::instance;
struct Tally { static int dropped; int n = 1; };
int Tally::dropped = 3;
int unusedGlobal = 4;
struct Shelf { enum Kind { BOX, BAG }; Kind kind = BAG; void (*hook)(int) = nullptr; };
union Number { int i; float f; };
typedef char Name[8];
const int limit = 10;
void noop(int) {}
int counted() {
    static int calls = 0;
    calls++;
    probe();
    return calls;
}
void extras() {
    int three[3] = {1, 2, 3};
    int (*toArray)[3] = &three;
    Name name = "ann";
    char names[3][8] = {"ann", "bob", "cy"};
    wchar_t wide[5] = L"wide";
    const wchar_t *widePointer = L"wider";
    char16_t sixteen[3] = u"ab";
    std::wstring wstr = L"wstring";
    std::u16string u16 = u"u16";
    const char *accented = "h\\u00e9llo";
    char almost[14] = "aaaaaaaaaaaab";
    char cut[3] = {'a', (char)0xc3, 0};
    char invalid[4] = {'a', (char)0xff, 'b', 0};
    const char *twoByte = "\\xc3\\xa9t\\xc3\\xa9";
    char lost[4] = {'a', 'b', (char)0xc3, 0};
    wchar_t control[3] = {L'a', (wchar_t)0x85, 0};
    char many[260];
    for (int k = 0; k < 259; k++) many[k] = 'a' + k % 26;
    many[259] = 0;
    std::string distinct(many);
    Registry registry;
    Tally tally;
    Shelf shelf; shelf.hook = noop;
    Number number; number.i = 1065353216;
    int Point::*member = &Point::y;
    Point point{1, 2};
    int k = 0;
    k = counted();
    probe();
    k += point.*member + limit + number.i + registry.size + tally.n + Registry::instance.size + (*toArray)[0] + name[0] +
         names[0][0] + wide[0] + (int)widePointer[0] + sixteen[0] + (int)wstr.size() + (int)u16.size() + accented[0] +
         almost[0] + cut[0] + lost[0] + invalid[0] + twoByte[0] + control[0] + (int)distinct.size();
}
int main() {
    extras();
    return 0;
}
`}, {globals: ['limit', 'Registry::instance']}),
    program('loops and lambdas', {'main.cpp': PROBE + `#include <string>
#include <vector>
struct Scoop { int colour; int radius; };
int weighAll(const std::vector<Scoop> &scoops, int scale) {
    int total = 0;
    std::string word = "cone";
    auto weigh = [scale, &total](const Scoop &s) { return s.radius * scale + total; };
    auto nothing = [] { return 1; };
    for (const Scoop &scoop : scoops) {
        total += weigh(scoop);
        if (scoop.colour == 5) {
            probe();
        }
    }
    for (char c : word) {
        total += c + nothing();
        if (c == 'n') {
            probe();
        }
    }
    return total;
}
int main() {
    // The slot past the last scoop still holds the one taken off: the
    // loop's end iterator points at a defined value.
    std::vector<Scoop> scoops{{4, 20}, {5, 30}, {6, 40}};
    scoops.pop_back();
    return weighAll(scoops, 2) > 0 ? 0 : 1;
}
`}),
];
