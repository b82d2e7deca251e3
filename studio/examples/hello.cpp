// Hello, DOVRA: a red circle and a greeting. It shows how to read where you
// click: each click draws a small blue circle there. Close the window to end.
#include "dovra/dovra.h"

int main() {
    DOVRA_startup(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
    DOVRA_clear_window();
    DOVRA_draw_circle(2, 0, 0, 50); // red, at the centre, radius 50
    DOVRA_draw_text(0, -60, -80, 14, "Hello, DOVRA");
    int x = 0, y = 0, kind = 0;
    while ((kind = DOVRA_next_event(&x, &y, nullptr)) != DOVRA_EXIT) {
        if (kind == DOVRA_MOUSE) {
            DOVRA_draw_circle(4, x, y, 10); // blue, where you clicked
        }
    }
    DOVRA_shutdown();
    return 0;
}
