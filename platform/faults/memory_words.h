// A memory fault in the student's words: what the program did, to which
// memory, and that memory's story. The studio's runtime (memory_checks.cpp)
// and the grader's report (fault_report_native.cpp) each fill in a
// MemoryFault from what they know, and both write it with
// memory_fault_words, so a fault reads the same in both. The places of the
// story are left as the markers "{made}" and "{freed}": they are filled in
// (" at helper.cpp:5", or nothing) where the calls become files and lines.
#pragma once

#include <cstddef>
#include <cstdint>

enum class MemoryFaultKind {
    outside,         // an access outside a block, a local or a global
    after_free,      // an access to memory freed
    after_return,    // an access to a local of a function that has returned
    after_scope,     // an access to a local after its block ended
    double_free,     // memory freed twice
    not_from_new,    // a delete of memory that new did not give
    mismatched_free, // delete[] of new's memory, delete of new[]'s, free of new's
    unknown,         // an access to memory that is nobody's
};

enum class MemoryKind { heap, local, global, unknown };

struct MemoryFault {
    MemoryFaultKind kind = MemoryFaultKind::unknown;
    bool write = false; // the access wrote, else it read
    uint64_t size = 0;  // the bytes accessed (0 where none were)
    MemoryKind memory = MemoryKind::unknown;
    int64_t offset = 0;             // of the address from the start of that memory
    uint64_t length = 0;            // that memory's size in bytes
    const char *name = nullptr;     // a local's or a global's name
    const char *made_by = nullptr;  // a block's maker: "new", "new[]", "malloc"
    const char *freed_by = nullptr; // what freed, or tried to: "delete", "delete[]", "free"
};

// Writes the fault's words into `out` (always ended); returns their length.
size_t memory_fault_words(const MemoryFault &fault, char *out, size_t size);

// The words for what a C++ library says as it stops a program: an exception
// nothing caught, a container's index out of its range. `type` is the
// exception's type (std::out_of_range) or null; `message` what it says.
size_t library_fault_words(const char *type, const char *message, char *out, size_t size);
