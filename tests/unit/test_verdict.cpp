// The verdict on a run: pictures compared within a tolerance, and the few
// lines that say which drawings differ, the closest first; through the C
// interface the grader and the studio call, too.
#include "grading/verdict.h"

#include <cstring>
#include <gtest/gtest.h>

extern "C" {
// C declarations of the entry points the grader and studio call; they are checked in the last
// test.
long long dovra_verdict_pictures(const uint8_t *, int, int, const uint8_t *, int, int, int,
                                 uint8_t *, int *);
size_t dovra_verdict_drawings(const char *, size_t, const char *, size_t, char *, size_t);
}

namespace {

using verdict::compare_drawings;
using Lines = std::vector<std::string>;

// Every channel of pixel (x, y) holds (x * 7 + y) % 256, so neighbouring pixels differ: pixel (3,
// 2) holds 23.
verdict::Picture gradient(int width, int height) {
    verdict::Picture p{width, height,
                       std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            for (int c = 0; c < 3; c++)
                p.rgb[(y * width + x) * 3 + c] = static_cast<uint8_t>((x * 7 + y) % 256);
        }
    }
    return p;
}

// Pixel (0, 1) is off by 1 in each channel and pixel (3, 2) drops from 23 to 0, so a tolerance of
// 0 finds 2 differing pixels and a tolerance of 1 finds only the second.
TEST(Verdict, PicturesWithinATolerance) {
    const verdict::Picture a = gradient(10, 4);
    verdict::Picture b = a;
    for (int c = 0; c < 3; c++)
        b.rgb[(1 * 10 + 0) * 3 + c] ^= 1; // off by one in each channel
    for (int c = 0; c < 3; c++)
        b.rgb[(2 * 10 + 3) * 3 + c] = 0;
    EXPECT_EQ(verdict::compare_pictures(a, a, 0).differing, 0);
    EXPECT_TRUE(verdict::compare_pictures(a, a, 0).difference.rgb.empty());
    const verdict::PictureComparison both = verdict::compare_pictures(a, b, 0);
    EXPECT_EQ(both.differing, 2);
    // The differing pixels red, the others faded three quarters to white.
    EXPECT_EQ(
        std::vector<uint8_t>(both.difference.rgb.begin() + 30, both.difference.rgb.begin() + 33),
        (std::vector<uint8_t>{255, 0, 0}));
    // Faded three quarters toward white: pixel 0 holds 0, so it becomes 255 - 255 / 4 = 192 in
    // integer division.
    EXPECT_EQ(both.difference.rgb[0], 255 - (255 - a.rgb[0]) / 4);
    EXPECT_EQ(verdict::compare_pictures(a, b, 1).differing, 1);
    // Two sizes differ in every pixel of the larger, with no difference picture.
    const verdict::PictureComparison sizes = verdict::compare_pictures(a, gradient(10, 5), 0);
    // A 10 x 4 against a 10 x 5 picture counts the 50 pixels of the larger.
    EXPECT_EQ(sizes.differing, 50);
    EXPECT_TRUE(sizes.difference.rgb.empty());
}

