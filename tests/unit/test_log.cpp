// The log ring, DOVRA_log_printf, the log window's painting and the calls
// that switch logging and show the log window.
#include "dovra/dovra.h"
#include "dovra/draw/drawing_list.h"
#include "dovra/shell/log_mirror.h"
#include "dovra/shell/package_state.h"
#include "platform/core/accounting.h"
#include "tests/support/package_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

using namespace portable_win32;

using namespace package_fixture;

namespace {

// The log window's client pixels.
std::vector<COLORREF> log_pixels() {
    // Reads every client pixel row by row with GetPixel, so two paintings can be compared as whole
    // vectors.
    RECT r;
    GetClientRect(log_window, &r);
    HDC dc = GetDC(log_window);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < r.bottom; y++) {
        for (int x = 0; x < r.right; x++) {
            pixels.push_back(GetPixel(dc, x, y));
        }
    }
    ReleaseDC(log_window, dc);
    return pixels;
}

// Paints the client area white so that a following repaint, or its absence, shows up in
// log_pixels.
void whiten_log_window() {
    RECT r;
    GetClientRect(log_window, &r);
    HDC dc = GetDC(log_window);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &r, white);
    DeleteObject(white);
    ReleaseDC(log_window, dc);
}

// Before start-up nothing changes, lines are kept, and each call that needs
// a started package says so once on standard error.
TEST(Log, SetLoggingBeforeStartUpChangesNothing) {
    // Needs a package that has never started; setting the flag to 1 by hand shows that
    // DOVRA_set_logging(0) then changes nothing.
    ASSERT_EQ(graphics_window, nullptr) << "runs in a process of its own";
    logging_on = 1;
    ::testing::internal::CaptureStderr();
    // Two rounds, yet each message appears only once in the captured standard error.
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(DOVRA_set_logging(0), 0);
        EXPECT_EQ(logging_on, 1);
        EXPECT_EQ(DOVRA_show_log_window(1), 0);
        DOVRA_draw_circle(2, 0, 0, 5);
        // With null out-parameters, the call still returns DOVRA_EXIT before start-up.
        EXPECT_EQ(DOVRA_next_event(nullptr, nullptr, nullptr), DOVRA_EXIT);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "DOVRA_set_logging called before DOVRA_startup: nothing changed\n"
              "DOVRA_show_log_window called before DOVRA_startup: there is no log window\n"
              "DOVRA_draw_circle called before DOVRA_startup: nothing drawn\n"
              "DOVRA_next_event called before DOVRA_startup: it returns DOVRA_EXIT\n");
    // Lines logged before start-up are kept and painted nowhere.
    reset_log();
    // The return value is the characters stored: "early 1\n" is 8.
    EXPECT_EQ(DOVRA_log_printf("early %d\n", 1), 8);
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"early 1\n"}));
}

// A draw before the shutdown prints nothing; two draws after it print one line; package_started
// puts the state back for later tests in the process.
TEST(Log, DrawingAfterShutdownSaysSoOnce) {
    start();
    ::testing::internal::CaptureStderr();
    DOVRA_draw_rectangle(2, 0, 0, 5, 5, 0);
    package_shut_down(); // as DOVRA_shutdown leaves it, without closing the windows
    DOVRA_draw_rectangle(2, 0, 0, 5, 5, 0);
    DOVRA_draw_rectangle(2, 0, 0, 5, 5, 0);
    package_started();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "DOVRA_draw_rectangle called after DOVRA_shutdown: nothing drawn\n");
}

// Each test starts with a started package and an empty log ring.
class LogRingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        start();
        reset_log();
    }
};

