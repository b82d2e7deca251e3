// The memory checks of a student's program built in the studio (Run, and the
// Check's second look at a run that went wrong). The student's own files are
// compiled with clang's address checks (-fsanitize=address), which keep one
// byte of "shadow" for each 8 bytes of memory, at address / 8: 0 when all 8
// may be used, 1..7 when only the first ones may, and a code saying why not
// otherwise. Before each load and store of the student's code the compiler
// looks at the shadow and calls here when the access is not allowed.
//
// This file is the rest: the blocks of malloc and new get a redzone on
// either side and are held for a while after they are freed (so an index
// past a block, or memory used after delete, lands on poisoned shadow); the
// globals and the locals the compiler lays out with redzones are poisoned
// as it asks; a local of a function that has returned stays poisoned (its
// frame is kept apart until much later); a delete is checked against what
// new gave. A fault is put in words (memory_words.cpp) and handed to the
// runtime with the story of the memory (where it was made and freed, which
// the runtime took from the stack when it was), then the program stops.
//
// The memory's first eighth holds the shadow: the program's own data, stack
// and heap lie above it (the link's --global-base, and --max-memory, whose
// eighth it is). The package, the C library and the C++ library are not
// compiled with the checks: only their allocations pass through here (the
// link wraps malloc and free, and this file gives new and delete). This
// file itself is compiled without the checks.
#include "memory_words.h"

#include <__verbose_abort>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#if defined(__wasm__)

#define STUDIO_IMPORT(name) __attribute__((import_module("dovra_studio"), import_name(#name)))

extern "C" {
// The runtime notes where a block was made (the calls on the stack now);
// the number names that note.
STUDIO_IMPORT(memory_made) uint32_t studio_memory_made();
// ... and where it was freed.
STUDIO_IMPORT(memory_freed) void studio_memory_freed(uint32_t id);
// ... and forgets both when the block is reused.
STUDIO_IMPORT(memory_forget) void studio_memory_forget(uint32_t id);
// A memory fault in words, the note of the block it concerns (0: none);
// the runtime takes the fault's own place from the stack.
STUDIO_IMPORT(memory_fault) void studio_memory_fault(const char *words, uint32_t id);
// Any other fault (fault_checks.cpp): what, and where if known.
STUDIO_IMPORT(fault)
void dovra_fault_report(const char *message, const char *file, uint32_t line, uint32_t column);

// The C library's own allocator, which the link's --wrap leaves to us.
void *__real_malloc(size_t size);
void __real_free(void *pointer);

// Where the linker put the stack.
extern unsigned char __stack_low;
extern unsigned char __stack_high;
}

