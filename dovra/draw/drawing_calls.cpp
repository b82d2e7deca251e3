// The drawing calls: each repairs bad arguments with a warning in the log,
// describes what it draws (in the log while logging is on, and in the list
// of drawings a grader may ask for), and renders one record. Each repair,
// a formatted text cut short and the first drawing that lies wholly outside
// the window are also told to a debugger (OutputDebugStringA, "DOVRA: "
// and the words): the studio names the student's line of the call with them.
#include "dovra/draw/drawing_calls.h"
#include "dovra/dovra.h"
#include "dovra/draw/drawing_list.h"
#include "dovra/draw/palette.h"
#include "dovra/draw/renderer.h"
#include "dovra/draw/saturate.h"
#include "dovra/shell/bounded_format.h"
#include "dovra/shell/log.h"
#include "dovra/shell/package_state.h"

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace dovra {

namespace {

// Negation for the repairs: the most negative int becomes the largest one.
int negate(int v) {
    return v == INT_MIN ? INT_MAX : -v;
}

// Tells a debugger `text` (one line, ending in a newline), after "DOVRA: ".
void tell_debugger(const char *text) {
    char line[FORMAT_BUFFER_SIZE + 16];
    std::snprintf(line, sizeof line, "DOVRA: %s", text);
    OutputDebugStringA(line);
}

// A repair's warning, in the log and to a debugger.
void warn(const char *format, ...) {
    char buffer[FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    format_bounded(buffer, format, args);
    va_end(args);
    DOVRA_log_printf("%s", buffer);
    tell_debugger(buffer);
}

int repaired_width(int width) {
    if (width < 0) {
        warn("Width of %d not possible, using width %d\n", width, negate(width));
        width = negate(width);
    }
    return width;
}

// One drawing's description, formatted only when someone reads it.
void describe(const char *format, ...) {
    const bool listed = drawing_list_on();
    if (!logging_on && !listed) {
        return;
    }
    char buffer[FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    format_bounded(buffer, format, args);
    va_end(args);
    if (logging_on) {
        DOVRA_log_printf("%s", buffer);
    }
    if (listed) {
        list_drawing(buffer);
    }
}

// The first drawing of the run that lies wholly outside the window, told
// to a debugger with its description (`format` and the rest, as describe's).
bool told_outside = false;
void tell_outside(const char *format, ...) {
    if (told_outside) {
        return;
    }
    told_outside = true;
    char description[FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    format_bounded(description, format, args);
    va_end(args);
    char line[FORMAT_BUFFER_SIZE + 64];
    std::snprintf(line, sizeof line, "Drawn wholly outside the window: %s", description);
    tell_debugger(line);
}

const char CIRCLE[] = "%s circle at (%d,%d), radius %d\n";
const char TRIANGLE[] = "%s triangle at (%d,%d), (%d,%d), (%d,%d)\n";
const char FILLED_RECTANGLE[] = "%s rectangle with bounding box (%d,%d) to (%d,%d), filled\n";
const char RECTANGLE[] = "%s rectangle with bounding box (%d,%d) to (%d,%d) with line width %d\n";
const char TEXT[] = "%s text at (%d,%d), \"%s\"\n";

} // namespace

int check_color(int color) {
    if (color >= 0 && color < PALETTE_SIZE) {
        return color;
    }
    warn("Illegal color %d; using RED.\n", color);
    return PALETTE_RED;
}

int draw_circle(int color, int x, int y, int radius) {
    color = check_color(color);
    if (radius < 0) {
        warn("Radius of %d not possible, using radius %d\n", radius, negate(radius));
        radius = negate(radius);
    }
    describe(CIRCLE, palette_name(color), x, y, radius);
    const DisplayRecord r{SHAPE_OVAL,
                          color,
                          0,
                          saturate(static_cast<int64_t>(x) - radius),
                          saturate(static_cast<int64_t>(y) + radius),
                          saturate(static_cast<int64_t>(x) + radius),
                          saturate(static_cast<int64_t>(y) - radius),
                          0,
                          0,
                          nullptr};
    if (!render_record(r)) {
        tell_outside(CIRCLE, palette_name(color), x, y, radius);
    }
    return 1;
}

int draw_triangle(int color, int x1, int y1, int x2, int y2, int x3, int y3, int width) {
    color = check_color(color);
    width = repaired_width(width);
    describe(TRIANGLE, palette_name(color), x1, y1, x2, y2, x3, y3);
    if (!render_record(
            DisplayRecord{SHAPE_TRIANGLE, color, width, x1, y1, x2, y2, x3, y3, nullptr})) {
        tell_outside(TRIANGLE, palette_name(color), x1, y1, x2, y2, x3, y3);
    }
    return 1;
}

int draw_rectangle(int color, int x1, int y1, int x2, int y2, int width) {
    if (x1 > x2) {
        std::swap(x1, x2);
    }
    if (y1 < y2) {
        std::swap(y1, y2);
    }
    color = check_color(color);
    width = repaired_width(width);
    if (width == 0) {
        describe(FILLED_RECTANGLE, palette_name(color), x1, y1, x2, y2);
    } else {
        describe(RECTANGLE, palette_name(color), x1, y1, x2, y2, width);
    }
    if (!render_record(
            DisplayRecord{SHAPE_RECTANGLE, color, width, x1, y1, x2, y2, 0, 0, nullptr})) {
        tell_outside(width == 0 ? FILLED_RECTANGLE : RECTANGLE, palette_name(color), x1, y1, x2, y2,
                     width);
    }
    return 1;
}

int draw_text(int color, int x, int y, int ptsize, const char *text) {
    if (ptsize < 0) {
        warn("ptsize of %d not possible, using ptsize %d\n", ptsize, negate(ptsize));
        ptsize = negate(ptsize);
    }
    if (ptsize > 127) {
        warn("ptsize of %d not possible, using ptsize %d\n", ptsize, 127);
        ptsize = 127;
    }
    color = check_color(color);
    if (!text) {
        text = ""; // no text to draw: an empty one
    }
    describe(TEXT, palette_name(color), x, y, text);
    DisplayRecord r{SHAPE_TEXT, color, 0, x, y, ptsize, 0, 0, 0, nullptr};
    // The text travels in a movable block of its own, freed once drawn; a
    // block that cannot be had skips the drawing.
    const size_t length = std::strlen(text);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, length + 1);
    if (!block) {
        return 1;
    }
    char *copy = static_cast<char *>(GlobalLock(block));
    if (!copy) {
        GlobalFree(block);
        return 1;
    }
    std::memcpy(copy, text, length + 1);
    GlobalUnlock(block);
    r.text = block;
    if (!render_record(r)) {
        tell_outside(TEXT, palette_name(color), x, y, text);
    }
    GlobalFree(block);
    return 1;
}

int clear_window() {
    if (logging_on) {
        DOVRA_log_printf("Clearing the graphics window\n");
    }
    clear_drawing_list();
    fill_background();
    return 1;
}

} // namespace dovra

using namespace dovra;

// Drawing before start-up paints nothing; after shutdown nothing is shown.
static const char NOTHING_DRAWN[] = "nothing drawn";

int DOVRA_draw_circle(int color, int x, int y, int radius) {
    package_running("DOVRA_draw_circle", NOTHING_DRAWN);
    return draw_circle(color, x, y, radius);
}

int DOVRA_draw_triangle(int color, int x1, int y1, int x2, int y2, int x3, int y3, int width) {
    package_running("DOVRA_draw_triangle", NOTHING_DRAWN);
    return draw_triangle(color, x1, y1, x2, y2, x3, y3, width);
}

int DOVRA_draw_rectangle(int color, int x1, int y1, int x2, int y2, int width) {
    package_running("DOVRA_draw_rectangle", NOTHING_DRAWN);
    return draw_rectangle(color, x1, y1, x2, y2, width);
}

int DOVRA_draw_text(int color, int x, int y, int ptsize, const char *text) {
    package_running("DOVRA_draw_text", NOTHING_DRAWN);
    return draw_text(color, x, y, ptsize, text);
}

int DOVRA_draw_printf(int color, int x, int y, int ptsize, const char *format, ...) {
    char buffer[FORMAT_BUFFER_SIZE];
    va_list args;
    va_list again;
    va_start(args, format);
    va_copy(again, args);
    const int count = format_bounded(buffer, format, args);
    // A text as long as the buffer holds may have been cut: its whole
    // length says (formatted again only then).
    const int wanted =
        count == FORMAT_BUFFER_SIZE - 1 ? std::vsnprintf(nullptr, 0, format, again) : 0;
    va_end(again);
    va_end(args);
    package_running("DOVRA_draw_printf", NOTHING_DRAWN);
    if (wanted > count) {
        char line[128];
        std::snprintf(line, sizeof line, "Text of %d characters cut to %d by DOVRA_draw_printf\n",
                      wanted, count);
        tell_debugger(line);
    }
    draw_text(color, x, y, ptsize, buffer);
    return count;
}

int DOVRA_clear_window(void) {
    package_running("DOVRA_clear_window", NOTHING_DRAWN);
    return clear_window();
}