// Drawings are paired only within one kind and reported as one line per pair or unpaired line;
// when the multisets match, one line says whether the order differs and, if so, names the first
// drawing out of place.
TEST(Verdict, WhatDiffersClosestFirst) {
    const std::string red = "red circle at (-100,50), radius 20";
    const std::string box = "green rectangle with bounding box (0,5) to (5,0), filled";
    struct Case {
        const char *name;
        Lines expected, got, lines;
    };
    const Case cases[] = {
        {"colour",
         {red, box},
         {box, "blue circle at (-100,50), radius 20"},
         {"expected red circle at (-100,50), radius 20; got blue circle at (-100,50), radius 20"}},
        {"the nearer of two is paired, the other is missing",
         {red, "red circle at (0,0), radius 5"},
         {"red circle at (-99,50), radius 20"},
         {"expected " + red + "; got red circle at (-99,50), radius 20",
          "missing: red circle at (0,0), radius 5"}},
        {"filled against an outline",
         {box},
         {"green rectangle with bounding box (0,5) to (5,0) with line width 2"},
         {"expected " + box +
          "; got green rectangle with bounding box (0,5) to (5,0) with line width 2"}},
        {"another kind is not a change",
         {red},
         {"red text at (-100,50), \"20\""},
         {"missing: " + red, "extra: red text at (-100,50), \"20\""}},
        {"a text's words count",
         {"red text at (0,0), \"hi\""},
         {"red text at (0,0), \"ho\"", "x"},
         {"expected red text at (0,0), \"hi\"; got red text at (0,0), \"ho\"", "extra: x"}},
        {"a colour of two words",
         {"light gray circle at (1,1), radius 2"},
         {"dark gray circle at (1,1), radius 2"},
         {"expected light gray circle at (1,1), radius 2; got dark gray circle at (1,1), radius "
          "2"}},
        {"a repeated drawing counts", {red, red}, {red}, {"missing: " + red}},
        {"order",
         {red, box},
         {box, red},
         {"the same drawings as expected, in another order: drawing 1 is " + box + "; expected " +
          red}},
        {"the same", {red, box}, {red, box}, {"the same drawings as expected, in the same order"}},
        {"nothing drawn", {red}, {}, {"missing: " + red}},
        {"lines that are no drawing",
         {"garbage"},
         {"more garbage"},
         {"missing: garbage", "extra: more garbage"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(compare_drawings(c.expected, c.got), c.lines) << c.name;

    // Fifty extras against nothing exceed MAX_LINES, so the last line counts those not listed:
    // here 45 of the 50.
    Lines many;
    for (int i = 0; i < 50; i++)
        many.push_back("black circle at (" + std::to_string(i) + ",0), radius 1");
    const Lines said = compare_drawings({}, many);
    ASSERT_EQ(said.size(), verdict::MAX_LINES);
    EXPECT_EQ(said.back(), "and 45 more differences in the drawings");
    // Past the pairing's bound, drawings are listed unpaired; a long one is cut.
    Lines shifted;
    for (size_t i = 0; i <= verdict::MAX_PAIRED; i++)
        shifted.push_back("black circle at (" + std::to_string(i) + ",1), radius 1");
    // More than MAX_PAIRED drawings on one side are not paired, so the first line reports a
    // missing drawing, not a change.
    EXPECT_EQ(compare_drawings(many, shifted).front().rfind("missing: ", 0), 0u);
    const std::string long_text = "red text at (0,0), \"" + std::string(300, 'a') + "\"";
    const std::string first = compare_drawings({long_text}, {}).front();
    // A long line is cut to MAX_WIDTH characters after the prefix, the last three of them being
    // "...".
    EXPECT_EQ(first.size(), std::strlen("missing: ") + verdict::MAX_WIDTH);
    EXPECT_EQ(first.substr(first.size() - 3), "...");
    // Characters are counted, and none is cut in two.
    std::string accents;
    for (int i = 0; i < 200; i++)
        accents += "\xc3\xa9";
    const std::string cut =
        compare_drawings({"red text at (0,0), \"" + accents + "\""}, {}).front();
    size_t characters = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so each two-byte accented
    // letter counts once; the cut ends on a whole letter before "...".
    for (char c : cut)
        characters += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    EXPECT_EQ(characters, std::strlen("missing: ") + verdict::MAX_WIDTH);
    EXPECT_EQ(cut.substr(cut.size() - 5), "\xc3\xa9...");
}

TEST(Verdict, ListsReadAsThePackageWritesThem) {
    // Splitting on newlines drops empty and blank lines, "  \r" included, but keeps the carriage
    // return on "b\r"; a list longer than MAX_DRAWINGS is cut to that many.
    EXPECT_EQ(verdict::drawing_lines("a\n\n  \r\nb\r\nc"), (Lines{"a", "b\r", "c"}));
    std::string huge;
    for (size_t i = 0; i < verdict::MAX_DRAWINGS + 10; i++)
        huge += "x\n";
    EXPECT_EQ(verdict::drawing_lines(huge).size(), verdict::MAX_DRAWINGS);
}

// The picture call returns the count of differing pixels, 0 for equal pictures and -1 for a
// negative width; `has` says whether a difference picture was written, and null for either output
// is accepted.
TEST(Verdict, TheCInterfaceKeepsToItsSizes) {
    const verdict::Picture a = gradient(4, 3);
    verdict::Picture b = a;
    b.rgb[0] ^= 0x80;
    std::vector<uint8_t> difference(a.rgb.size());
    int has = -1;
    EXPECT_EQ(
        dovra_verdict_pictures(a.rgb.data(), 4, 3, b.rgb.data(), 4, 3, 0, difference.data(), &has),
        1);
    EXPECT_EQ(has, 1);
    EXPECT_EQ(difference[0], 255);
    EXPECT_EQ(dovra_verdict_pictures(a.rgb.data(), 4, 3, a.rgb.data(), 4, 3, 0, nullptr, &has), 0);
    EXPECT_EQ(has, 0);
    EXPECT_EQ(dovra_verdict_pictures(a.rgb.data(), -1, 3, a.rgb.data(), 4, 3, 0, nullptr, nullptr),
              -1);

    const std::string expected = "red circle at (0,0), radius 5\n";
    const std::string got = "blue circle at (0,0), radius 5\n";
    // The drawing call returns the whole text's length while writing only what fits: 15 characters
    // and a terminating zero in 16 bytes.
    char out[16];
    const size_t whole = dovra_verdict_drawings(expected.data(), expected.size(), got.data(),
                                                got.size(), out, sizeof out);
    EXPECT_EQ(
        whole,
        std::string("expected red circle at (0,0), radius 5; got blue circle at (0,0), radius 5")
            .size());
    EXPECT_STREQ(out, "expected red ci"); // cut to fit, ended
    // Null lists are empty ones, whatever size is given.
    EXPECT_EQ(dovra_verdict_drawings(nullptr, 5, nullptr, 5, nullptr, 0),
              std::strlen("the same drawings as expected, in the same order"));
}

} // namespace
