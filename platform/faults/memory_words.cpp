// The words of memory faults, in one place for the studio and the grader
// (memory_words.h): "a read of 4 bytes just past a 40-byte block made by
// new[]{made}", "memory freed{freed} read again (4 bytes of a 16-byte block
// made by new{made})", "a delete of memory freed already{freed}".
#include "memory_words.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Text is a cursor over the caller's buffer: `at` is the length written so far, and it is kept
// below `size` so that the buffer always ends in a terminator.
struct Text {
    char *out;
    size_t size;
    size_t at = 0;

    void add(const char *format, ...) __attribute__((format(printf, 2, 3))) {
        // Once `at` reaches size - 1 the buffer is full, and every later add does nothing.
        if (at + 1 >= size)
            return;
        va_list arguments;
        va_start(arguments, format);
        const int wrote = std::vsnprintf(out + at, size - at, format, arguments);
        va_end(arguments);
        // vsnprintf returns the length it would have written, not the length it did write. On
        // truncation `at` is therefore clamped to size - 1. For example, with size 10, at 5 and
        // wrote 8, `at` becomes 9, not 13.
        if (wrote > 0)
            at =
                at + static_cast<size_t>(wrote) < size ? at + static_cast<size_t>(wrote) : size - 1;
    }
};

const char *made_by(const MemoryFault &fault) {
    return fault.made_by ? fault.made_by : "new";
}

// "a" or "an", as a number of bytes is said: an 8-byte block, an 11-byte one.
const char *article(uint64_t bytes) {
    // Reduces the count to its leading group of three digits, since that group decides the
    // article: 18000 becomes 18, giving "an"; 1800 becomes 1, giving "a"; 85000 becomes 85, giving
    // "an".
    while (bytes >= 1000)
        bytes /= 1000;
    return bytes == 8 || bytes == 11 || bytes == 18 || (bytes >= 80 && bytes < 90) ||
                   (bytes >= 800 && bytes < 900)
               ? "an"
               : "a";
}

// "a 40-byte block made by new[]{made}", "the local buffer (40 bytes)".
void memory(Text &text, const MemoryFault &fault) {
    // Each of the four MemoryKind values writes exactly one noun phrase, so callers can put any
    // preposition before it.
    switch (fault.memory) {
    case MemoryKind::heap:
        text.add("%s %" PRIu64 "-byte block made by %s{made}", article(fault.length), fault.length,
                 made_by(fault));
        break;
    case MemoryKind::local:
        if (fault.name)
            text.add("the local %s (%" PRIu64 " bytes)", fault.name, fault.length);
        else
            text.add("a local of %" PRIu64 " bytes", fault.length);
        break;
    case MemoryKind::global:
        if (fault.name)
            text.add("the global %s (%" PRIu64 " bytes)", fault.name, fault.length);
        else
            text.add("a global of %" PRIu64 " bytes", fault.length);
        break;
    case MemoryKind::unknown:
        text.add("memory that is nobody's");
        break;
    }
}

// "a read of 4 bytes", "a write".
void access(Text &text, const MemoryFault &fault) {
    text.add("a %s", fault.write ? "write" : "read");
    // A size of 0 leaves out the byte count. A size of 1 reads "of 1 byte", without the plural.
    if (fault.size)
        text.add(" of %" PRIu64 " byte%s", fault.size, fault.size == 1 ? "" : "s");
}

void outside(Text &text, const MemoryFault &fault) {
    access(text, fault);
    if (fault.memory == MemoryKind::unknown) {
        text.add(" of memory that is nobody's (a pointer gone astray)");
        return;
    }
    // The length is made signed so it can be compared with an offset that may be negative.
    const int64_t length = static_cast<int64_t>(fault.length);
    // An offset of -1 reads "starting 1 byte before". Any offset from 0 up to the length reads
    // "just past". An offset of 44 into a 40-byte block gives past = 4, which reads "starting 4
    // bytes past the end of".
    if (fault.offset < 0) {
        text.add(" starting %" PRId64 " byte%s before ", -fault.offset,
                 fault.offset == -1 ? "" : "s");
    } else if (fault.offset <= length) {
        text.add(" just past ");
    } else {
        const int64_t past = fault.offset - length;
        text.add(" starting %" PRId64 " byte%s past the end of ", past, past == 1 ? "" : "s");
    }
    memory(text, fault);
}

const char *freeing(const MemoryFault &fault) {
    return fault.freed_by ? fault.freed_by : "delete";
}

} // namespace

