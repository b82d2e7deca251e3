// Stopping a program built in the studio where it is busy, and saying where:
// the student's own code is compiled with a call at its branches (clang's
// -fsanitize-coverage=trace-pc), which lands here. Every few thousand calls
// it asks the runtime whether the program must stop (its time limit has
// passed, or the student pressed Stop); if so, the runtime takes the calls
// that led here from the stack, and the program stops at a trap. Nothing
// else changes what the program does. This file itself is compiled without
// the calls; it is built for the studio only (a native program is stopped
// by a signal, which fault_report_native.cpp catches).
#include <cstdint>

#define STUDIO_IMPORT(name) __attribute__((import_module("dovra_studio"), import_name(#name)))

extern "C" {
// Nonzero when the program must stop now.
STUDIO_IMPORT(should_stop) int studio_should_stop();
// The program stops here: the runtime reads the place from the stack.
STUDIO_IMPORT(stopped_here) void studio_stopped_here();
}

namespace {

// About a tenth of a millisecond of a busy loop between two questions: the
// question costs a call out of the program and a look at the clock.
constexpr int32_t CALLS_BETWEEN_QUESTIONS = 1 << 14;
int32_t countdown = CALLS_BETWEEN_QUESTIONS;

} // namespace

extern "C" void __sanitizer_cov_trace_pc() {
    if (--countdown > 0)
        return;
    countdown = CALLS_BETWEEN_QUESTIONS;
    if (studio_should_stop()) {
        studio_stopped_here();
        __builtin_trap();
    }
}
