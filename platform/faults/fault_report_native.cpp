// The report of a submission's run in the grader: what stopped it and
// where, for the grader to put in words. In the diagnosing build (built
// again with the compiler's checks, fault_checks.cpp) a failed check hands
// its own place; in any build a fatal signal (a bad pointer, the stack
// overflowing, abort() or a failed assert) is caught on a stack of its own,
// and so is the processor time limit (the kind "still running": the graded
// build says where it was busy). The diagnosing build has AddressSanitizer
// too: a memory fault it finds is written in memory_words.h's words, with
// the calls that made and freed the memory, and an index checked by the C++
// library (_GLIBCXX_ASSERTIONS) in library_fault_words'. Either way the
// calls that led there are written as addresses in the program's file,
// which the grader turns into files and lines. The report goes to the file
// DOVRA_FAULT_REPORT names:
//
//   kind memory freed{freed} read again (4 bytes of a 16-byte block made by new{made})
//   at /work/src/helper.cpp 3 12
//   frames 1a2b 1c3d - 1e4f
//   made 2a3b 2c4d
//   freed 3a4b 3c5d
//
// (the innermost calls first; "-" where a deep recursion's middle is left
// out; "at" only for a failed check, "made" and "freed" only for a memory
// fault). Whatever the program printed and the C and C++ libraries still
// hold is written out as it stops. Nothing here changes what the program
// does until it stops.
#include "memory_words.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <iostream>
#include <link.h>
#include <pthread.h>
#include <unistd.h>
#include <unwind.h>

// AddressSanitizer's interface. This file is compiled without it, and
// linked into programs with it (the diagnosing build) and without: declared
// weak, each is null where the program has no ASan.
extern "C" {
__attribute__((weak)) void __asan_set_death_callback(void (*callback)());
__attribute__((weak)) void __asan_set_error_report_callback(void (*callback)(const char *));
__attribute__((weak)) int __asan_report_present();
__attribute__((weak)) void *__asan_get_report_address();
__attribute__((weak)) int __asan_get_report_access_type();
__attribute__((weak)) size_t __asan_get_report_access_size();
__attribute__((weak)) const char *__asan_get_report_description();
__attribute__((weak)) const char *__asan_locate_address(void *address, char *name, size_t name_size,
                                                        void **region_address, size_t *region_size);
__attribute__((weak)) size_t __asan_get_alloc_stack(void *address, void **trace, size_t size,
                                                    int *thread_id);
__attribute__((weak)) size_t __asan_get_free_stack(void *address, void **trace, size_t size,
                                                   int *thread_id);
}