namespace {

// Shadow codes, as the compiler's checks write them for locals and globals;
// the heap's are this file's own.
constexpr uint8_t HEAP_LEFT = 0xfa;
constexpr uint8_t HEAP_RIGHT = 0xfb;
constexpr uint8_t HEAP_FREED = 0xfd;
constexpr uint8_t STACK_LEFT = 0xf1;
constexpr uint8_t STACK_MIDDLE = 0xf2;
constexpr uint8_t STACK_RIGHT = 0xf3;
constexpr uint8_t STACK_RETURNED = 0xf5;
constexpr uint8_t STACK_OUT_OF_SCOPE = 0xf8;
constexpr uint8_t GLOBAL_REDZONE = 0xf9;
constexpr uint8_t ALLOCA_LEFT = 0xca;
constexpr uint8_t ALLOCA_RIGHT = 0xcb;

constexpr uintptr_t GRANULE = 8;

constexpr uintptr_t SHADOW_OFFSET = 0x110000;
inline uint8_t *shadow_of(uintptr_t address) {
    return reinterpret_cast<uint8_t *>((address >> 3) + SHADOW_OFFSET);
}

inline uintptr_t round_up(uintptr_t value, uintptr_t to) {
    return (value + to - 1) & ~(to - 1);
}

// `begin` on a granule; the shadow of [begin, begin + size) set to `code`.
void poison(uintptr_t begin, uintptr_t size, uint8_t code) {
    if (size)
        std::memset(shadow_of(begin), code, round_up(size, GRANULE) / GRANULE);
}

// [begin, begin + size) usable; a last granule used in part says how much.
void unpoison(uintptr_t begin, uintptr_t size) {
    std::memset(shadow_of(begin), 0, size / GRANULE);
    if (size % GRANULE)
        *shadow_of(begin + size - size % GRANULE) = static_cast<uint8_t>(size % GRANULE);
}

uintptr_t memory_end() {
    return static_cast<uintptr_t>(__builtin_wasm_memory_size(0)) * 65536;
}

// The first byte of [address, address + size) that may not be used, or 0.
uintptr_t first_poisoned(uintptr_t address, uintptr_t size) {
    if (size == 0)
        return 0;
    const uintptr_t last = address + size - 1;
    if (last < address || last >= memory_end())
        return 0; // the access itself traps
    for (uintptr_t granule = address & ~(GRANULE - 1); granule <= last; granule += GRANULE) {
        const int8_t code = static_cast<int8_t>(*shadow_of(granule));
        if (code == 0)
            continue;
        const uintptr_t bad = code < 0 ? granule : granule + static_cast<uintptr_t>(code);
        if (bad <= last)
            return bad > address ? bad : address;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The heap: each block is [left redzone, with the header at its end][the
// user's bytes][right redzone].

constexpr uint32_t LIVE = 0x4c495645;  // "LIVE"
constexpr uint32_t FREED = 0x46524545; // "FREE"
enum Maker : uint8_t { MALLOC, NEW, NEW_ARRAY };
const char *const MAKERS[] = {"malloc", "new", "new[]"};
const char *const FREERS[] = {"free", "delete", "delete[]"};

struct Header {
    uint32_t magic;
    uint32_t size;          // the user's bytes
    uint32_t id;            // the runtime's note of the block's story
    uint32_t gap_and_maker; // bytes from the allocator's block to the user's, << 8 | Maker
};
static_assert(sizeof(Header) == 16, "the header fills the left redzone's last 16 bytes");

constexpr uintptr_t LEFT_REDZONE = 32;

uintptr_t right_redzone(uintptr_t size) {
    const uintptr_t wanted = round_up(size / 4, GRANULE);
    return wanted < 32 ? 32 : wanted > 4096 ? 4096 : wanted;
}

inline Header *header_of(uintptr_t user) {
    return reinterpret_cast<Header *>(user - sizeof(Header));
}

// A freed block is kept poisoned until this much is held, oldest out first
// (each block held keeps its story in the runtime too).
constexpr uintptr_t QUARANTINE_BYTES = 4u << 20;
constexpr int QUARANTINE_BLOCKS = 1 << 13;
uintptr_t quarantine[QUARANTINE_BLOCKS]; // user addresses, a ring
int quarantine_first = 0, quarantine_count = 0;
uintptr_t quarantine_bytes = 0;

uintptr_t block_bytes(const Header *header) {
    return (header->gap_and_maker >> 8) + round_up(header->size, GRANULE) +
           right_redzone(header->size);
}

void release_oldest() {
    const uintptr_t user = quarantine[quarantine_first];
    quarantine_first = (quarantine_first + 1) % QUARANTINE_BLOCKS;
    quarantine_count--;
    Header *header = header_of(user);
    const uintptr_t gap = header->gap_and_maker >> 8;
    const uintptr_t bytes = block_bytes(header);
    quarantine_bytes -= bytes;
    if (header->id)
        studio_memory_forget(header->id);
    header->magic = 0;
    std::memset(shadow_of(user - gap), 0, bytes / GRANULE);
    __real_free(reinterpret_cast<void *>(user - gap));
}

void *allocate(size_t size, size_t alignment, Maker maker) {
    if (alignment < 16)
        alignment = 16;
    const uintptr_t left = round_up(LEFT_REDZONE, alignment);
    const uintptr_t rounded = round_up(size, GRANULE);
    if (size > (1u << 30) || alignment > (1u << 20))
        return nullptr;
    const uintptr_t bytes = left + rounded + right_redzone(size) + (alignment > 16 ? alignment : 0);
    const uintptr_t base = reinterpret_cast<uintptr_t>(__real_malloc(bytes));
    if (!base)
        return nullptr;
    const uintptr_t user = round_up(base + left, alignment);
    const uintptr_t gap = user - base;
    Header *header = header_of(user);
    header->magic = LIVE;
    header->size = static_cast<uint32_t>(size);
    header->id = studio_memory_made();
    header->gap_and_maker = static_cast<uint32_t>(gap << 8 | maker);
    poison(base, gap, HEAP_LEFT);
    unpoison(user, size);
    const uintptr_t right = user + rounded;
    poison(right, base + gap + rounded + right_redzone(size) - right, HEAP_RIGHT);
    return reinterpret_cast<void *>(user);
}

[[noreturn]] void report(const MemoryFault &fault, uint32_t id);
MemoryFault describe(uintptr_t address, uintptr_t size, bool write, uint32_t &id);

// Whether `user` is a block this file gave, live or freed.
Header *block_at(uintptr_t user) {
    if (user % 16 != 0 || user < LEFT_REDZONE || user >= memory_end())
        return nullptr;
    if (*shadow_of(user - GRANULE) != HEAP_LEFT)
        return nullptr;
    Header *header = header_of(user);
    return header->magic == LIVE || header->magic == FREED ? header : nullptr;
}

void release(void *pointer, Maker freer) {
    if (!pointer)
        return;
    const uintptr_t user = reinterpret_cast<uintptr_t>(pointer);
    Header *header = block_at(user);
    if (!header || header->magic != LIVE) {
        uint32_t id = 0;
        MemoryFault fault = describe(user, 0, false, id);
        fault.freed_by = FREERS[freer];
        fault.size = 0;
        if (header) {
            fault.kind = MemoryFaultKind::double_free;
        } else {
            fault.kind = MemoryFaultKind::not_from_new;
            id = fault.memory == MemoryKind::heap ? id : 0;
        }
        report(fault, id);
    }
    const Maker maker = static_cast<Maker>(header->gap_and_maker & 0xff);
    // new and new[] by the same hand may be undone by delete and delete[]
    // only in pairs; malloc only by free.
    if (maker != freer) {
        MemoryFault fault;
        fault.kind = MemoryFaultKind::mismatched_free;
        fault.memory = MemoryKind::heap;
        fault.length = header->size;
        fault.made_by = MAKERS[maker];
        fault.freed_by = FREERS[freer];
        report(fault, header->id);
    }
    header->magic = FREED;
    if (header->id)
        studio_memory_freed(header->id);
    poison(user, header->size ? header->size : 1, HEAP_FREED);
    if (quarantine_count == QUARANTINE_BLOCKS)
        release_oldest();
    quarantine[(quarantine_first + quarantine_count) % QUARANTINE_BLOCKS] = user;
    quarantine_count++;
    quarantine_bytes += block_bytes(header);
    while (quarantine_bytes > QUARANTINE_BYTES && quarantine_count > 1)
        release_oldest();
}

// The block an address lies in or beside: walking back over its bytes and
// right redzone to the left redzone, or forward over the left redzone.
Header *block_near(uintptr_t address, uintptr_t &user) {
    uintptr_t at = address & ~(GRANULE - 1);
    if (*shadow_of(at) == HEAP_LEFT) {
        for (int i = 0; i < 8192 && *shadow_of(at) == HEAP_LEFT; i++)
            at += GRANULE;
    } else {
        for (int i = 0; i < (8 << 20) && at >= GRANULE; i++) {
            const uint8_t code = *shadow_of(at - GRANULE);
            if (code == HEAP_LEFT)
                break;
            if (code != HEAP_RIGHT && code != HEAP_FREED && code >= GRANULE)
                return nullptr;
            at -= GRANULE;
        }
    }
    user = at;
    return block_at(at);
}

// ---------------------------------------------------------------------------
// Locals: the compiler lays out a function's locals with redzones between
// them, and begins the frame with a word that says so, the frame's
// description ("2 32 40 6 buffer:12 96 4 1 n:3": count, then each one's
// offset, size, name's length and name with its line) and the function.

constexpr uint32_t FRAME_MAGIC = 0x41b58ab3;
constexpr uint32_t RETURNED_FRAME_MAGIC = 0x45e0360e; // written as the function returns

bool frame_begins(uintptr_t at) {
    const uint32_t word = *reinterpret_cast<const uint32_t *>(at);
    return word == FRAME_MAGIC || word == RETURNED_FRAME_MAGIC;
}

// The local of a frame nearest to `address`, if the frame's description
// can be read: its name (written into `name`), offset and size.
bool local_near(uintptr_t address, char *name, size_t name_size, int64_t &offset,
                uint64_t &length) {
    uintptr_t frame = address & ~uintptr_t{31};
    for (int i = 0; i < (1 << 16) && frame >= 32; i++, frame -= 32) {
        const uint8_t code = *shadow_of(frame);
        if ((code == STACK_LEFT || code == STACK_RETURNED) && frame_begins(frame))
            break;
    }
    if (!frame_begins(frame))
        return false;
    const uintptr_t text = reinterpret_cast<const uintptr_t *>(frame)[1];
    if (text == 0 || text >= memory_end())
        return false;
    const char *at = reinterpret_cast<const char *>(text);
    char *end = nullptr;
    long count = std::strtol(at, &end, 10);
    bool found = false;
    uint64_t best = UINT64_MAX;
    for (; count > 0 && end && *end == ' '; count--) {
        const long start = std::strtol(end, &end, 10);
        const long size = std::strtol(end, &end, 10);
        const long name_length = std::strtol(end, &end, 10);
        if (!end || *end != ' ' || name_length < 0 || name_length > 256)
            return found;
        const char *var = end + 1;
        end = const_cast<char *>(var + name_length);
        const int64_t from = static_cast<int64_t>(address - frame) - start;
        const uint64_t distance = from < 0      ? static_cast<uint64_t>(-from)
                                  : from < size ? 0
                                                : static_cast<uint64_t>(from - size);
        if (distance < best) {
            best = distance;
            found = true;
            offset = from;
            length = static_cast<uint64_t>(size);
            const size_t shown = std::strcspn(var, ":") < static_cast<size_t>(name_length)
                                     ? std::strcspn(var, ":")
                                     : static_cast<size_t>(name_length);
            std::snprintf(name, name_size, "%.*s", static_cast<int>(shown), var);
        }
    }
    return found;
}

// ---------------------------------------------------------------------------
// Globals, as the compiler registers them with their redzones.

struct Global {
    uintptr_t begin;
    uintptr_t size;
    uintptr_t size_with_redzone;
    const char *name;
    const char *module;
    uintptr_t dynamic_init;
    const void *location;
    uintptr_t odr_indicator;
};

constexpr int MAX_MODULES = 256;
const Global *modules[MAX_MODULES];
uintptr_t module_counts[MAX_MODULES];
int module_total = 0;

const Global *global_near(uintptr_t address) {
    const Global *best = nullptr;
    uintptr_t distance = UINTPTR_MAX;
    for (int m = 0; m < module_total; m++) {
        for (uintptr_t i = 0; i < module_counts[m]; i++) {
            const Global &g = modules[m][i];
            const uintptr_t d = address < g.begin                         ? g.begin - address
                                : address < g.begin + g.size_with_redzone ? 0
                                                                          : UINTPTR_MAX;
            if (d < distance) {
                distance = d;
                best = &g;
            }
        }
    }
    return best;
}

// ---------------------------------------------------------------------------

char local_name[64];
char global_name[128];

// What lies at `address` and why it may not be used there.
MemoryFault describe(uintptr_t address, uintptr_t size, bool write, uint32_t &id) {
    MemoryFault fault;
    fault.write = write;
    fault.size = size;
    fault.kind = MemoryFaultKind::outside;
    const uintptr_t bad = size ? first_poisoned(address, size) : address;
    const uint8_t code = *shadow_of((bad ? bad : address) & ~(GRANULE - 1));
    uintptr_t user = 0;
    if (code == HEAP_LEFT || code == HEAP_RIGHT || code == HEAP_FREED || code < GRANULE) {
        if (Header *header = block_near(address, user)) {
            fault.memory = MemoryKind::heap;
            fault.offset = static_cast<int64_t>(address) - static_cast<int64_t>(user);
            fault.length = header->size;
            fault.made_by = MAKERS[header->gap_and_maker & 0xff];
            id = header->id;
            if (header->magic == FREED && fault.offset >= 0 &&
                static_cast<uint64_t>(fault.offset) < (header->size ? header->size : 1))
                fault.kind = MemoryFaultKind::after_free;
            return fault;
        }
    }
    if (code == GLOBAL_REDZONE || (code < GRANULE && global_near(address))) {
        if (const Global *g = global_near(address)) {
            fault.memory = MemoryKind::global;
            fault.offset = static_cast<int64_t>(address - g->begin);
            fault.length = g->size;
            std::snprintf(global_name, sizeof global_name, "%s", g->name);
            fault.name = global_name;
            return fault;
        }
    }
    const uintptr_t stack_low = reinterpret_cast<uintptr_t>(&__stack_low);
    const uintptr_t stack_high = reinterpret_cast<uintptr_t>(&__stack_high);
    const bool on_stack = address >= stack_low && address < stack_high;
    if (code == STACK_LEFT || code == STACK_MIDDLE || code == STACK_RIGHT ||
        code == STACK_RETURNED || code == STACK_OUT_OF_SCOPE || code == ALLOCA_LEFT ||
        code == ALLOCA_RIGHT || on_stack || (code < GRANULE && size == 0)) {
        int64_t offset = 0;
        uint64_t length = 0;
        if (code != ALLOCA_LEFT && code != ALLOCA_RIGHT &&
            local_near(address, local_name, sizeof local_name, offset, length)) {
            fault.memory = MemoryKind::local;
            fault.name = local_name;
            fault.offset = offset;
            fault.length = length;
        } else if (on_stack || code == ALLOCA_LEFT || code == ALLOCA_RIGHT) {
            fault.memory = MemoryKind::local;
        }
        if (code == STACK_RETURNED)
            fault.kind = MemoryFaultKind::after_return;
        else if (code == STACK_OUT_OF_SCOPE)
            fault.kind = MemoryFaultKind::after_scope;
        if (fault.memory == MemoryKind::local)
            return fault;
    }
    fault.kind = size ? MemoryFaultKind::unknown : fault.kind;
    return fault;
}

[[noreturn]] void report(const MemoryFault &fault, uint32_t id) {
    static char words[512];
    memory_fault_words(fault, words, sizeof words);
    // What the program wrote before the fault, a line not ended too, is
    // shown above it.
    std::fflush(nullptr);
    studio_memory_fault(words, id);
    __builtin_trap();
}

[[noreturn]] void access_fault(uintptr_t address, uintptr_t size, bool write) {
    uint32_t id = 0;
    const uintptr_t bad = first_poisoned(address, size);
    const MemoryFault fault = describe(bad ? bad : address, size, write, id);
    report(fault, id);
}

inline void check(uintptr_t address, uintptr_t size, bool write) {
    if (first_poisoned(address, size))
        access_fault(address, size, write);
}

// ---------------------------------------------------------------------------
// Frames kept apart: a function with locals whose address is taken asks
// for its frame here, and gives it back as it returns (the compiler then
// poisons it as "returned"). A frame is handed out again only after all
// the others of its size, so a pointer to a returned local stays caught
// for a good while.

constexpr int FRAME_CLASSES = 11;             // 64 bytes to 64 KiB
constexpr uintptr_t CLASS_BYTES = 256 * 1024; // each size's room
unsigned char *frame_room[FRAME_CLASSES];
unsigned char *frame_busy[FRAME_CLASSES];
uint32_t frame_next[FRAME_CLASSES];

uintptr_t frame_size(int size_class) {
    return uintptr_t{64} << size_class;
}

uintptr_t take_frame(int size_class) {
    const uintptr_t size = frame_size(size_class);
    const uint32_t count = static_cast<uint32_t>(CLASS_BYTES / size);
    if (!frame_room[size_class]) {
        frame_room[size_class] = static_cast<unsigned char *>(__real_malloc(CLASS_BYTES + 32));
        frame_busy[size_class] = static_cast<unsigned char *>(__real_malloc(count));
        if (!frame_room[size_class] || !frame_busy[size_class])
            return 0;
        std::memset(frame_busy[size_class], 0, count);
    }
    const uintptr_t room = round_up(reinterpret_cast<uintptr_t>(frame_room[size_class]), 32);
    for (int tries = 0; tries < 16; tries++) {
        const uint32_t i = frame_next[size_class];
        frame_next[size_class] = (i + 1) % count;
        if (frame_busy[size_class][i])
            continue;
        frame_busy[size_class][i] = 1;
        const uintptr_t frame = room + i * size;
        // The compiler's code clears the busy flag through this word as
        // the function returns.
        *reinterpret_cast<unsigned char **>(frame + size - sizeof(void *)) =
            &frame_busy[size_class][i];
        return frame;
    }
    return 0; // a deep recursion: its frames go on the stack
}

void give_frame_back(int size_class, uintptr_t frame) {
    const uintptr_t size = frame_size(size_class);
    poison(frame, size, STACK_RETURNED);
    unsigned char *busy = *reinterpret_cast<unsigned char **>(frame + size - sizeof(void *));
    if (busy)
        *busy = 0;
}

// What a C++ library says as it stops (an exception nothing caught, a
// container's index out of its range), in the words the grader uses.
[[noreturn]] void library_stop(const char *said) {
    char type[96] = "";
    char message[256] = "";
    const char *thrown = std::strstr(said, " was thrown in -fno-exceptions mode");
    char words[512];
    if (thrown) {
        std::snprintf(type, sizeof type, "std::%.*s", static_cast<int>(thrown - said), said);
        const char *quote = std::strstr(thrown, "with message \"");
        if (quote) {
            quote += std::strlen("with message \"");
            const size_t length = std::strlen(quote);
            std::snprintf(
                message, sizeof message, "%.*s",
                static_cast<int>(length && quote[length - 1] == '"' ? length - 1 : length), quote);
        }
        library_fault_words(type, message, words, sizeof words);
    } else {
        library_fault_words(nullptr, said, words, sizeof words);
    }
    std::fflush(nullptr);
    dovra_fault_report(words, "", 0, 0);
    __builtin_trap();
}

} // namespace

// ---------------------------------------------------------------------------
// What the compiled checks call.

extern "C" {

int __asan_option_detect_stack_use_after_return = 1;

void __asan_init() {}
void __asan_version_mismatch_check_v8() {}
void __asan_before_dynamic_init(const char *) {}
void __asan_after_dynamic_init() {}
void __asan_handle_no_return() {
    // A longjmp or a call that never returns leaves frames whose redzones
    // stay poisoned: the stack below here is the caller's to use again.
    volatile unsigned char here = 0;
    const uintptr_t low = reinterpret_cast<uintptr_t>(&__stack_low);
    uintptr_t from = reinterpret_cast<uintptr_t>(&here) & ~(GRANULE - 1);
    if (from > low + 4096)
        from -= 4096;
    std::memset(shadow_of(low), 0, (from - low) / GRANULE);
}

void __asan_register_globals(const Global *globals, uintptr_t count) {
    for (uintptr_t i = 0; i < count; i++) {
        const Global &g = globals[i];
        unpoison(g.begin, g.size);
        const uintptr_t right = round_up(g.begin + g.size, GRANULE);
        poison(right, g.begin + g.size_with_redzone - right, GLOBAL_REDZONE);
    }
    if (module_total < MAX_MODULES) {
        modules[module_total] = globals;
        module_counts[module_total++] = count;
    }
}

void __asan_unregister_globals(const Global *, uintptr_t) {}

#define LOAD_STORE(size)                                                                           \
    [[noreturn]] void __asan_report_load##size(uintptr_t address) {                                \
        access_fault(address, size, false);                                                        \
    }                                                                                              \
    [[noreturn]] void __asan_report_store##size(uintptr_t address) {                               \
        access_fault(address, size, true);                                                         \
    }                                                                                              \
    void __asan_load##size(uintptr_t address) {                                                    \
        check(address, size, false);                                                               \
    }                                                                                              \
    void __asan_store##size(uintptr_t address) {                                                   \
        check(address, size, true);                                                                \
    }
