// A traffic light (instructions.md): the housing and the lamps, red lit.
// Make each click move the light on and count the clicks.
#include "dovra/dovra.h"

const int BLACK = 0;
const int RED = 2;
const int GRAY = 22;

int main() {
    DOVRA_startup(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
    DOVRA_clear_window();
    DOVRA_draw_rectangle(BLACK, -60, 160, 60, -160, 0);
    DOVRA_draw_circle(RED, 0, 100, 40);
    DOVRA_draw_circle(GRAY, 0, 0, 40);
    DOVRA_draw_circle(GRAY, 0, -100, 40);
    DOVRA_draw_text(BLACK, -60, -190, 12, "Clicks: 0");
    int x = 0, y = 0;
    char key = 0;
    while (DOVRA_next_event(&x, &y, &key) != DOVRA_EXIT) {
        // Your code: when the event is a click, move the light on.
    }
    DOVRA_shutdown();
    return 0;
}