// The ring keeps 25 lines. log_first is -1 while empty; log_next is the slot for the next line,
// wrapping to 0 at 25. From the 26th line the oldest slot is overwritten, so first and next
// coincide: after 60 lines both are 60 mod 25 = 10, and the lines kept are 36 to 60.
TEST_F(LogRingTest, RingAfterSomeLines) {
    struct Case {
        int lines, first, next, stored;
    } cases[] = {{0, -1, 0, 0},  {1, 0, 1, 1},   {24, 0, 24, 24},
                 {25, 0, 0, 25}, {26, 1, 1, 25}, {60, 10, 10, 25}};
    for (const Case &c : cases) {
        reset_log();
        const int blocks = platform_live_memory_blocks();
        for (int i = 1; i <= c.lines; i++) {
            DOVRA_log_printf("line %d\n", i);
        }
        EXPECT_EQ(log_ring.log_first, c.first) << c.lines;
        EXPECT_EQ(log_ring.log_next, c.next) << c.lines;
        const std::vector<std::string> lines = log_lines();
        ASSERT_EQ(static_cast<int>(lines.size()), c.stored) << c.lines;
        // Each stored line owns one live memory block, so an overwritten slot must free its old
        // block or this count grows past 25.
        EXPECT_EQ(platform_live_memory_blocks() - blocks, c.stored) << c.lines;
        if (c.stored > 0) {
            EXPECT_EQ(lines.front(), "line " + std::to_string(c.lines - c.stored + 1) + "\n");
            EXPECT_EQ(lines.back(), "line " + std::to_string(c.lines) + "\n");
        }
    }
}

// GlobalSize includes the terminating zero: "abc\n" is 4 characters in 5 bytes, an empty line
// still takes a 1-byte slot, and a 3000-character line keeps 1023 characters in 1024 bytes.
TEST_F(LogRingTest, LinesAreStoredExactly) {
    EXPECT_EQ(DOVRA_log_printf("abc\n"), 4);
    EXPECT_EQ(GlobalSize(log_ring.slots[0]), 5u);
    EXPECT_EQ(DOVRA_log_printf("%s", ""), 0);
    EXPECT_EQ(GlobalSize(log_ring.slots[1]), 1u);
    // A line longer than 1023 characters is cut, and its count is what was kept.
    const std::string long_text(3000, 'x');
    EXPECT_EQ(DOVRA_log_printf("%s", long_text.c_str()), 1023);
    EXPECT_EQ(GlobalSize(log_ring.slots[2]), 1024u);
    // A null format returns 0, and the oldest stored line is still "abc\n".
    EXPECT_EQ(DOVRA_log_printf(nullptr), 0);
    EXPECT_EQ(log_lines()[0], "abc\n");
}

// The repaint after whitening must reproduce the pixels painted as each line was logged, so it
// draws the 25 stored lines in the same places, oldest first; drain processes the pending paint
// before pixels are read.
TEST_F(LogRingTest, RepaintPaintsTheStoredLinesOldestFirst) {
    for (int i = 1; i <= 60; i++) {
        DOVRA_log_printf("line %d of the log\n", i);
    }
    const std::vector<COLORREF> painted_as_logged = log_pixels();
    whiten_log_window();
    InvalidateRect(log_window, nullptr, TRUE);
    portable::drain();
    EXPECT_TRUE(log_pixels() == painted_as_logged);

    // An empty ring paints nothing.
    reset_log();
    whiten_log_window();
    const std::vector<COLORREF> white = log_pixels();
    InvalidateRect(log_window, nullptr, TRUE);
    portable::drain();
    EXPECT_TRUE(log_pixels() == white);
    // After reset_log the ring is empty again, as log_first -1 shows, and the repaint leaves the
    // white untouched.
    EXPECT_EQ(log_ring.log_first, -1);
}

// "abc\n" and "abc" must leave identical pixels, so the newline is dropped before drawing.
TEST_F(LogRingTest, TrailingNewlineIsNotDrawn) {
    whiten_log_window();
    DOVRA_log_printf("abc\n");
    const std::vector<COLORREF> with_newline = log_pixels();
    whiten_log_window();
    DOVRA_log_printf("abc");
    EXPECT_TRUE(log_pixels() == with_newline);
}

TEST_F(LogRingTest, HiddenWindowStillStoresLines) {
    DOVRA_show_log_window(0);
    EXPECT_FALSE(IsWindowVisible(log_window));
    DOVRA_log_printf("while hidden\n");
    EXPECT_EQ(log_lines().back(), "while hidden\n");
    // DOVRA_show_log_window returns whether the window was visible before the call.
    EXPECT_EQ(DOVRA_show_log_window(1), 0); // it was hidden
    EXPECT_NE(DOVRA_show_log_window(1), 0); // now it was shown
}