LOAD_STORE(1)
LOAD_STORE(2)
LOAD_STORE(4)
LOAD_STORE(8)
LOAD_STORE(16)
#undef LOAD_STORE

[[noreturn]] void __asan_report_load_n(uintptr_t address, uintptr_t size) {
    access_fault(address, size, false);
}
[[noreturn]] void __asan_report_store_n(uintptr_t address, uintptr_t size) {
    access_fault(address, size, true);
}
void __asan_loadN(uintptr_t address, uintptr_t size) {
    check(address, size, false);
}
void __asan_storeN(uintptr_t address, uintptr_t size) {
    check(address, size, true);
}

void *__asan_memcpy(void *to, const void *from, size_t size) {
    check(reinterpret_cast<uintptr_t>(from), size, false);
    check(reinterpret_cast<uintptr_t>(to), size, true);
    return std::memcpy(to, from, size);
}
void *__asan_memmove(void *to, const void *from, size_t size) {
    check(reinterpret_cast<uintptr_t>(from), size, false);
    check(reinterpret_cast<uintptr_t>(to), size, true);
    return std::memmove(to, from, size);
}
void *__asan_memset(void *to, int value, size_t size) {
    check(reinterpret_cast<uintptr_t>(to), size, true);
    return std::memset(to, value, size);
}