namespace {

constexpr int INNER_FRAMES = 64; // the innermost calls kept
constexpr int OUTER_FRAMES = 16; // and the outermost, up to main
constexpr int STORY_FRAMES = 32; // the calls kept of where memory was made or freed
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

// The calls that made a block of memory and that freed it, as ASan kept
// them: the program's own, relative to where it was loaded.
struct Story {
    uintptr_t made[STORY_FRAMES];
    int made_count = 0;
    uintptr_t freed[STORY_FRAMES];
    int freed_count = 0;
};

void put_calls(char *out, size_t size, size_t &at, const char *name, const uintptr_t *calls,
               int count) {
    if (count == 0)
        return;
    put(out, size, at, name);
    for (int i = 0; i < count; i++) {
        put(out, size, at, " ");
        put_hex(out, size, at, calls[i]);
    }
    put(out, size, at, "\n");
}

// Writes the report, once: the first fault is the one that counts.
void write_report(const char *kind, const char *file, uint32_t line, uint32_t column,
                  const Story *story = nullptr) {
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
    if (story) {
        put_calls(text, sizeof text, at, "made", story->made, story->made_count);
        put_calls(text, sizeof text, at, "freed", story->freed, story->freed_count);
    }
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

// Writes out what the program printed that the C library (and iostream,
// where it keeps a buffer of its own) still holds: a line not ended yet, or
// everything since the last flush when the output is a file, as the
// grader's is. Flushing is not safe in a signal handler: a fault inside
// printf leaves its buffer half-written, and another thread may hold the
// stream's lock. It is done all the same because the process is dying
// anyway, the report is written before it, and a stream whose lock another
// thread holds is left as it is: at worst the output is cut short, as it
// would have been without it.
void flush_output() {
    if (ftrylockfile(stdout) == 0) {
        if (std::cout.rdbuf())
            std::cout.rdbuf()->pubsync();
        std::fflush(stdout);
        funlockfile(stdout);
    }
    if (ftrylockfile(stderr) == 0) {
        if (std::clog.rdbuf())
            std::clog.rdbuf()->pubsync();
        std::fflush(stderr);
        funlockfile(stderr);
    }
}

void on_signal(int number, siginfo_t *info, void *) {
    write_report(signal_kind(number, info), nullptr, 0, 0);
    flush_output();
    // The handler was reset as it was called: the same signal again ends
    // the run as it would have ended.
    raise(number);
}

// What AddressSanitizer found. Its report comes in two parts: its words for
// the fault and the memory it lies in (__asan_get_report_*,
// __asan_locate_address), and the calls that made and freed that memory
// (__asan_get_alloc_stack, __asan_get_free_stack). Both are there until the
// process ends, so they are read in the death callback, which ASan calls
// once it has printed its own report, just before it ends the program.

// ASan's name for each fault, and the fault in memory_words.h's terms.
struct AsanFault {
    const char *says;
    MemoryFaultKind kind;
    MemoryKind memory;
};
const AsanFault asan_faults[] = {
    {"heap-buffer-overflow", MemoryFaultKind::outside, MemoryKind::heap},
    {"stack-buffer-overflow", MemoryFaultKind::outside, MemoryKind::local},
    {"stack-buffer-underflow", MemoryFaultKind::outside, MemoryKind::local},
    {"dynamic-stack-buffer-overflow", MemoryFaultKind::outside, MemoryKind::local},
    {"global-buffer-overflow", MemoryFaultKind::outside, MemoryKind::global},
    {"heap-use-after-free", MemoryFaultKind::after_free, MemoryKind::heap},
    {"stack-use-after-return", MemoryFaultKind::after_return, MemoryKind::local},
    {"stack-use-after-scope", MemoryFaultKind::after_scope, MemoryKind::local},
    {"double-free", MemoryFaultKind::double_free, MemoryKind::heap},
    {"bad-free", MemoryFaultKind::not_from_new, MemoryKind::unknown},
    {"alloc-dealloc-mismatch", MemoryFaultKind::mismatched_free, MemoryKind::heap},
    {"wild-addr-read", MemoryFaultKind::unknown, MemoryKind::unknown},
    {"wild-addr-write", MemoryFaultKind::unknown, MemoryKind::unknown},
    {"wild-addr", MemoryFaultKind::unknown, MemoryKind::unknown},
    {"unknown-crash", MemoryFaultKind::unknown, MemoryKind::unknown},
};

// ASan's names for an allocation it refused (its own limits, which the
// checks' redzones and quarantine make tighter than the graded run's): no
// fault of the program's to name.
const char *const refused_allocations[] = {
    "out-of-memory",
    "allocation-size-too-big",
    "rss-limit-exceeded",
    "calloc-overflow",
    "reallocarray-overflow",
    "pvalloc-overflow",
    "invalid-allocation-alignment",
    "invalid-aligned-alloc-alignment",
    "invalid-posix-memalign-alignment",
};

// The first lines of ASan's own report of the fault: the address of a
// mismatched or bad free is read from them (ASan's interface gives none).
char asan_text[1024];

void keep_asan_text(const char *text) {
    std::snprintf(asan_text, sizeof asan_text, "%s", text ? text : "");
}

// The address ASan's report names first ("... on 0x602000000010", "... not
// malloc()-ed: 0x7ffd4c2a0b10"), or 0.
uintptr_t address_in_asan_text() {
    const char *error = std::strstr(asan_text, "AddressSanitizer: ");
    const char *hex = error ? std::strstr(error, "0x") : nullptr;
    return hex ? static_cast<uintptr_t>(std::strtoull(hex, nullptr, 16)) : 0;
}

// The name of the function `pc` lies in, among those the program's
// libraries name (ASan's runtime names its operators new and delete, and
// malloc and free), or null.
const char *function_at(uintptr_t pc) {
    Dl_info info{};
    void *entry = nullptr;
    if (!dladdr1(reinterpret_cast<void *>(pc), &info, &entry, RTLD_DL_SYMENT) || !info.dli_sname ||
        !entry)
        return nullptr;
    const ElfW(Sym) *symbol = static_cast<const ElfW(Sym) *>(entry);
    const uintptr_t start = reinterpret_cast<uintptr_t>(info.dli_saddr);
    // The nearest name below `pc` may be another function's.
    if (pc < start || pc - start >= symbol->st_size)
        return nullptr;
    return info.dli_sname;
}

bool starts(const char *text, const char *prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Which allocator a function is: "new", "new[]", "malloc", or null.
const char *maker(const char *function) {
    if (!function)
        return nullptr;
    if (starts(function, "_Znw"))
        return "new";
    if (starts(function, "_Zna"))
        return "new[]";
    if (std::strstr(function, "alloc") || std::strstr(function, "strdup"))
        return "malloc";
    return nullptr;
}

// Which freeing a function is: "delete", "delete[]", "free", or null.
const char *freer(const char *function) {
    if (!function)
        return nullptr;
    if (starts(function, "_ZdlPv"))
        return "delete";
    if (starts(function, "_ZdaPv"))
        return "delete[]";
    if (std::strstr(function, "free") || std::strstr(function, "realloc"))
        return "free";
    return nullptr;
}

// The calls of `trace` in the program (a return address points after its
// call, so each but the first is moved back into it), relative to where it
// was loaded.
int program_calls(void *const *trace, size_t count, uintptr_t *out) {
    int kept = 0;
    for (size_t i = 0; i < count && kept < STORY_FRAMES; i++) {
        uintptr_t pc = reinterpret_cast<uintptr_t>(trace[i]);
        if (i > 0)
            pc--;
        if (pc && in_program(pc))
            out[kept++] = pc - load_bias;
    }
    return kept;
}

// The freeing that stopped the program: the first of the current calls
// that is a delete, a delete[] or a free.
struct Freeing {
    const char *by = nullptr;
};

_Unwind_Reason_Code find_freeing(struct _Unwind_Context *context, void *data) {
    Freeing &freeing = *static_cast<Freeing *>(data);
    const uintptr_t pc = _Unwind_GetIP(context);
    if (pc == 0)
        return _URC_END_OF_STACK;
    freeing.by = freer(function_at(pc - 1));
    return freeing.by ? _URC_END_OF_STACK : _URC_NO_REASON;
}

// What ASan knows of the memory at `address`: heap, local or global, where
// it starts, its length and a local's or a global's name.
void locate(uintptr_t address, MemoryFault &fault) {
    static char name[128];
    void *start = nullptr;
    size_t length = 0;
    const char *where = __asan_locate_address(reinterpret_cast<void *>(address), name, sizeof name,
                                              &start, &length);
    // Past a frame's last local ASan names no local: the nearest one below
    // the address is the one the access went past.
    for (uintptr_t back = 1;
         where && std::strcmp(where, "stack") == 0 && length == 0 && back <= 256 && back < address;
         back++) {
        __asan_locate_address(reinterpret_cast<void *>(address - back), name, sizeof name, &start,
                              &length);
    }
    if (!where)
        return;
    if (std::strcmp(where, "heap") == 0)
        fault.memory = MemoryKind::heap;
    else if (std::strcmp(where, "stack") == 0)
        fault.memory = MemoryKind::local;
    else if (std::strcmp(where, "global") == 0)
        fault.memory = MemoryKind::global;
    else
        return;
    if (length || start) {
        fault.offset = static_cast<int64_t>(address - reinterpret_cast<uintptr_t>(start));
        fault.length = length;
    }
    fault.name = name[0] ? name : nullptr;
}

// The calls that made the heap memory at `address`, and which allocator it
// was (the first call is in ASan's new, new[] or malloc).
void made(uintptr_t address, MemoryFault &fault, Story &story) {
    void *trace[STORY_FRAMES];
    int thread = 0;
    const size_t count =
        __asan_get_alloc_stack(reinterpret_cast<void *>(address), trace, STORY_FRAMES, &thread);
    if (count == 0)
        return;
    fault.made_by = maker(function_at(reinterpret_cast<uintptr_t>(trace[0])));
    story.made_count = program_calls(trace, count, story.made);
}

void freed(uintptr_t address, Story &story) {
    void *trace[STORY_FRAMES];
    int thread = 0;
    const size_t count =
        __asan_get_free_stack(reinterpret_cast<void *>(address), trace, STORY_FRAMES, &thread);
    story.freed_count = program_calls(trace, count, story.freed);
}

void report_memory_fault() {
    const char *says = __asan_get_report_description();
    if (!says)
        return;
    for (const char *refused : refused_allocations) {
        if (std::strcmp(says, refused) == 0)
            return;
    }
    const AsanFault *found = nullptr;
    for (const AsanFault &fault : asan_faults) {
        if (std::strcmp(says, fault.says) == 0)
            found = &fault;
    }
    if (!found) {
        // A fault memory_words.h has no words for (an overlapping strcpy,
        // a negative size): ASan's own name for it.
        char kind[160];
        std::snprintf(kind, sizeof kind, "a memory fault (%s)", says);
        for (char *c = kind; *c; c++)
            *c = *c == '-' ? ' ' : *c;
        write_report(kind, nullptr, 0, 0);
        return;
    }
    MemoryFault fault;
    fault.kind = found->kind;
    fault.memory = found->memory;
    fault.write = __asan_get_report_access_type() != 0;
    fault.size = __asan_get_report_access_size();
    uintptr_t address = reinterpret_cast<uintptr_t>(__asan_get_report_address());
    if (address == 0)
        address = address_in_asan_text();
    static Story story;
    if (address) {
        locate(address, fault);
        if (fault.memory == MemoryKind::heap) {
            made(address, fault, story);
            if (fault.kind == MemoryFaultKind::after_free ||
                fault.kind == MemoryFaultKind::double_free)
                freed(address, story);
        }
    }
    if (fault.kind == MemoryFaultKind::double_free || fault.kind == MemoryFaultKind::not_from_new ||
        fault.kind == MemoryFaultKind::mismatched_free) {
        Freeing freeing;
        _Unwind_Backtrace(find_freeing, &freeing);
        fault.freed_by = freeing.by;
    }
    char kind[600];
    memory_fault_words(fault, kind, sizeof kind);
    write_report(kind, nullptr, 0, 0, &story);
}

void on_asan_death() {
    if (__asan_report_present && __asan_report_present())
        report_memory_fault();
    // ASan ends the program with _exit: nothing else writes out what the
    // program printed.
    flush_output();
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
    if (__asan_set_death_callback) {
        __asan_set_death_callback(on_asan_death);
        if (__asan_set_error_report_callback)
            __asan_set_error_report_callback(keep_asan_text);
    }
}

// Whether a failed check of the C++ library is an index out of a
// container's range: libstdc++'s conditions for operator[].
bool index_check(const char *condition) {
    return std::strcmp(condition, "__n < this->size()") == 0 ||
           std::strcmp(condition, "__pos <= size()") == 0;
}

} // namespace

// libstdc++'s checks (_GLIBCXX_ASSERTIONS, in the diagnosing build) call
// this when one fails: defined here, the program's own, it comes before
// the library's. It says what the library says, then names the fault in
// library_fault_words' words (an index past the end of a std::vector)
// where the check is an index's, else as a failed assert.
namespace std {
[[noreturn]] void __glibcxx_assert_fail(const char *file, int line, const char *function,
                                        const char *condition) noexcept;

void __glibcxx_assert_fail(const char *file, int line, const char *function,
                           const char *condition) noexcept {
    function = function ? function : "";
    condition = condition ? condition : "";
    std::fprintf(stderr, "%s:%d: %s: Assertion '%s' failed.\n", file ? file : "", line, function,
                 condition);
    char kind[600] = "";
    if (index_check(condition))
        library_fault_words(nullptr, function, kind, sizeof kind);
    // A container the words do not know is given back as it was said.
    if (kind[0] == '\0' || std::strcmp(kind, function) == 0)
        std::snprintf(kind, sizeof kind, "assert(%s) failed", condition);
    write_report(kind, nullptr, 0, 0);
    std::abort();
}
} // namespace std

extern "C" void dovra_fault_report(const char *message, const char *file, uint32_t line,
                                   uint32_t column) {
    write_report(message, file, line, column);
    flush_output();
    // The check's own trap follows: it ends the run, reported already.
    signal(SIGILL, SIG_DFL);
}
