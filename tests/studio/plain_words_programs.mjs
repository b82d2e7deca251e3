// Beginners' mistakes, one small program each (most of them DOVRA
// programs), with the message clang must give for it (its ruleId, at a
// line of main.cpp or of `file`), words its plain line must hold and
// (`not`) words it must not. `files`: the project's other files.

const START = '    DOVRA_startup(nullptr, nullptr, nullptr, SW_SHOWNORMAL);';

export const PLAIN_WORDS_PROGRAMS = [
    // Semicolons.
    {name: 'a declaration without its ;', ruleId: 1650, line: 5, words: ['; at the end of this declaration'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int radius = 50
    DOVRA_draw_circle(2, 0, 0, radius);
    return 0;
}`},
    {name: 'a call without its ;', ruleId: 1644, line: 4, words: ['; at the end of this statement'], source: `
#include "dovra/dovra.h"
int main() {
    DOVRA_startup(nullptr, nullptr, nullptr, SW_SHOWNORMAL)
    DOVRA_clear_window();
    return 0;
}`},
    {name: 'a return without its ;', ruleId: 1648, line: 6, words: ['; at the end of the return statement'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    DOVRA_draw_circle(2, 0, 0, 50);
    return 0
}`},
    {name: 'a struct without ; after its }', ruleId: 15, line: 4, file: 'ball.h', words: ['};'], files: {'ball.h': `
struct Ball {
    int x, y;
}
`}, source: `
#include "dovra/dovra.h"
#include "ball.h"
int main() {
${START}
    Ball ball = {0, 0};
    DOVRA_draw_circle(2, ball.x, ball.y, 10);
    return 0;
}`},
    {name: 'a global without its ;', ruleId: 1715, line: 3, words: ['; at the end of this declaration'], source: `
#include "dovra/dovra.h"
int score = 0
int main() {
${START}
    return score;
}`},
    {name: 'using namespace std without ;', ruleId: 1646, line: 3, words: ['using namespace std;'], source: `
#include <iostream>
using namespace std
int main() {
    cout << "Hello";
    return 0;
}`},
    {name: 'a for with commas', ruleId: 1651, line: 5, words: ['separated by ;'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    for (int i = 0, i < 5, i++) {
        DOVRA_draw_circle(2, i * 40, 0, 10);
    }
    return 0;
}`},

    // Names the compiler does not know.
    {name: 'a loop variable used after its loop', ruleId: 5405, line: 8, words: ["'i'", 'inside { }'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    for (int i = 0; i < 5; i++) {
        DOVRA_draw_circle(2, i * 40, 0, 10);
    }
    DOVRA_draw_circle(4, i * 40, 0, 20);
    return 0;
}`},
    {name: 'a function called above its definition', ruleId: 5405, line: 5,
     words: ["function called 'draw_face'", 'move it above'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    draw_face(0, 0);
    return 0;
}
void draw_face(int x, int y) {
    DOVRA_draw_circle(13, x, y, 40);
}`},
    {name: 'a counter never made, named as a library function', ruleId: 5405, line: 6, words: ["'count'", 'declare it before'],
     not: ['#include', 'std::'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    for (int i = 0; i < 5; i++) {
        count = count + 1;
    }
    return 0;
}`},
    {name: 'sqrt without <cmath>', ruleId: 5405, line: 6, words: ['sqrt', '#include <cmath>'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int area = 1000;
    int side = sqrt(area);
    DOVRA_draw_rectangle(4, 0, 0, side, side, 0);
    return 0;
}`},
    {name: 'rand without <cstdlib>', ruleId: 5405, line: 5, words: ['#include <cstdlib>'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int x = rand() % 200;
    DOVRA_draw_circle(2, x, 0, 10);
    return 0;
}`},
    {name: 'std::cout without <iostream>', ruleId: 5405, line: 3, words: ['std::cout', '#include <iostream>'], source: `
int main() {
    std::cout << "Hello" << std::endl;
    return 0;
}`},
    {name: 'a program without the package\'s #include', ruleId: 5405, line: 3, words: ['#include "dovra/dovra.h"'], source: `
int main() {
    DOVRA_clear_window();
    return 0;
}`},
    {name: 'a package call misspelt', ruleId: 5406, line: 5, words: ['DOVRA_draw_circle'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    DOVRA_draw_cirle(2, 0, 0, 50);
    return 0;
}`},
    {name: 'cout without std::', ruleId: 5406, line: 4, words: ['std::cout', 'using namespace std;'], source: `
#include <iostream>
int main() {
    cout << "Hello";
    return 0;
}`},
    {name: 'a name with the wrong capitals', ruleId: 5406, line: 6, words: ['Write radius', 'capital'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int radius = 50;
    DOVRA_draw_circle(2, 0, 0, Radius);
    return 0;
}`},
    {name: 'cin without std:: (clang suggests sin)', ruleId: 5406, line: 5, words: ['<iostream>', 'std::cin'], source: `
#include <iostream>
int main() {
    int size = 0;
    cin >> size;
    return size;
}`},
    {name: 'a parameter without its type', ruleId: 5431, line: 3, words: ['its own type', '(int a, int b)'], source: `
#include "dovra/dovra.h"
void draw_eye(int x, y) {
    DOVRA_draw_circle(0, x, 0, 5);
}
int main() {
${START}
    return 0;
}`},
    {name: 'string without <string>', ruleId: 5431, line: 5, words: ['#include <string>', 'std::string'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    string name = "Ada";
    return 0;
}`},
    {name: 'string without std::', ruleId: 5432, line: 4, words: ['std::string'], source: `
#include <string>
int main() {
    string name = "Ada";
    return 0;
}`},
    {name: 'vector without <vector>', ruleId: 4322, line: 3, words: ['#include <vector>'], source: `
int main() {
    vector<int> xs;
    return 0;
}`},
    {name: 'vector without std::', ruleId: 4323, line: 4, words: ['std::vector'], source: `
#include <vector>
int main() {
    vector<int> xs;
    return 0;
}`},
    {name: 'std::vector without <vector>', ruleId: 4313, line: 4, words: ['std::vector', '#include <vector>'], source: `
#include <string>
int main() {
    std::vector<int> xs;
    return 0;
}`},
    {name: 'a member misspelt', ruleId: 4313, line: 9, words: ["no member called 'sped'"], source: `
#include "dovra/dovra.h"
struct Ball {
    int x, y, speed;
};
int main() {
${START}
    Ball ball = {0, 0, 5};
    ball.x = ball.x + ball.sped;
    return 0;
}`},
    {name: 'using namespace std without an #include', ruleId: 5783, line: 2, words: ['#include <iostream>'], source: `
using namespace std;
int main() {
    cout << "Hello";
    return 0;
}`},
    {name: 'the package\'s header without its folder', ruleId: 1132, line: 2, words: ['#include "dovra/dovra.h"'], source: `
#include "dovra.h"
int main() {
    return 0;
}`},
    {name: 'a header misspelt', ruleId: 1132, line: 2, words: ['#include <iostream>'], source: `
#include <iostrem>
int main() {
    return 0;
}`},
    {name: 'an #include ending with ;', ruleId: 1241, line: 3, words: ['has no ; at its end'], source: `
#include "dovra/dovra.h"
#include <cmath>;
int main() {
${START}
    return 0;
}`},

    // Braces and parentheses.
    {name: 'an if without its }', ruleId: 14, line: 12, words: ['{ is not closed', 'add the }'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int x = 0, y = 0, kind = 0;
    while ((kind = DOVRA_next_event(&x, &y, nullptr)) != DOVRA_EXIT) {
        if (kind == DOVRA_MOUSE) {
            DOVRA_draw_circle(4, x, y, 10);
    }
    DOVRA_shutdown();
    return 0;
}`},
    {name: 'a call without its )', ruleId: 14, line: 5, words: ['( on line 5 is not closed', 'add the )'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    DOVRA_draw_circle(2, 0, 0, 50;
    return 0;
}`},
    {name: 'a } too many', ruleId: 1670, line: 5, words: ['closes nothing'], source: `
#include "dovra/dovra.h"
void draw_face() {
    DOVRA_draw_circle(13, 0, 0, 40);
}}
int main() {
${START}
    draw_face();
    return 0;
}`},
    {name: 'a ) too many', ruleId: 1672, line: 5, words: [') too many'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    DOVRA_draw_circle(2, 0, 0, 50 + 10));
    return 0;
}`},
    {name: 'an else without its if (two statements, no braces)', ruleId: 1616, line: 10, words: ['else has no if', '{ }'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int x = 0, y = 0;
    int kind = DOVRA_next_event(&x, &y, nullptr);
    if (kind == DOVRA_MOUSE)
        DOVRA_clear_window();
        DOVRA_draw_circle(4, x, y, 10);
    else
        DOVRA_draw_circle(2, 0, 0, 10);
    return 0;
}`},
    {name: 'a value missing after an operator', ruleId: 1616, line: 6, words: ['value is missing'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int width = 40;
    int area = width * ;
    return area;
}`},
    {name: 'a name starting with a digit', ruleId: 1661, line: 5, words: ['starts with a letter'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int 2nd_x = 40;
    return 0;
}`},
    {name: 'an if without parentheses', ruleId: 1627, line: 6, words: ['parentheses', 'if (x > 5)'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int x = 0, y = 0;
    if DOVRA_next_event(&x, &y, nullptr) == DOVRA_MOUSE {
        DOVRA_draw_circle(4, x, y, 10);
    }
    return 0;
}`},
    {name: 'types written in a call', ruleId: 1628, line: 5, words: ['without their types'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    DOVRA_draw_circle(int color, 0, 0, 50);
    return 0;
}`},
    {name: 'a function without its { }', ruleId: 1619, line: 4, words: ['between { and }'], source: `
#include "dovra/dovra.h"
void draw_face()
    DOVRA_draw_circle(13, 0, 0, 40);
int main() {
${START}
    return 0;
}`},
    {name: 'a function inside main', ruleId: 1683, line: 4, words: ['inside another'], source: `
#include "dovra/dovra.h"
int main() {
    void draw_face() {
        DOVRA_draw_circle(13, 0, 0, 40);
    }
${START}
    draw_face();
    return 0;
}`},
    {name: 'main without its type', ruleId: 4231, line: 3, words: ['type before the name', 'int main()'], source: `
#include "dovra/dovra.h"
main() {
${START}
    return 0;
}`},
    {name: 'a call outside every function', ruleId: 4231, line: 3, words: ['outside every function'], source: `
#include "dovra/dovra.h"
DOVRA_draw_circle(2, 0, 0, 50);
int main() {
${START}
    return 0;
}`},
    {name: 'a comment never closed', ruleId: 1201, line: 5, words: ['*/'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    /* a red circle
    DOVRA_draw_circle(2, 0, 0, 50);
    return 0;
}`},

    // Quotes.
    {name: 'text never closed', ruleId: 1261, line: 5, words: ['Close the text with a "'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    DOVRA_draw_text(0, -60, -80, 14, "Hello);
    return 0;
}`},
    {name: 'curly quotes from a word processor', ruleId: 1025, line: 5, words: ['curly quote', 'straight "'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    DOVRA_draw_text(0, -60, -80, 14, “Hello”);
    return 0;
}`},
    {name: 'a closing curly quote', ruleId: 1026, line: 5, words: ['curly quote'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    DOVRA_draw_text(0, -60, -80, 14, “Hello”);
    return 0;
}`},
    {name: 'text in single quotes (the warning)', ruleId: 1371, line: 5, words: ['double quotes: "abc"'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    DOVRA_draw_text(0, -60, -80, 14, 'Hello');
    return 0;
}`},
    {name: 'text in single quotes, five letters and more', ruleId: 1326, line: 5, words: ['double quotes: "abc"'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    DOVRA_draw_text(0, -60, -80, 14, 'Hello');
    return 0;
}`},
    {name: 'text in single quotes (the call)', ruleId: 4809, line: 5,
     words: ['5th value of DOVRA_draw_text (text) must be text in double quotes', 'Text goes in double quotes'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    DOVRA_draw_text(0, -60, -80, 14, 'Hello');
    return 0;
}`},
    {name: 'text in single quotes (a variable)', ruleId: 4021, line: 5, words: ['double quotes: "abc"'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    const char *title = 'Game';
    DOVRA_draw_text(0, -60, -80, 14, title);
    return 0;
}`},
    {name: 'text in a char *', ruleId: 5589, line: 5, words: ['const char *'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    char *title = "Game";
    DOVRA_draw_text(0, -60, -80, 14, title);
    return 0;
}`},
    {name: 'text in single quotes into a std::string', ruleId: 5356, line: 4, words: ['double quotes: "abc"'], source: `
#include <string>
int main() {
    std::string name = 'Ada';
    return 0;
}`},
    {name: 'a key compared with text', ruleId: 5295, line: 7, words: ["key == 'q'"], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int x = 0, y = 0;
    char key = 0;
    if (DOVRA_next_event(&x, &y, &key) == DOVRA_KBD && key == "q") {
        DOVRA_shutdown();
    }
    return 0;
}`},
    {name: 'a key compared with text (the warning)', ruleId: 7499, line: 7, words: ["compare with 'q'"], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int x = 0, y = 0;
    char key = 0;
    if (DOVRA_next_event(&x, &y, &key) == DOVRA_KBD && key == "q") {
        DOVRA_shutdown();
    }
    return 0;
}`},

    // Calls.
    {name: 'a package call with a value too few', ruleId: 4809, line: 5,
     words: ['DOVRA_draw_circle takes 4 values: color, x, y, radius', 'Here it has 3'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    DOVRA_draw_circle(0, 0, 50);
    return 0;
}`},
    {name: 'a package call with a colour name', ruleId: 4809, line: 5,
     words: ['1st value of DOVRA_draw_circle (color) must be a colour number', 'here it is text'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    DOVRA_draw_circle("red", 0, 0, 50);
    return 0;
}`},
    {name: 'DOVRA_next_event without &', ruleId: 4809, line: 7,
     words: ['1st value of DOVRA_next_event (x) must be the address of an int variable', 'Put & before'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int x = 0, y = 0;
    char key = 0;
    DOVRA_next_event(x, y, key);
    return 0;
}`},
    {name: 'a std::string given as text', ruleId: 4809, line: 7, words: ['c_str()'], source: `
#include "dovra/dovra.h"
#include <string>
int main() {
${START}
    std::string name = "Ada";
    DOVRA_draw_text(0, -60, -80, 14, name);
    return 0;
}`},
    {name: 'a call with values to a call that takes none', ruleId: 4809, line: 5,
     words: ['DOVRA_clear_window takes no values', 'DOVRA_clear_window()'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    DOVRA_clear_window(1);
    return 0;
}`},
    {name: 'a printf-like call without its format', ruleId: 4809, line: 5,
     words: ['takes at least 5 values', 'one value for each % code', 'Here it has 4'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    DOVRA_draw_printf(0, -60, -80, 14);
    return 0;
}`},
    {name: 'a function of one\'s own with a value too few', ruleId: 4809, line: 8,
     words: ['draw_face takes 2 values', 'Here it has 1'], source: `
#include "dovra/dovra.h"
void draw_face(int x, int y) {
    DOVRA_draw_circle(13, x, y, 40);
}
int main() {
${START}
    draw_face(10);
    return 0;
}`},
    {name: 'std::rand given a limit', ruleId: 5283, line: 5, words: ['rand takes no values', 'here it has 1'], source: `
#include "dovra/dovra.h"
#include <cstdlib>
int main() {
    int x = std::rand(200);
${START}
    DOVRA_draw_circle(2, x, 0, 10);
    return 0;
}`},
    {name: 'std::srand without its seed', ruleId: 5277, line: 4, words: ['srand takes 1 value', 'here it has none'], source: `
#include <cstdlib>
int main() {
    std::srand();
    return std::rand() % 6;
}`},
    {name: 'multiplying by writing a number before (', ruleId: 5275, line: 6, words: ['not a function', '2 * (a + b)'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int width = 40, height = 30;
    int around = 2(width + height);
    return around;
}`},
    {name: 'a member function without ( )', ruleId: 3337, line: 7, words: ['Add ( )'], source: `
#include "dovra/dovra.h"
#include <string>
int main() {
${START}
    std::string name = "Ada";
    int size = name.length;
    return size;
}`},
    {name: 'a function of one\'s own tested without ( )', ruleId: 7112, line: 8, words: ['Add ( ) to call game_over', 'game_over()'], source: `
#include "dovra/dovra.h"
bool game_over() {
    return false;
}
int main() {
${START}
    if (game_over) {
        DOVRA_shutdown();
    }
    return 0;
}`},
    {name: 'a package call without ( )', ruleId: 7636, line: 5, words: ['DOVRA_clear_window();'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    DOVRA_clear_window;
    return 0;
}`},

    // Types.
    {name: 'the value of a void function stored', ruleId: 4021, line: 7, words: ['gives back no value', 'void'], source: `
#include "dovra/dovra.h"
void draw_face(int x, int y) {
    DOVRA_draw_circle(13, x, y, 40);
}
int main() {
    int face = draw_face(0, 0);
${START}
    return face;
}`},
    {name: 'the value of a void function assigned', ruleId: 5303, line: 9, words: ['gives back no value'], source: `
#include "dovra/dovra.h"
void add_points(int score) {
    score = score + 10;
}
int main() {
${START}
    int score = 0;
    score = add_points(score);
    return score;
}`},
    {name: 'a colour given as text', ruleId: 4021, line: 5, words: ['holds a number, not text'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int color = "red";
    DOVRA_draw_circle(color, 0, 0, 50);
    return 0;
}`},
    {name: 'texts joined with +', ruleId: 5339, line: 4, words: ['cannot be joined with +', 'std::string'], source: `
#include <string>
int main() {
    std::string title = "Player " + "one";
    return 0;
}`},
    {name: '% on a double', ruleId: 5339, line: 6, words: ['fmod'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    double angle = 370.5;
    angle = angle % 360;
    return 0;
}`},
    {name: 'a number added to text', ruleId: 7498, line: 6, words: ['does not join text and a number', 'DOVRA_draw_printf'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int score = 10;
    DOVRA_draw_text(0, -60, -80, 14, "Score: " + score);
    return 0;
}`},
    {name: 'a fraction kept in an int', ruleId: 7106, line: 5, words: ['whole numbers only', 'double'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int speed = 2.5;
    return speed;
}`},
    {name: 'a number too large for an int', ruleId: 7102, line: 5, words: ['too large for an int', 'long long'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int big = 3000000000;
    return big;
}`},
    {name: 'a % code for another kind of value', ruleId: 7012, line: 6, words: ['%f for a double'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    double speed = 2.5;
    DOVRA_draw_printf(0, -60, -80, 14, "Speed: %d", speed);
    return 0;
}`},
    {name: 'a % code without its value', ruleId: 7392, line: 6, words: ['needs a value'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int score = 10;
    DOVRA_draw_printf(0, -60, -80, 14, "Score: %d of %d", score);
    return 0;
}`},
    {name: 'a value without its % code', ruleId: 7386, line: 6, words: ['add a % code for it'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int score = 10;
    DOVRA_log_printf("Score: ", score);
    return 0;
}`},
    {name: 'an int used as an object', ruleId: 5349, line: 6, words: ['has no members'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int ball = 0;
    ball.x = 5;
    return 0;
}`},
    {name: '. on a pointer', ruleId: 5350, line: 7, words: ['use -> instead of .'], source: `
#include "dovra/dovra.h"
struct Ball {
    int x, y;
};
void move(Ball *ball) {
    ball.x = ball.x + 5;
}
int main() {
${START}
    return 0;
}`},
    {name: '-> on a struct', ruleId: 5350, line: 9, words: ['use . instead of ->'], source: `
#include "dovra/dovra.h"
struct Ball {
    int x, y;
};
int main() {
${START}
    Ball ball = {0, 0};
    DOVRA_draw_circle(2, ball->x, ball.y, 10);
    return 0;
}`},
    {name: 'a * with no address', ruleId: 5335, line: 6, words: ['reads through an address'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int width = 40, height = 30;
    int area = width * * height;
    return area;
}`},
    {name: 'an array index with a fraction', ruleId: 5368, line: 7, words: ['whole number'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int colors[3] = {2, 4, 13};
    double pick = 1.0;
    DOVRA_draw_circle(colors[pick], 0, 0, 50);
    return 0;
}`},

    // Conditions.
    {name: '= in a condition', ruleId: 6782, line: 7, words: ['= stores a value', 'write =='], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int x = 0, y = 0;
    int kind = DOVRA_next_event(&x, &y, nullptr);
    if (kind = DOVRA_MOUSE) {
        DOVRA_draw_circle(4, x, y, 10);
    }
    return 0;
}`},
    {name: '== where = was meant', ruleId: 7631, line: 6, words: ['to store a value, write ='], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int radius = 10;
    radius == 50;
    DOVRA_draw_circle(2, 0, 0, radius);
    return 0;
}`},
    {name: 'a chained comparison', ruleId: 6798, line: 7, words: ['&&', '0 < x && x < 10'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int x = 0, y = 0;
    DOVRA_next_event(&x, &y, nullptr);
    if (-100 < x < 100) {
        DOVRA_draw_circle(4, x, y, 10);
    }
    return 0;
}`},
    {name: 'a chained comparison (the warning)', ruleId: 7340, line: 7, words: ['always gives the same answer'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int x = 0, y = 0;
    DOVRA_next_event(&x, &y, nullptr);
    if (-100 < x < 100) {
        DOVRA_draw_circle(4, x, y, 10);
    }
    return 0;
}`},
    {name: 'a ; after if (...)', ruleId: 6964, line: 7, words: ['Remove the ; after if (...)'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int x = 0, y = 0;
    int kind = DOVRA_next_event(&x, &y, nullptr);
    if (kind == DOVRA_MOUSE); {
        DOVRA_draw_circle(4, x, y, 10);
    }
    return 0;
}`},
    {name: 'a ; after for (...)', ruleId: 6962, line: 5, words: ['Remove the ; after for (...)'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    for (int i = 0; i < 5; i++); {
        DOVRA_draw_circle(2, 0, 0, 10);
    }
    return 0;
}`},
    {name: '^ for a power of 2', ruleId: 7685, line: 5, words: ['not a power', 'pow(2, 8)'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int levels = 2 ^ 8;
    return levels;
}`},
    {name: '^ for a power of 10', ruleId: 7684, line: 5, words: ['not a power', '1e6'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int million = 10 ^ 6;
    return million;
}`},

    // Functions.
    {name: 'void main', ruleId: 4164, line: 3, words: ['int main()'], source: `
#include "dovra/dovra.h"
void main() {
${START}
    DOVRA_shutdown();
}`},
    {name: 'a function that may end without its value', ruleId: 6987, line: 9, words: ['return and a value'], source: `
#include "dovra/dovra.h"
int color_for(int score) {
    if (score > 10) {
        return 2;
    } else if (score > 5) {
        return 4;
    }
}
int main() {
${START}
    DOVRA_draw_circle(color_for(3), 0, 0, 50);
    return 0;
}`},
    {name: 'a function that never gives its value', ruleId: 6987, line: 4, words: ['return and a value'], source: `
int area(int width, int height) {
    int result = width * height;
}
int main() {
    return area(2, 3);
}`},
    {name: 'a void function returning a value', ruleId: 5724, line: 4, words: ['draw_face is void', 'return;'], source: `
#include "dovra/dovra.h"
void draw_face(int x, int y) {
    return DOVRA_draw_circle(13, x, y, 40);
}
int main() {
${START}
    draw_face(0, 0);
    return 0;
}`},
    {name: 'a return without the value', ruleId: 7445, line: 4, words: ['area must give back a value', 'after return'], source: `
int area(int width, int height) {
    if (width < 0) {
        return;
    }
    return width * height;
}
int main() {
    return area(2, 3);
}`},
    {name: 'a variable made twice', ruleId: 4950, line: 7, words: ["already a 'x'", 'x = ...'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int x = 0, y = 0;
    DOVRA_next_event(&x, &y, nullptr);
    int x = x + 10;
    DOVRA_draw_circle(2, x, y, 10);
    return 0;
}`},
    {name: 'a function written twice', ruleId: 4950, line: 6, words: ["two functions called 'draw_face'"], source: `
#include "dovra/dovra.h"
void draw_face() {
    DOVRA_draw_circle(13, 0, 0, 40);
}
void draw_face() {
    DOVRA_draw_circle(4, 0, 0, 40);
}
int main() {
${START}
    draw_face();
    return 0;
}`},
    {name: 'a variable made twice with two types', ruleId: 4954, line: 6, words: ["already a 'speed'"], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int speed = 2;
    double speed = 2.5;
    return 0;
}`},

    // Values that cannot change, arrays.
    {name: 'a const changed', ruleId: 5270, line: 6, words: ['SIZE is const'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    const int SIZE = 20;
    SIZE = SIZE + 5;
    return 0;
}`},
    {name: 'a const without its value', ruleId: 3643, line: 3, words: ['const int SIZE = 10;'], source: `
#include "dovra/dovra.h"
const int SIZE;
int main() {
${START}
    return 0;
}`},
    {name: 'an assignment written backwards', ruleId: 5325, line: 6, words: ['left side of = must be a variable'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int radius = 0;
    50 = radius;
    return 0;
}`},
    {name: 'text assigned to a char array', ruleId: 5269, line: 6, words: ['std::string', 'strcpy'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    char name[10];
    name = "Ada";
    return 0;
}`},
    {name: 'a char array too short for its text', ruleId: 4032, line: 5, words: ['one place more', '[6]'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    char title[5] = "Hello";
    DOVRA_draw_text(0, -60, -80, 14, title);
    return 0;
}`},
    {name: 'more values than the array holds', ruleId: 3757, line: 5, words: ['more values in { }'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int colors[3] = {2, 4, 13, 19};
    return colors[0];
}`},
    {name: 'an index past the end of an array', ruleId: 6610, line: 6, words: ['3 places, numbered 0 to 2', 'index 3'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int colors[3] = {2, 4, 13};
    DOVRA_draw_circle(colors[3], 0, 0, 50);
    return 0;
}`},
    {name: 'an array sized by a variable', ruleId: 5787, line: 6, words: ['const int', 'std::vector'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int count = 5;
    int xs[count];
    xs[0] = 0;
    return xs[0];
}`},
    {name: 'a division by 0', ruleId: 7438, line: 5, words: ['Dividing by 0'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int half = 100 / 0;
    return half;
}`},

    // Statements in the wrong place.
    {name: 'a case outside its switch', ruleId: 3420, line: 13, words: ['inside a switch'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int x = 0, y = 0;
    char key = 0;
    DOVRA_next_event(&x, &y, &key);
    switch (key) {
    case 'r':
        DOVRA_draw_circle(2, 0, 0, 50);
        break;
    }
    case 'b':
        DOVRA_draw_circle(4, 0, 0, 50);
    return 0;
}`},
    {name: 'a break outside any loop', ruleId: 3340, line: 7, words: ['break leaves a loop or a switch'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int x = 0, y = 0;
    if (DOVRA_next_event(&x, &y, nullptr) == DOVRA_EXIT) {
        break;
    }
    return 0;
}`},
    {name: 'a continue outside any loop', ruleId: 3515, line: 7, words: ['here there is no loop'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int x = 0, y = 0;
    if (DOVRA_next_event(&x, &y, nullptr) == DOVRA_PERIODIC) {
        continue;
    }
    return 0;
}`},
    {name: 'a case with a variable', ruleId: 3812, line: 9, words: ['fixed value', 'if ... else'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int x = 0, y = 0;
    char key = 0, red = 'r';
    DOVRA_next_event(&x, &y, &key);
    switch (key) {
    case red:
        DOVRA_draw_circle(2, 0, 0, 50);
        break;
    }
    return 0;
}`},
    {name: 'a variable made in a case', ruleId: 5108, line: 12, words: ['put { } around'], source: `
#include "dovra/dovra.h"
int main() {
${START}
    int x = 0, y = 0;
    char key = 0;
    DOVRA_next_event(&x, &y, &key);
    switch (key) {
    case 'r':
        int size = 50;
        DOVRA_draw_circle(2, 0, 0, size);
    case 'b':
        break;
    }
    return 0;
}`},
];