#define SET_SHADOW(code)                                                                           \
    void __asan_set_shadow_##code(uintptr_t at, uintptr_t size) {                                  \
        std::memset(reinterpret_cast<void *>(at), 0x##code, size);                                 \
    }
SET_SHADOW(00)
SET_SHADOW(01)
SET_SHADOW(02)
SET_SHADOW(03)
SET_SHADOW(04)
SET_SHADOW(05)
SET_SHADOW(06)
SET_SHADOW(07)
SET_SHADOW(f1)
SET_SHADOW(f2)
SET_SHADOW(f3)
SET_SHADOW(f5)
SET_SHADOW(f8)
#undef SET_SHADOW

void __asan_poison_stack_memory(uintptr_t at, uintptr_t size) {
    poison(at, size, STACK_OUT_OF_SCOPE);
}
void __asan_unpoison_stack_memory(uintptr_t at, uintptr_t size) {
    unpoison(at, size);
}

void __asan_alloca_poison(uintptr_t at, uintptr_t size) {
    constexpr uintptr_t REDZONE = 32;
    const uintptr_t end = at + size;
    const uintptr_t right = round_up(end, REDZONE);
    poison(at - REDZONE, REDZONE, ALLOCA_LEFT);
    unpoison(at, size);
    const uintptr_t partial = round_up(end, GRANULE);
    poison(partial, right - partial, ALLOCA_RIGHT);
    poison(right, REDZONE, ALLOCA_RIGHT);
}
void __asan_allocas_unpoison(uintptr_t top, uintptr_t bottom) {
    if (top && top <= bottom)
        std::memset(shadow_of(top), 0, (bottom - top) / GRANULE);
}

