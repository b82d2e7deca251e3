// Stopping a program at a line of its own, for the studio's debugger. A
// program built for the debugger has a call to dovra_debug_line() put in
// front of each statement of the student's code (the studio's
// debugger/instrument.js does it to the linked program), naming the
// statement, the frame base of the function it lies in (where its locals
// are) and the function. Here each call keeps the calls that led to it (a
// stack of the student's frames, kept in memory, which the runtime reads
// at a stop and after a fault) and decides whether the program stops
// before the statement: at a breakpoint, at the end of a step, or because
// the student asked it to pause. The stop itself is the runtime's (it
// blocks, suspends or unwinds the program as it does in its wait). This
// file is built for the studio only and linked only into a program built
// for the debugger.
#include <cstdint>

#define STUDIO_IMPORT(name) __attribute__((import_module("dovra_studio"), import_name(#name)))

extern "C" {
// The program stops before its statement `stop`, for `why` (a Why); the
// runtime returns once the student lets it go on. Called with Why::Look
// now and then too, so that the runtime can look whether a pause was asked.
STUDIO_IMPORT(debug_stop) void studio_debug_stop(int32_t why, int32_t stop);
// As in busy_stop.cpp, which this file stands in for in a program built
// for the debugger.
STUDIO_IMPORT(should_stop) int studio_should_stop();
STUDIO_IMPORT(stopped_here) void studio_stopped_here();
}

namespace {

enum Why : int32_t { Look = 0, Breakpoint = 1, Step = 2 };
enum Stepping : int32_t { None = 0, Into = 1, Over = 2, Out = 3 };

// One of the student's frames: the statement it is at, its frame base
// and its function (the instrument's number, times two, plus one for a
// function with no frame of its own, whose frame base is its caller's
// stack pointer).
struct Frame {
    int32_t stop;
    uint32_t base;
    int32_t function;
};

constexpr int32_t MAX_FRAMES = 1 << 16; // more than the 1 MiB stack can hold
constexpr int32_t MAX_STOPS = 1 << 17;
// Statements between two looks for a pause.
constexpr int32_t STOPS_BETWEEN_LOOKS = 1 << 12;
// Branches of the student's code between two looks, where no statement
// starts (a loop on one line): as busy_stop.cpp asks.
constexpr int32_t BRANCHES_BETWEEN_LOOKS = 1 << 14;

// What the runtime reads and writes: its layout is the runtime's too
// (studio/src/debugger/session.js).
struct DebugState {
    Frame *frames;
    int32_t depth;
    uint8_t *breakpoints; // by statement: nonzero where the program stops
    int32_t *lines;       // by statement: its file and line as one number
    int32_t stepping;     // a Stepping
    int32_t step_depth;   // the depth the step started at
    int32_t step_line;    // the line it started at
    int32_t step_stop;    // the statement it started at
    int32_t max_stops;
};

Frame frames[MAX_FRAMES];
uint8_t breakpoints[MAX_STOPS];
int32_t lines[MAX_STOPS];
DebugState state = {frames, 0, breakpoints, lines, None, 0, 0, 0, MAX_STOPS};
int32_t countdown = STOPS_BETWEEN_LOOKS;
int32_t branches = BRANCHES_BETWEEN_LOOKS;

// The frame of `function` at `base` made the top of the stack; whether it
// is a frame the stack did not hold (a call that has just begun). The
// stack grows down: a frame below `base` has returned. A function with a
// frame of its own lies below its caller's base; one without shares it.
bool enter(uint32_t base, int32_t function) {
    int32_t i = state.depth - 1;
    while (i >= 0 && frames[i].base < base) {
        i--;
    }
    for (int32_t j = i; j >= 0 && frames[j].base == base; j--) {
        if (frames[j].function == function) {
            state.depth = j + 1;
            return false;
        }
    }
    if ((function & 1) == 0) {
        // A frame of its own: what shares its base has returned.
        while (i >= 0 && frames[i].base <= base) {
            i--;
        }
    }
    state.depth = i + 2 <= MAX_FRAMES ? i + 2 : MAX_FRAMES;
    frames[state.depth - 1] = Frame{-1, base, function};
    return true;
}

void stop_here(int32_t why, int32_t stop) {
    state.stepping = None;
    studio_debug_stop(why, stop);
}

} // namespace

namespace dovra {
void show_surface();
}
// The layer's: each window's picture sent to the page as it is.
extern "C" void dovra_studio_ended();

// At a stop, the picture so far: the package's surface copied to its
// window and every window's picture sent to the page, as at a frame.
extern "C" __attribute__((export_name("dovra_debug_show_picture"))) void
dovra_debug_show_picture() {
    dovra::show_surface();
    dovra_studio_ended();
}

extern "C" __attribute__((export_name("dovra_debug_state"))) DebugState *dovra_debug_state() {
    return &state;
}

extern "C" __attribute__((export_name("dovra_debug_line"))) void
dovra_debug_line(int32_t stop, uint32_t base, int32_t function) {
    if (stop < 0 || stop >= MAX_STOPS) {
        return;
    }
    const bool called = enter(base, function);
    Frame &top = frames[state.depth - 1];
    const int32_t before = top.stop;
    top.stop = stop;
    // A new line: a line other than the frame's last one, or the same
    // line again by a jump back (the next turn of a loop on one line).
    const bool new_line = called || lines[stop] != lines[before] || stop <= before;
    if (breakpoints[stop] && new_line) {
        stop_here(Breakpoint, stop);
        return;
    }
    switch (state.stepping) {
    case Into:
        if (state.depth != state.step_depth || (new_line && lines[stop] != state.step_line) ||
            stop <= state.step_stop) {
            stop_here(Step, stop);
            return;
        }
        break;
    case Over:
        if (state.depth < state.step_depth ||
            (state.depth == state.step_depth &&
             (lines[stop] != state.step_line || (new_line && stop <= state.step_stop)))) {
            stop_here(Step, stop);
            return;
        }
        break;
    case Out:
        if (state.depth < state.step_depth) {
            stop_here(Step, stop);
            return;
        }
        break;
    default:
        break;
    }
    if (--countdown <= 0) {
        countdown = STOPS_BETWEEN_LOOKS;
        studio_debug_stop(Look, stop);
    }
}

// The student's code calls this at its branches (-fsanitize-coverage, as
// in every build of the studio's): busy_stop.cpp's question whether to stop
// where it is (Stop pressed, a time limit passed), and a look for a pause
// besides, at the statement the program is in, for a loop in which no
// statement starts.
extern "C" void __sanitizer_cov_trace_pc() {
    if (--branches > 0) {
        return;
    }
    branches = BRANCHES_BETWEEN_LOOKS;
    if (studio_should_stop()) {
        studio_stopped_here();
        __builtin_trap();
    }
    if (state.depth > 0) {
        studio_debug_stop(Look, frames[state.depth - 1].stop);
    }
}
