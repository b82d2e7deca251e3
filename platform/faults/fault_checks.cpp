// The checks a student's program is compiled with (the compiler's
// undefined-behaviour checks: a null pointer used, an index out of an
// array's bounds, a signed overflow, a division by zero, a shift out of
// range, a function ending without its value, ...) land here when one
// fails. Each names the fault in plain words and hands it, with the place
// the compiler recorded, to the report, which adds the calls that led there;
// then the program stops. Nothing here runs unless a check fails.
//
// The same words in both places a student meets them: in the studio the
// report is the runtime's (an import of the WebAssembly module); in the
// grader's diagnosing build of a submission it is fault_report_native.cpp.
// This file itself is compiled without the checks.
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__wasm__)
#define FAULT_REPORT __attribute__((import_module("dovra_studio"), import_name("fault")))
#else
#define FAULT_REPORT
#endif

extern "C" {
// The fault in words, and where: a source file's name, its line and column.
FAULT_REPORT void dovra_fault_report(const char *message, const char *file, uint32_t line,
                                     uint32_t column);
}

namespace {

// What the compiler records of each check, laid out as it lays it out.
struct SourceLocation {
    const char *file;
    uint32_t line;
    uint32_t column;
};
struct TypeDescriptor {
    uint16_t kind; // 0: an integer, 1: a floating-point number
    uint16_t info; // integers: log2 of the width in bits << 1, | 1 when signed
    char name[1];  // as written, in single quotes: 'int', 'int[10]'
};
// A value, in place when it fits in a pointer, else where it lies.
using ValueHandle = uintptr_t;

struct OverflowData {
    SourceLocation at;
    const TypeDescriptor *type;
};
struct OutOfBoundsData {
    SourceLocation at;
    const TypeDescriptor *array_type;
    const TypeDescriptor *index_type;
};
struct ShiftData {
    SourceLocation at;
    const TypeDescriptor *left_type;
    const TypeDescriptor *right_type;
};
struct TypeMismatchData {
    SourceLocation at;
    const TypeDescriptor *type;
    unsigned char log_alignment;
    unsigned char check_kind;
};
struct PlaceData {
    SourceLocation at;
};
struct InvalidValueData {
    SourceLocation at;
    const TypeDescriptor *type;
};
struct BoundData {
    SourceLocation at;
    const TypeDescriptor *type;
};

int bit_width(const TypeDescriptor *type) {
    return type->kind == 0 ? 1 << (type->info >> 1) : 0;
}

bool is_signed(const TypeDescriptor *type) {
    return type->kind == 0 && (type->info & 1) != 0;
}

// An integer value as a 64-bit number (a wider one is shown by its low 64 bits).
long long integer(const TypeDescriptor *type, ValueHandle value) {
    const int bits = bit_width(type);
    if (bits > static_cast<int>(sizeof(ValueHandle) * 8)) {
        long long wide = 0;
        std::memcpy(&wide, reinterpret_cast<const void *>(value), sizeof wide);
        return wide;
    }
    if (!is_signed(type) || bits >= 64)
        return static_cast<long long>(value);
    const int shift = 64 - bits;
    return static_cast<long long>(static_cast<unsigned long long>(value) << shift) >> shift;
}

// A type's name without its quotes: int, unsigned int, int[10].
void type_name(const TypeDescriptor *type, char *out, size_t size) {
    std::snprintf(out, size, "%s", type->name[0] == '\'' ? type->name + 1 : type->name);
    const size_t length = std::strlen(out);
    if (length > 0 && out[length - 1] == '\'')
        out[length - 1] = '\0';
}

[[noreturn]] void stop(const SourceLocation &at, const char *message) {
    // What the program wrote before the fault, a line not ended too, is
    // shown above it.
    std::fflush(nullptr);
    dovra_fault_report(message, at.file ? at.file : "", at.line, at.column);
    __builtin_trap();
}

[[noreturn]] void overflow(const OverflowData *data, const char *operation, ValueHandle left,
                           ValueHandle right) {
    char type[64];
    type_name(data->type, type, sizeof type);
    char message[256];
    std::snprintf(message, sizeof message,
                  "signed integer overflow: %lld %s %lld does not fit in %s",
                  integer(data->type, left), operation, integer(data->type, right), type);
    stop(data->at, message);
}

} // namespace