#define FRAMES(n)                                                                                  \
    uintptr_t __asan_stack_malloc_##n(uintptr_t) {                                                 \
        return take_frame(n);                                                                      \
    }                                                                                              \
    uintptr_t __asan_stack_malloc_always_##n(uintptr_t) {                                          \
        return take_frame(n);                                                                      \
    }                                                                                              \
    void __asan_stack_free_##n(uintptr_t frame, uintptr_t) {                                       \
        give_frame_back(n, frame);                                                                 \
    }
FRAMES(0)
FRAMES(1)
FRAMES(2)
FRAMES(3)
FRAMES(4)
FRAMES(5)
FRAMES(6)
FRAMES(7)
FRAMES(8)
FRAMES(9)
FRAMES(10)
#undef FRAMES

// A container's elements in use are not told apart from its room: an index
// past them is the library's own check (its hardened mode).
void __sanitizer_annotate_contiguous_container(const void *, const void *, const void *,
                                               const void *) {}

// The C library's allocator, wrapped by the link.
void *__wrap_malloc(size_t size) {
    return allocate(size, 16, MALLOC);
}
void __wrap_free(void *pointer) {
    release(pointer, MALLOC);
}
void *__wrap_calloc(size_t count, size_t size) {
    if (size && count > SIZE_MAX / size)
        return nullptr;
    void *pointer = allocate(count * size, 16, MALLOC);
    if (pointer)
        std::memset(pointer, 0, count * size);
    return pointer;
}
void *__wrap_realloc(void *pointer, size_t size) {
    if (!pointer)
        return allocate(size, 16, MALLOC);
    Header *header = block_at(reinterpret_cast<uintptr_t>(pointer));
    if (!header || header->magic != LIVE) {
        release(pointer, MALLOC); // says what is wrong, and stops
        return nullptr;
    }
    void *moved = allocate(size, 16, MALLOC);
    if (!moved)
        return nullptr;
    std::memcpy(moved, pointer, header->size < size ? header->size : size);
    release(pointer, MALLOC);
    return moved;
}
void *__wrap_aligned_alloc(size_t alignment, size_t size) {
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
        return nullptr;
    return allocate(size, alignment, MALLOC);
}
int __wrap_posix_memalign(void **out, size_t alignment, size_t size) {
    if (alignment < sizeof(void *) || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL
    void *pointer = allocate(size, alignment, MALLOC);
    if (!pointer)
        return 48; // ENOMEM
    *out = pointer;
    return 0;
}
size_t __wrap_malloc_usable_size(void *pointer) {
    Header *header = pointer ? block_at(reinterpret_cast<uintptr_t>(pointer)) : nullptr;
    return header && header->magic == LIVE ? header->size : 0;
}

} // extern "C"

