// The verdict's C interface, for callers that are not C++: the class
// grader loads it from Python (ctypes), the studio calls it in WebAssembly.
// Sizes are checked here; nothing is read or written past what they say.
#include "verdict.h"

#include <algorithm>
#include <cstring>

// Only this interface is seen from outside the library.
#define VERDICT_API __attribute__((visibility("default")))

extern "C" {

// Compares two pictures of RGB rows (3 bytes a pixel, top row first): the
// number of pixels that differ by more than `channel_tolerance` in any
// channel. `difference` (room for the expected picture, or null) receives
// the difference picture when some differ and the sizes agree;
// *has_difference (or null) says whether it did.
VERDICT_API long long dovra_verdict_pictures(const uint8_t *expected, int expected_width,
                                             int expected_height, const uint8_t *got, int got_width,
                                             int got_height, int channel_tolerance,
                                             uint8_t *difference, int *has_difference) {
    if (has_difference)
        *has_difference = 0;
    if (!expected || !got || expected_width < 0 || expected_height < 0 || got_width < 0 ||
        got_height < 0)
        return -1;
    const auto picture = [](const uint8_t *rgb, int width, int height) {
        const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
        return verdict::Picture{width, height, std::vector<uint8_t>(rgb, rgb + size)};
    };
    const verdict::PictureComparison compared =
        verdict::compare_pictures(picture(expected, expected_width, expected_height),
                                  picture(got, got_width, got_height), channel_tolerance);
    if (difference && !compared.difference.rgb.empty()) {
        std::memcpy(difference, compared.difference.rgb.data(), compared.difference.rgb.size());
        if (has_difference)
            *has_difference = 1;
    }
    return compared.differing;
}

// The feedback for two drawing lists (a drawing a line, as the package
// writes them), its lines joined by newlines, into `out` (cut to fit, and
// ended with a NUL when out_size > 0). Returns the whole text's length.
VERDICT_API size_t dovra_verdict_drawings(const char *expected, size_t expected_size,
                                          const char *got, size_t got_size, char *out,
                                          size_t out_size) {
    const std::vector<std::string> lines = verdict::compare_drawings(
        verdict::drawing_lines(std::string(expected ? expected : "", expected ? expected_size : 0)),
        verdict::drawing_lines(std::string(got ? got : "", got ? got_size : 0)));
    std::string text;
    for (const std::string &line : lines)
        text += (text.empty() ? "" : "\n") + line;
    if (out && out_size > 0) {
        const size_t length = std::min(text.size(), out_size - 1);
        std::memcpy(out, text.data(), length);
        out[length] = '\0';
    }
    return text.size();
}

} // extern "C"