extern "C" {

[[noreturn]] void __ubsan_handle_add_overflow_abort(OverflowData *data, ValueHandle left,
                                                    ValueHandle right) {
    overflow(data, "+", left, right);
}

[[noreturn]] void __ubsan_handle_sub_overflow_abort(OverflowData *data, ValueHandle left,
                                                    ValueHandle right) {
    overflow(data, "-", left, right);
}

[[noreturn]] void __ubsan_handle_mul_overflow_abort(OverflowData *data, ValueHandle left,
                                                    ValueHandle right) {
    overflow(data, "*", left, right);
}

[[noreturn]] void __ubsan_handle_negate_overflow_abort(OverflowData *data, ValueHandle value) {
    char type[64];
    type_name(data->type, type, sizeof type);
    char message[256];
    std::snprintf(message, sizeof message, "signed integer overflow: -(%lld) does not fit in %s",
                  integer(data->type, value), type);
    stop(data->at, message);
}

[[noreturn]] void __ubsan_handle_divrem_overflow_abort(OverflowData *data, ValueHandle left,
                                                       ValueHandle right) {
    if (integer(data->type, right) == 0)
        stop(data->at, "division by zero");
    overflow(data, "/", left, right);
}

[[noreturn]] void __ubsan_handle_out_of_bounds_abort(OutOfBoundsData *data, ValueHandle index) {
    char array[64];
    type_name(data->array_type, array, sizeof array);
    // The size is what the brackets of the array's type hold: int[10].
    const char *open = std::strrchr(array, '[');
    char message[256];
    if (open && open[1] != ']') {
        std::snprintf(message, sizeof message,
                      "array index %lld out of bounds for an array of %.*s",
                      integer(data->index_type, index),
                      static_cast<int>(std::strcspn(open + 1, "]")), open + 1);
    } else {
        std::snprintf(message, sizeof message, "array index %lld out of bounds",
                      integer(data->index_type, index));
    }
    stop(data->at, message);
}

[[noreturn]] void __ubsan_handle_shift_out_of_bounds_abort(ShiftData *data, ValueHandle left,
                                                           ValueHandle right) {
    const long long by = integer(data->right_type, right);
    const long long value = integer(data->left_type, left);
    char type[64];
    type_name(data->left_type, type, sizeof type);
    char message[256];
    if (by < 0 || by >= bit_width(data->left_type)) {
        std::snprintf(message, sizeof message, "shift by %lld is out of range for a %d-bit %s", by,
                      bit_width(data->left_type), type);
    } else if (value < 0) {
        std::snprintf(message, sizeof message, "left shift of the negative value %lld", value);
    } else {
        std::snprintf(message, sizeof message, "left shift of %lld by %lld does not fit in %s",
                      value, by, type);
    }
    stop(data->at, message);
}

[[noreturn]] void __ubsan_handle_type_mismatch_v1_abort(TypeMismatchData *data,
                                                        ValueHandle pointer) {
    // What was done with the pointer, by the compiler's numbering of its checks.
    static const char *const uses[] = {
        "read through",
        "written through",
        "bound to a reference",
        "used to reach a member",
        "used to call a member function",
        "used to construct an object",
        "converted to a derived class",
        "converted to a derived class",
        "converted to a base class",
        "converted to a base class",
        "assigned where none may be",
        "used",
    };
    const char *use =
        data->check_kind < sizeof uses / sizeof *uses ? uses[data->check_kind] : "used";
    char message[256];
    if (pointer == 0) {
        std::snprintf(message, sizeof message, "a null pointer %s", use);
    } else {
        std::snprintf(message, sizeof message, "a pointer not aligned to %u bytes (0x%lx) %s",
                      1u << data->log_alignment, static_cast<unsigned long>(pointer), use);
    }
    stop(data->at, message);
}

[[noreturn]] void __ubsan_handle_missing_return(PlaceData *data) {
    stop(data->at, "the function ended without returning a value");
}

[[noreturn]] void __ubsan_handle_builtin_unreachable(PlaceData *data) {
    stop(data->at, "unreachable code reached");
}

[[noreturn]] void __ubsan_handle_vla_bound_not_positive_abort(BoundData *data, ValueHandle bound) {
    char message[128];
    std::snprintf(message, sizeof message, "an array's size of %lld is not positive",
                  integer(data->type, bound));
    stop(data->at, message);
}

[[noreturn]] void __ubsan_handle_load_invalid_value_abort(InvalidValueData *data,
                                                          ValueHandle value) {
    char type[64];
    type_name(data->type, type, sizeof type);
    char message[256];
    std::snprintf(message, sizeof message, "the value %lld is not a valid %s",
                  integer(data->type, value), type);
    stop(data->at, message);
}

} // extern "C"