namespace {
[[noreturn]] void out_of_memory() {
    library_stop("bad_alloc was thrown in -fno-exceptions mode with message \"out of memory\"");
}
void *new_block(size_t size, size_t alignment, Maker maker) {
    void *pointer = allocate(size, alignment, maker);
    if (!pointer)
        out_of_memory();
    return pointer;
}
} // namespace

// new and delete, in all their forms.
void *operator new(size_t size) {
    return new_block(size, 16, NEW);
}
void *operator new[](size_t size) {
    return new_block(size, 16, NEW_ARRAY);
}
void *operator new(size_t size, const std::nothrow_t &) noexcept {
    return allocate(size, 16, NEW);
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept {
    return allocate(size, 16, NEW_ARRAY);
}
void *operator new(size_t size, std::align_val_t alignment) {
    return new_block(size, static_cast<size_t>(alignment), NEW);
}
void *operator new[](size_t size, std::align_val_t alignment) {
    return new_block(size, static_cast<size_t>(alignment), NEW_ARRAY);
}
void *operator new(size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept {
    return allocate(size, static_cast<size_t>(alignment), NEW);
}
void *operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept {
    return allocate(size, static_cast<size_t>(alignment), NEW_ARRAY);
}
void operator delete(void *pointer) noexcept {
    release(pointer, NEW);
}
void operator delete[](void *pointer) noexcept {
    release(pointer, NEW_ARRAY);
}
void operator delete(void *pointer, size_t) noexcept {
    release(pointer, NEW);
}
void operator delete[](void *pointer, size_t) noexcept {
    release(pointer, NEW_ARRAY);
}
void operator delete(void *pointer, const std::nothrow_t &) noexcept {
    release(pointer, NEW);
}
void operator delete[](void *pointer, const std::nothrow_t &) noexcept {
    release(pointer, NEW_ARRAY);
}
void operator delete(void *pointer, std::align_val_t) noexcept {
    release(pointer, NEW);
}
void operator delete[](void *pointer, std::align_val_t) noexcept {
    release(pointer, NEW_ARRAY);
}
void operator delete(void *pointer, size_t, std::align_val_t) noexcept {
    release(pointer, NEW);
}
void operator delete[](void *pointer, size_t, std::align_val_t) noexcept {
    release(pointer, NEW_ARRAY);
}
void operator delete(void *pointer, std::align_val_t, const std::nothrow_t &) noexcept {
    release(pointer, NEW);
}
void operator delete[](void *pointer, std::align_val_t, const std::nothrow_t &) noexcept {
    release(pointer, NEW_ARRAY);
}

// The C++ library stops here: an exception thrown where programs in the
// studio cannot catch one (.at() past the end), a failed check of its
// hardened mode (an index past a std::vector's end).
_LIBCPP_BEGIN_NAMESPACE_STD
void __libcpp_verbose_abort(const char *format, ...) noexcept {
    char said[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(said, sizeof said, format, arguments);
    va_end(arguments);
    library_stop(said);
}
_LIBCPP_END_NAMESPACE_STD

#endif // __wasm__