TEST_F(LogRingTest, SetLoggingSwitchesTheFlagTheMarkAndTheWindow) {
    DOVRA_show_log_window(0);
    // Any nonzero value switches logging on and stores 1; the return is the previous state, here
    // already on.
    EXPECT_EQ(DOVRA_set_logging(5), 1);
    EXPECT_EQ(logging_on, 1);
    EXPECT_EQ(GetMenuState(run_menu, IDM_LOGGING, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
    EXPECT_TRUE(IsWindowVisible(log_window));
    EXPECT_EQ(DOVRA_set_logging(0), 1);
    EXPECT_EQ(logging_on, 0);
    EXPECT_EQ(GetMenuState(run_menu, IDM_LOGGING, MF_BYCOMMAND), static_cast<UINT>(MF_UNCHECKED));
    EXPECT_TRUE(IsWindowVisible(log_window)); // switching off does not hide it
}

// DOVRA_LOG: every stored line, also goes to a file or to standard error.
class LogMirror : public LogRingTest {
  protected:
    // Clearing the variable and closing the mirror keeps one test's target from reaching the next.
    void TearDown() override {
        unsetenv("DOVRA_LOG");
        close_log_mirror(); // the next line reads the variable again
    }
    // Closing after setting the variable makes the next stored line open the new target.
    static void mirror_to(const std::string &target) {
        setenv("DOVRA_LOG", target.c_str(), 1);
        close_log_mirror();
    }
};

TEST_F(LogMirror, EveryLineGoesToTheFileAsItIsStored) {
    const std::string path = ::testing::TempDir() + "dovra_log_mirror.txt";
    std::remove(path.c_str());
    mirror_to(path);
    // The repaired colour's warning and the circle's description are stored lines too, so they are
    // mirrored as well.
    DOVRA_log_printf("the program's own %d\n", 7);
    DOVRA_draw_circle(99, 0, 0, 5);
    DOVRA_log_printf("no newline");
    // In the file, the line logged without a newline ends with one, and the single Windows-1252
    // byte becomes two UTF-8 bytes.
    DOVRA_log_printf("caf\xe9 in Windows-1252\n");
    // In the file at once, before anything is closed, and all in UTF-8.
    std::ifstream file(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(text, "the program's own 7\nIllegal color 99; using RED.\n"
                    "red circle at (0,0), radius 5\nno newline\ncaf\xc3\xa9 in Windows-1252\n");
    EXPECT_EQ(log_lines().size(), 5u);
    std::remove(path.c_str());
}

TEST_F(LogMirror, DashIsStandardErrorAndAnUnwritablePathIsSaidOnce) {
    // "-" sends the mirror to standard error, line by line as stored.
    mirror_to("-");
    ::testing::internal::CaptureStderr();
    DOVRA_log_printf("to standard error\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "to standard error\n");

    const std::string folder = ::testing::TempDir(); // a folder cannot be written as a file
    mirror_to(folder);
    ::testing::internal::CaptureStderr();
    DOVRA_log_printf("one\n");
    DOVRA_log_printf("two\n");
    // Closing makes the next line try the folder again, yet standard error still holds only one
    // newline, so the complaint is made once across the close.
    close_log_mirror();
    DOVRA_log_printf("three\n");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("DOVRA: cannot write the log to \"" + folder + "\" (DOVRA_LOG)"), 0u)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // The program runs on, and the log window keeps every line.
    EXPECT_EQ(log_lines(),
              (std::vector<std::string>{"to standard error\n", "one\n", "two\n", "three\n"}));
}

// DOVRA_DRAWINGS: the drawings since the last clear, for a grader, whether
// or not the program logs them, and without a word in the program's log.
class DrawingList : public LogRingTest {
  protected:
    // A file of each test's own: ctest runs the tests in parallel.
    std::string path = ::testing::TempDir() + "dovra_drawings_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    // Removing the old file, setting the variable and closing the list makes the next drawing
    // start a fresh file at this path.
    void SetUp() override {
        LogRingTest::SetUp();
        std::remove(path.c_str());
        setenv("DOVRA_DRAWINGS", path.c_str(), 1);
        close_drawing_list();
    }
    void TearDown() override {
        unsetenv("DOVRA_DRAWINGS");
        close_drawing_list();
        std::remove(path.c_str());
        // Tests here switch logging off, so it is switched back on for the next test.
        DOVRA_set_logging(1);
    }
    std::string listed() const {
        std::ifstream file(path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(file), {}};
    }
};

// The circle drawn before the clear is gone from the list. Descriptions are kept with logging off,
// and the text's newline reads as a space. The log holds only the colour warning, so with logging
// off descriptions stay out of it while warnings do not.
TEST_F(DrawingList, HoldsTheDrawingsSinceTheLastClearWithTheLogOnOrOff) {
    DOVRA_draw_circle(2, 1, 2, 3);
    DOVRA_clear_window();
    reset_log();
    DOVRA_set_logging(0);
    DOVRA_draw_circle(4, -100, 50, 20);
    DOVRA_draw_rectangle(99, 5, 0, 0, 5, 0); // repaired: the warning is the log's alone
    DOVRA_draw_text(1, 0, 0, 12, "two\nlines");
    DOVRA_draw_triangle(3, 0, 0, 1, 1, 2, 0, 1);
    EXPECT_EQ(listed(), "blue circle at (-100,50), radius 20\n"
                        "red rectangle with bounding box (0,5) to (5,0), filled\n"
                        "white text at (0,0), \"two lines\"\n"
                        "green triangle at (0,0), (1,1), (2,0)\n");
    EXPECT_EQ(log_lines(), std::vector<std::string>{"Illegal color 99; using RED.\n"});
    DOVRA_set_logging(1);
    DOVRA_clear_window();
    DOVRA_draw_circle(5, 0, 0, 1);
    EXPECT_EQ(listed(), "yellow circle at (0,0), radius 1\n");
    // Logged as ever while the log is on.
    EXPECT_EQ(log_lines().back(), "yellow circle at (0,0), radius 1\n");
}

// 120000 circles far outside the window grow the list until it stops between 2 MiB (4 << 19) and 4
// MiB (4 << 20), ending with a notice line; the next clear starts the list afresh.
TEST_F(DrawingList, DrawingWithoutEverClearingStopsAtItsLimit) {
    DOVRA_set_logging(0);
    for (int i = 0; i < 120000; i++) {
        DOVRA_draw_circle(2, -30000, -30000, i % 10); // outside the window: nothing to paint
    }
    const std::string text = listed();
    EXPECT_LE(text.size(), 4u << 20);
    EXPECT_GT(text.size(), 4u << 19);
    const std::string more = "... and more drawings than the list keeps\n";
    ASSERT_GT(text.size(), more.size());
    EXPECT_EQ(text.substr(text.size() - more.size()), more);
    DOVRA_clear_window();
    DOVRA_draw_circle(2, 0, 0, 1);
    EXPECT_EQ(listed(), "red circle at (0,0), radius 1\n");
}

// A folder cannot be opened as a file: two drawings produce one line on standard error, and the
// log still gets both descriptions.
TEST_F(DrawingList, AFileThatCannotBeWrittenIsSaidOnce) {
    setenv("DOVRA_DRAWINGS", ::testing::TempDir().c_str(), 1); // a folder
    close_drawing_list();
    ::testing::internal::CaptureStderr();
    DOVRA_draw_circle(2, 0, 0, 1);
    DOVRA_draw_circle(2, 0, 0, 2);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("DOVRA: cannot write the drawings to"), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(log_lines().size(), 2u); // the program runs on and logs as ever
}

// Key messages sent to the log window are posted to the graphics window in order, with wParam and
// lParam kept; draining first leaves the queue free of earlier messages.
TEST_F(LogRingTest, KeysInTheLogWindowGoToTheGraphicsWindow) {
    portable::drain();
    SendMessageA(log_window, WM_KEYDOWN, VK_CONTROL, 1);
    SendMessageA(log_window, WM_KEYUP, 'Q', 3);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, graphics_window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_CONTROL));
    ASSERT_TRUE(PeekMessageA(&msg, graphics_window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(msg.lParam, 3);
}

} // namespace
