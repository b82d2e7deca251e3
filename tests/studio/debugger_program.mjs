// The programs the debugger's tests debug: scoops (a std::vector of
// structs) added by clicks, a helper that reads them, an endless loop
// started by a key; and a loop that reads past its array.
export const SCOOPS = `#include "dovra/dovra.h"
#include <vector>

struct Scoop {
    int colour;
    int radius;
};

std::vector<Scoop> scoops;

int widest(const std::vector<Scoop> &all) {
    int most = 0;
    for (const Scoop &scoop : all) {
        if (scoop.radius > most)
            most = scoop.radius;
    }
    return most;
}

void add_scoop(int x, int y) {
    Scoop scoop = {4 + (int)scoops.size(), 10 + 5 * (int)scoops.size()};
    scoops.push_back(scoop);
    DOVRA_draw_circle(scoop.colour, x, y, widest(scoops));
}

void spin() {
    for (volatile unsigned turns = 0;; turns++) {
    }
}

int main() {
    DOVRA_startup(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
    for (;;) {
        int x = 0, y = 0;
        char key = 0;
        int kind = DOVRA_next_event(&x, &y, &key);
        if (kind == DOVRA_EXIT)
            break;
        if (kind == DOVRA_MOUSE)
            add_scoop(x, y);
        if (kind == DOVRA_KBD && key == 's')
            spin();
    }
    DOVRA_shutdown();
}
`;
// The number of the first line of `text` that holds `what`.
export const lineOf = (text, what) => text.split('\n').findIndex((l) => l.includes(what)) + 1;

// A program whose loop reads one past its array: the memory checks stop it
// at the read, where `i` is 10.
export const SUM_PAST_END = `#include <cstdio>

int sum(const int *values, int count) {
    int total = 0;
    for (int i = 0; i <= count; i++) {
        total += values[i];
    }
    return total;
}

int main() {
    int values[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::printf("%d\\n", sum(values, 10));
}
`;
