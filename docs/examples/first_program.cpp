// A first DOVRA program, reading each kind of event: a click draws a dot
// where you click, the keys r and b make the next dots red or blue and c
// clears the picture, and each tick of the animation moves a ball.
#include "dovra/dovra.h"

int main() {
    DOVRA_startup(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
    DOVRA_set_logging(0);               // no log line for every drawing
    DOVRA_set_animation(ANIM_MODE_RUN); // a tick every 100 ms
    DOVRA_clear_window();
    int color = 4;     // blue: colours are numbers from 0 to 23
    int ball_x = -270; // the ball's place, from left to right
    int x = 0, y = 0;  // where you clicked
    char key = 0;      // the key you typed
    int kind = DOVRA_next_event(&x, &y, &key);
    while (kind != DOVRA_EXIT) {
        if (kind == DOVRA_MOUSE) {
            DOVRA_draw_circle(color, x, y, 8);
            DOVRA_log_printf("a dot at (%d, %d)\n", x, y);
        } else if (kind == DOVRA_KBD) {
            if (key == 'r') {
                color = 2; // red
            } else if (key == 'b') {
                color = 4; // blue
            } else if (key == 'c') {
                DOVRA_clear_window();
            }
        } else if (kind == DOVRA_PERIODIC) {
            DOVRA_draw_circle(1, ball_x, -200, 20); // white over the old ball
            ball_x = ball_x + 10;
            if (ball_x > 270) {
                ball_x = -270;
            }
            DOVRA_draw_circle(0, ball_x, -200, 20); // the ball, black
        }
        kind = DOVRA_next_event(&x, &y, &key);
    }
    DOVRA_shutdown();
    return 0;
}
