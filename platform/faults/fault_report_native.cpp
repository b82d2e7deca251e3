// The report of a submission's run in the grader: what stopped it and
// where, for the grader to put in words. In the diagnosing build (built
// again with the compiler's checks, fault_checks.cpp) a failed check hands
// its own place; in any build a fatal signal (a bad pointer, the stack
// overflowing, abort() or a failed assert) is caught on a stack of its own,
// and so is the processor time limit (the kind "still running": the graded
// build says where it was busy). Either way the calls that led there are
// written as addresses in the program's file, which the grader turns into
// files and lines. The report goes to the file DOVRA_FAULT_REPORT names:
//
//   kind a null pointer read through
//   at /work/src/helper.cpp 3 12
//   frames 1a2b 1c3d - 1e4f
//
// (the innermost calls first; "-" where a deep recursion's middle is left
// out). Nothing here changes what the program does until it stops.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <unistd.h>
#include <unwind.h>

namespace {

constexpr int INNER_FRAMES = 64; // the innermost calls kept
constexpr int OUTER_FRAMES = 16; // and the outermost, up to main
constexpr size_t ALTERNATE_STACK = 256 * 1024;

char report_path[4096];
volatile sig_atomic_t reported = 0;

// The program's own code, where it was loaded: the frames outside it (the C
// library, the C++ library) are not written.
uintptr_t load_bias = 0;
struct Range {
    uintptr_t start, end;
};
Range code[8];
int code_count = 0;

// The main thread's stack, to tell an overflow from another bad access.
uintptr_t stack_low = 0, stack_high = 0;

bool in_program(uintptr_t pc) {
    for (int i = 0; i < code_count; i++) {
        if (pc >= code[i].start && pc < code[i].end)
            return true;
    }
    return false;
}

int find_program(struct dl_phdr_info *info, size_t, void *) {
    // The first object listed is the program itself.
    load_bias = info->dlpi_addr;
    for (int i = 0; i < info->dlpi_phnum && code_count < 8; i++) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X)) {
            code[code_count++] = {info->dlpi_addr + segment.p_vaddr,
                                  info->dlpi_addr + segment.p_vaddr + segment.p_memsz};
        }
    }
    return 1;
}

struct Frames {
    uintptr_t inner[INNER_FRAMES];
    uintptr_t outer[OUTER_FRAMES]; // a ring: the last ones seen
    int count = 0;                 // the program's frames seen in all
};

_Unwind_Reason_Code take_frame(struct _Unwind_Context *context, void *data) {
    Frames &frames = *static_cast<Frames *>(data);
    int before = 0;
    uintptr_t pc = _Unwind_GetIPInfo(context, &before);
    if (pc == 0)
        return _URC_END_OF_STACK;
    // A return address points after its call: the call's own line is before it.
    if (!before)
        pc--;
    if (in_program(pc)) {
        if (frames.count < INNER_FRAMES) {
            frames.inner[frames.count] = pc - load_bias;
        } else {
            frames.outer[(frames.count - INNER_FRAMES) % OUTER_FRAMES] = pc - load_bias;
        }
        frames.count++;
    }
    return _URC_NO_REASON;
}

void put(char *out, size_t size, size_t &at, const char *text) {
    while (*text && at + 1 < size)
        out[at++] = *text++;
}

void put_hex(char *out, size_t size, size_t &at, uintptr_t value) {
    char digits[2 * sizeof value + 1];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value);
    while (n > 0 && at + 1 < size)
        out[at++] = digits[--n];
}

// Writes the report, once: the first fault is the one that counts.
void write_report(const char *kind, const char *file, uint32_t line, uint32_t column) {
    if (reported || report_path[0] == '\0')
        return;
    reported = 1;
    static char text[8192];
    static Frames frames;
    size_t at = 0;
    put(text, sizeof text, at, "kind ");
    put(text, sizeof text, at, kind);
    put(text, sizeof text, at, "\n");
    if (file) {
        char place[4200];
        std::snprintf(place, sizeof place, "at %s %u %u\n", file, line, column);
        put(text, sizeof text, at, place);
    }
    _Unwind_Backtrace(take_frame, &frames);
    put(text, sizeof text, at, "frames");
    const int inner = frames.count < INNER_FRAMES ? frames.count : INNER_FRAMES;
    for (int i = 0; i < inner; i++) {
        put(text, sizeof text, at, " ");
        put_hex(text, sizeof text, at, frames.inner[i]);
    }
    const int outer = frames.count - INNER_FRAMES;
    if (outer > OUTER_FRAMES)
        put(text, sizeof text, at, " -");
    for (int i = outer > OUTER_FRAMES ? outer - OUTER_FRAMES : 0; i < outer; i++) {
        put(text, sizeof text, at, " ");
        put_hex(text, sizeof text, at, frames.outer[i % OUTER_FRAMES]);
    }
    put(text, sizeof text, at, "\n");
    const int fd = open(report_path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    for (size_t done = 0; done < at;) {
        const ssize_t wrote = write(fd, text + done, at - done);
        if (wrote <= 0)
            break;
        done += static_cast<size_t>(wrote);
    }
    close(fd);
}

const char *signal_kind(int number, const siginfo_t *info) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    switch (number) {
    case SIGSEGV:
    case SIGBUS:
        if (address < 4096)
            return "a null pointer used";
        // Just below the stack (its guard page, or past the size it may grow to).
        if (stack_low && address < stack_high && address + (1u << 20) >= stack_low)
            return "the stack overflowed (recursion too deep)";
        return "a memory access out of bounds";
    case SIGFPE:
        return info->si_code == FPE_INTDIV ? "division by zero" : "an arithmetic fault";
    case SIGABRT:
        return "abort() or a failed check";
    case SIGILL:
        return "the program stopped at a trap";
    case SIGXCPU:
        return "still running";
    default:
        return "a fatal signal";
    }
}

void on_signal(int number, siginfo_t *info, void *) {
    write_report(signal_kind(number, info), nullptr, 0, 0);
    // The handler was reset as it was called: the same signal again ends
    // the run as it would have ended.
    raise(number);
}

__attribute__((constructor)) void start_reporting() {
    const char *path = std::getenv("DOVRA_FAULT_REPORT");
    if (!path || std::strlen(path) >= sizeof report_path)
        return;
    std::strcpy(report_path, path);
    dl_iterate_phdr(find_program, nullptr);
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void *low = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attributes, &low, &size) == 0) {
            stack_low = reinterpret_cast<uintptr_t>(low);
            stack_high = stack_low + size;
        }
        pthread_attr_destroy(&attributes);
    }
    // Walked once now, so that a walk in a signal handler finds the
    // unwinder loaded and allocates nothing.
    static Frames warm;
    _Unwind_Backtrace(take_frame, &warm);
    static char alternate[ALTERNATE_STACK];
    stack_t stack{};
    stack.ss_sp = alternate;
    stack.ss_size = sizeof alternate;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = on_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    static const int fatal[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGXCPU};
    for (int number : fatal)
        sigaction(number, &action, nullptr);
}

} // namespace

extern "C" void dovra_fault_report(const char *message, const char *file, uint32_t line,
                                   uint32_t column) {
    write_report(message, file, line, column);
    // The check's own trap follows: it ends the run, reported already.
    signal(SIGILL, SIG_DFL);
}
