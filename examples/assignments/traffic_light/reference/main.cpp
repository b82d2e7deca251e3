// The teacher's traffic light: the lit lamp moves on at each click, red,
// green, yellow, red, ..., and the clicks are counted under it.
#include "dovra/dovra.h"

namespace {

const int BLACK = 0;
const int RED = 2;
const int GREEN = 3;
const int YELLOW = 5;
const int GRAY = 22;

// The lamps from the top, and the order in which they light.
const int LAMP_Y[] = {100, 0, -100};
const int LAMP_COLOR[] = {RED, YELLOW, GREEN};
const int NEXT[] = {2, 0, 1}; // red -> green, yellow -> red, green -> yellow

void draw(int lit, int clicks) {
    DOVRA_clear_window();
    DOVRA_draw_rectangle(BLACK, -60, 160, 60, -160, 0);
    for (int lamp = 0; lamp < 3; lamp++) {
        DOVRA_draw_circle(lamp == lit ? LAMP_COLOR[lamp] : GRAY, 0, LAMP_Y[lamp], 40);
    }
    DOVRA_draw_printf(BLACK, -60, -190, 12, "Clicks: %d", clicks);
}

} // namespace

int main() {
    DOVRA_startup(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
    int lit = 0;
    int clicks = 0;
    draw(lit, clicks);
    int x = 0, y = 0;
    char key = 0;
    int event;
    while ((event = DOVRA_next_event(&x, &y, &key)) != DOVRA_EXIT) {
        if (event == DOVRA_MOUSE) {
            lit = NEXT[lit];
            clicks++;
            draw(lit, clicks);
        }
    }
    DOVRA_shutdown();
    return 0;
}