size_t memory_fault_words(const MemoryFault &fault, char *out, size_t size) {
    if (size == 0)
        return 0;
    // Starting from an empty string means a fault whose adds write nothing still leaves a
    // terminated buffer. The value returned is `at`, which is at most size - 1.
    out[0] = '\0';
    Text text{out, size};
    switch (fault.kind) {
    case MemoryFaultKind::outside:
        outside(text, fault);
        break;
    case MemoryFaultKind::after_free:
        // "{freed}" and "{made}" are written literally, as markers for the caller to replace with
        // places.
        text.add("memory freed{freed} %s again (", fault.write ? "written" : "read");
        if (fault.size)
            text.add("%" PRIu64 " byte%s of ", fault.size, fault.size == 1 ? "" : "s");
        text.add("%s %" PRIu64 "-byte block made by %s{made})", article(fault.length), fault.length,
                 made_by(fault));
        break;
    case MemoryFaultKind::after_return:
        access(text, fault);
        if (fault.name)
            text.add(" of the local %s after its function returned", fault.name);
        else
            text.add(" of a local after its function returned");
        break;
    case MemoryFaultKind::after_scope:
        access(text, fault);
        if (fault.name)
            text.add(" of the local %s after the block it lived in ended", fault.name);
        else
            text.add(" of a local after the block it lived in ended");
        break;
    case MemoryFaultKind::double_free:
        text.add("a %s of memory freed already{freed} (%s %" PRIu64 "-byte block made by %s{made})",
                 freeing(fault), article(fault.length), fault.length, made_by(fault));
        break;
    case MemoryFaultKind::not_from_new:
        // The allocator is chosen from the freeing call. "free" names malloc; "delete", "delete[]"
        // or any other freeing call names new.
        text.add("a %s of memory that %s did not give", freeing(fault),
                 std::strcmp(freeing(fault), "free") == 0 ? "malloc" : "new");
        // A heap block adds how far into it the pointer was, as in ": 24 bytes into a 40-byte
        // block made by new{made}". A local or a global is named by memory(). Unknown memory adds
        // nothing after the first clause.
        if (fault.memory == MemoryKind::heap) {
            text.add(": %" PRId64 " bytes into ", fault.offset);
            memory(text, fault);
        } else if (fault.memory != MemoryKind::unknown) {
            text.add(": ");
            memory(text, fault);
        }
        break;
    case MemoryFaultKind::mismatched_free:
        // Any maker other than "new[]" or "malloc", including the default "new", gets the rule for
        // delete.
        text.add("a %s of memory made by %s{made}: %s", freeing(fault), made_by(fault),
                 std::strcmp(made_by(fault), "new[]") == 0    ? "new[] is undone by delete[]"
                 : std::strcmp(made_by(fault), "malloc") == 0 ? "malloc is undone by free"
                                                              : "new is undone by delete");
        break;
    case MemoryFaultKind::unknown:
        access(text, fault);
        text.add(" of memory that is nobody's (a pointer gone astray)");
        break;
    }
    return text.at;
}

size_t library_fault_words(const char *type, const char *message, char *out, size_t size) {
    if (size == 0)
        return 0;
    out[0] = '\0';
    Text text{out, size};
    // A null message is treated as empty, so that strstr and the check on *message below can read
    // it.
    message = message ? message : "";
    // The containers' own checks of an index: libc++'s and libstdc++'s words
    // (libstdc++'s name the function, as clang and as gcc write it).
    static const struct {
        const char *says;
        const char *words;
    } indexes[] = {
        {"vector[] index out of bounds", "an index past the end of a std::vector"},
        {"string index out of bounds", "an index past the end of a std::string"},
        {"out-of-bounds access in std::array", "an index past the end of a std::array"},
        {"std::vector<", "an index past the end of a std::vector"},
        {"std::__cxx11::basic_string<", "an index past the end of a std::string"},
        {"std::basic_string<", "an index past the end of a std::string"},
        {"std::array<", "an index past the end of a std::array"},
    };
    // A null type means a container's own index check stopped the program, rather than an
    // exception.
    if (!type) {
        // The container named first is the one whose check failed: the
        // others are its elements ("std::array<std::vector<int>, 3>::operator[]").
        const char *words = nullptr;
        const char *first = nullptr;
        // Keeps the match that starts earliest in the message. In "std::array<std::vector<int>,
        // 3>::operator[]", "std::array<" is found at 0 and "std::vector<" later, so the words name
        // the std::array. With no match, the message is written as it stands.
        for (const auto &index : indexes) {
            const char *at = std::strstr(message, index.says);
            if (at && (!first || at < first)) {
                first = at;
                words = index.words;
            }
        }
        text.add("%s", words ? words : message);
        return text.at;
    }
    text.add("an exception nothing caught: %s", type);
    // An empty message drops the parentheses, leaving "an exception nothing caught:
    // std::out_of_range".
    if (*message)
        text.add(" (%s)", message);
    return text.at;
}
