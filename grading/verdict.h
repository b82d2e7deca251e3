// The verdict on a run: its last picture against the expected one, pixel
// for pixel within a tolerance, and, when they differ, what a student reads
// of it: the drawings of the last picture (the package's own descriptions)
// against the reference's, in a few lines, the closest first:
//
//   expected red circle at (-100,50), radius 20; got blue circle at (-100,50), radius 20
//   missing: green rectangle with bounding box (0,5) to (5,0), filled
//   extra: black text at (0,0), "hello"
//
// One implementation for both places that give a verdict: the class grader
// (natively, through the C interface of verdict_c.cpp) and the studio's
// Check (the same code in WebAssembly).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace verdict {

// A picture: rows of RGB pixels, 3 bytes each, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

struct PictureComparison {
    // Pixels that differ by more than the tolerance in any channel;
    // pictures of two sizes differ in every pixel of the larger.
    long long differing = 0;
    // The differing pixels red over a faded copy of the expected picture;
    // empty when none differ or the sizes differ.
    Picture difference;
};

PictureComparison compare_pictures(const Picture &expected, const Picture &got,
                                   int channel_tolerance);

// At most this many lines of feedback; the last says how many more.
constexpr size_t MAX_LINES = 6;
// Characters of one drawing in the feedback.
constexpr size_t MAX_WIDTH = 160;
// Beyond this many unmatched drawings on a side, pairing them up (which
// looks at every pair) gives way to listing them.
constexpr size_t MAX_PAIRED = 400;
// Drawings read of one list.
constexpr size_t MAX_DRAWINGS = 20000;

// The drawings of a list, one a line, as the package writes them: blank
// lines left out, at most MAX_DRAWINGS.
std::vector<std::string> drawing_lines(const std::string &text);

// The feedback lines for the drawings `got` against `expected`; empty when
// there is nothing to say.
std::vector<std::string> compare_drawings(const std::vector<std::string> &expected,
                                          const std::vector<std::string> &got);

} // namespace verdict
