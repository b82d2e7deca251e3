// OutputDebugStringA in the portable layer (it reaches the backend's
// debug_output entry and never opens a backend), and what the package tells
// through it: each repair in the words of its log warning, a formatted text
// cut short, the first drawing wholly outside the window; the log unchanged.
#include "dovra/dovra.h"
#include "platform/backend/backend.h"
#include "tests/support/package_fixture.h"

#include <climits>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace dovra;
using namespace portable_win32;
using namespace package_fixture;

namespace {

typedef std::vector<std::string> Lines;

// Every string the hearing backend's debug_output received, in order; each test clears it before
// it starts checking.
Lines told;

// The headless backend, hearing the debug strings.
const Backend &hearing_backend() {
    // Built once on first use; later calls return the same table, whose address start_hearing
    // compares with chosen_backend().
    static const Backend table = [] {
        Backend b = headless_backend();
        b.name = "hearing";
        b.debug_output = [](const char *text) { told.push_back(text); };
        return b;
    }();
    return table;
}

// The package started on the hearing backend (chosen before anything else
// could choose one), with nothing told yet and the log empty.
void start_hearing() {
    // A backend is chosen once per process; the list holds only the hearing backend and ends with
    // nullptr. If an earlier test already chose another, the next assertion fails instead.
    if (!chosen_backend()) {
        static const Backend *const list[] = {&hearing_backend(), nullptr};
        ASSERT_TRUE(open_program_backend("test_debug_strings", list));
    }
    ASSERT_EQ(chosen_backend(), &hearing_backend()) << "runs in a process of its own";
    // Start-up may log lines, so the log and `told` are emptied only after it.
    start();
    reset_log();
    told.clear();
}

// Debug strings sent before any backend must not open one, and a null string is dropped both
// before and after the package starts.
TEST(DebugStrings, NoBackendIsOpenedForOne) {
    if (chosen_backend()) {
        GTEST_SKIP() << "a backend was chosen by an earlier test";
    }
    // Nothing is listening yet, so this string is expected nowhere in `told`.
    OutputDebugStringA("before any backend\n");
    OutputDebugStringA(nullptr);
    EXPECT_EQ(chosen_backend(), nullptr);
    start_hearing();
    OutputDebugStringA("heard\n");
    OutputDebugStringA(nullptr);
    EXPECT_EQ(told, (Lines{"heard\n"}));
}

// Each case's expected debug strings are derived from the log: any cut-text notice first, then
// each logged warning line prefixed with "DOVRA: ". So "printf just fits" (1023 characters) tells
// nothing, while 1023 characters plus "!" makes 1024, is cut, and its colour 77 adds one warning.
TEST(DebugStrings, EachRepairIsToldInTheWordsOfItsWarning) {
    start_hearing();
    const std::string long_text(5000, 'y');
    const std::string just_fits(1023, 'z');
    struct Case {
        const char *call;
        std::function<void()> run;
        size_t warnings; // heard as logged, after "DOVRA: "
        Lines cut;       // heard before them
    } cases[] = {
        {"circle: colour and radius", [] { DOVRA_draw_circle(99, 0, 0, -5); }, 2, {}},
        {"rectangle: colour and width", [] { DOVRA_draw_rectangle(-1, 5, 5, 0, 0, -1); }, 2, {}},
        {"triangle: width", [] { DOVRA_draw_triangle(3, 1, 2, 3, 4, 5, 6, INT_MIN); }, 1, {}},
        {"text: both sizes, then colour", [] { DOVRA_draw_text(40, 1, 2, -200, "hi"); }, 3, {}},
        {"text: too large", [] { DOVRA_draw_text(0, 0, 0, 128, "x"); }, 1, {}},
        {"good arguments", [] { DOVRA_draw_circle(23, 0, 0, 5); }, 0, {}},
        {"printf cut short",
         [&] { DOVRA_draw_printf(0, -290, 0, 12, "%s", long_text.c_str()); },
         0,
         {"DOVRA: Text of 5000 characters cut to 1023 by DOVRA_draw_printf\n"}},
        {"printf just fits",
         [&] { DOVRA_draw_printf(0, -290, 0, 12, "%s", just_fits.c_str()); },
         0,
         {}},
        {"printf cut, with a bad colour",
         [&] { DOVRA_draw_printf(77, -290, 0, 12, "%s%s", just_fits.c_str(), "!"); },
         1,
         {"DOVRA: Text of 1024 characters cut to 1023 by DOVRA_draw_printf\n"}},
    };
    // Both passes expect the same warning counts from the log, so repairs are logged and told
    // whether or not logging is on.
    for (bool logging : {true, false}) {
        for (const Case &c : cases) {
            reset_log();
            logging_on = logging;
            told.clear();
            c.run();
            Lines expected = c.cut;
            size_t warnings = 0;
            for (const std::string &line : log_lines()) {
                // A warning is a line that contains "not possible" or begins with "Illegal color";
                // rfind from position 0 tests the start only.
                if (line.find("not possible") != std::string::npos ||
                    line.rfind("Illegal color", 0) == 0) {
                    expected.push_back("DOVRA: " + line);
                    warnings++;
                }
            }
            const std::string which =
                std::string(c.call) + (logging ? ", logging on" : ", logging off");
            EXPECT_EQ(warnings, c.warnings) << which;
            EXPECT_EQ(told, expected) << which;
        }
    }
    reset_log();
    told.clear();
    // The log keeps its own words, without the "DOVRA: " prefix the debug strings carry.
    DOVRA_draw_circle(99, 0, 0, 1);
    EXPECT_EQ(log_lines(),
              (Lines{"Illegal color 99; using RED.\n", "red circle at (0,0), radius 1\n"}))
        << "the log keeps its lines";
}

// Whether the record lies at least partly in the window, by the renderer.
bool shows(DisplayRecord r, const char *text = nullptr) {
    // The record is taken by value, so attaching the text block here leaves the caller's record,
    // with its null text, untouched.
    HGLOBAL block = nullptr;
    if (text) {
        block = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
        std::memcpy(GlobalLock(block), text, std::strlen(text) + 1);
        GlobalUnlock(block);
        r.text = block;
    }
    // The block must stay allocated until render_record returns, then it is freed.
    const bool result = render_record(r);
    if (block) {
        GlobalFree(block);
    }
    return result;
}

// Discs, rectangles and triangles count as showing when any part falls in the client area, from x
// -297 to 297 and y -247 to 248. The two outline cases differ only in their third field, 40
// against 2, and only the first shows. An empty text, even at (5000, 5000), is expected to show.
TEST(DebugStrings, WhatLiesWhollyOutsideTheWindow) {
    start_hearing();
    // The client area shows x from -297 to 297 and y from -247 to 248.
    struct Case {
        const char *what;
        DisplayRecord record;
        const char *text;
        bool shows;
    } cases[] = {
        {"a disc in the middle",
         {SHAPE_OVAL, 2, 0, -10, 10, 10, -10, 0, 0, nullptr},
         nullptr,
         true},
        {"a disc across the right edge",
         {SHAPE_OVAL, 2, 0, 290, 30, 350, -30, 0, 0, nullptr},
         nullptr,
         true},
        {"a disc right of the window",
         {SHAPE_OVAL, 2, 0, 395, 5, 405, -5, 0, 0, nullptr},
         nullptr,
         false},
        {"a disc below it", {SHAPE_OVAL, 2, 0, -5, -295, 5, -305, 0, 0, nullptr}, nullptr, false},
        {"a rectangle round the whole window",
         {SHAPE_RECTANGLE, 2, 0, INT_MIN, INT_MAX, INT_MAX, INT_MIN, 0, 0, nullptr},
         nullptr,
         true},
        {"a rectangle at the largest numbers",
         {SHAPE_RECTANGLE, 2, 0, INT_MAX - 10, INT_MAX, INT_MAX, INT_MAX - 10, 0, 0, nullptr},
         nullptr,
         false},
        {"an outline whose pen reaches in",
         {SHAPE_RECTANGLE, 2, 40, 310, 10, 320, 0, 0, 0, nullptr},
         nullptr,
         true},
        {"the same outline with a thin pen",
         {SHAPE_RECTANGLE, 2, 2, 310, 10, 320, 0, 0, 0, nullptr},
         nullptr,
         false},
        {"a triangle above the window",
         {SHAPE_TRIANGLE, 2, 0, -50, 300, 50, 300, 0, 400, nullptr},
         nullptr,
         false},
        {"a triangle across it",
         {SHAPE_TRIANGLE, 2, 0, -400, 0, 400, 0, 0, -400, nullptr},
         nullptr,
         true},
        {"a text right of the window",
         {SHAPE_TEXT, 0, 0, 400, 0, 12, 0, 0, 0, nullptr},
         "far",
         false},
        {"a long text that starts left of it",
         {SHAPE_TEXT, 0, 0, -320, 0, 12, 0, 0, 0, nullptr},
         "a line long enough to reach in",
         true},
        {"a text whose first line rises into it",
         {SHAPE_TEXT, 0, 0, 0, -250, 12, 0, 0, 0, nullptr},
         "low",
         true},
        {"a text below it", {SHAPE_TEXT, 0, 0, 0, -280, 12, 0, 0, 0, nullptr}, "lower", false},
        {"lines that end above it",
         {SHAPE_TEXT, 0, 0, 0, 290, 12, 0, 0, 0, nullptr},
         "a\nb\nc",
         false},
        {"lines that come down into it",
         {SHAPE_TEXT, 0, 0, 0, 290, 12, 0, 0, 0, nullptr},
         "a\nb\nc\nd\ne\nf",
         true},
        {"an empty text far away", {SHAPE_TEXT, 0, 0, 5000, 5000, 12, 0, 0, 0, nullptr}, "", true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(shows(c.record, c.text), c.shows) << c.what;
    }
    // Rendering alone sends no debug strings; telling happens in the drawing calls.
    EXPECT_TRUE(told.empty()) << "the renderer itself tells nothing";
}

// Drawings inside or partly inside the window tell nothing; of the three wholly outside, only the
// first is told, once.
TEST(DebugStrings, TheFirstDrawingOutsideTheWindowIsToldOnce) {
    start_hearing();
    DOVRA_draw_circle(2, 0, 0, 10);
    DOVRA_draw_rectangle(3, 290, 10, 400, -10, 0);
    DOVRA_draw_text(0, -320, 0, 12, "a line long enough to reach in");
    EXPECT_TRUE(told.empty());
    DOVRA_draw_circle(2, 400, 0, 5);
    DOVRA_draw_text(0, 500, 0, 12, "also outside");
    DOVRA_draw_rectangle(4, 1000, 1000, 1100, 1100, 0);
    EXPECT_EQ(told,
              (Lines{"DOVRA: Drawn wholly outside the window: red circle at (400,0), radius 5\n"}));
    // Six drawings give six log lines, one description each, with no extra line for the drawing
    // told as outside.
    EXPECT_EQ(log_lines().size(), 6u) << "described as before, and nothing more";
}

} // namespace
