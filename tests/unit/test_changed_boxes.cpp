// The boxes a window's page is sent: exactly where pictures differ, few of
// them, and together enough to turn the picture shown into the new one.
#include "platform/backend/studio/changed_boxes.h"

#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <utility>
#include <vector>

using portable_win32::PixelBox;
using portable_win32::ShownPicture;

namespace {

// Size of every test picture; pixel (x, y) sits at index y * W + x, row after row, here and in
// `applied`.
constexpr int W = 40, H = 300;

// A W * H picture with every pixel the same value, which is the page each test starts from.
std::vector<uint32_t> blank() {
    return std::vector<uint32_t>(W * H, 0x00FFFFFF);
}

// The picture `was` with the boxes of `now` copied in, as the page does.
std::vector<uint32_t> applied(std::vector<uint32_t> was, const std::vector<uint32_t> &now,
                              const std::vector<PixelBox> &boxes) {
    // Boxes may overlap without harm, since each one copies the same pixels from `now`; the
    // indexing assumes every box lies inside W x H, which the random test checks before applying.
    for (const PixelBox &b : boxes) {
        for (int y = b.y; y < b.y + b.height; y++) {
            for (int x = b.x; x < b.x + b.width; x++) {
                was[y * W + x] = now[y * W + x];
            }
        }
    }
    return was;
}

} // namespace

namespace portable_win32 {

// Declared in the library's namespace so that EXPECT_EQ on vectors of PixelBox finds it by
// argument-dependent lookup; PrintTo likewise gives readable boxes in failure messages.
bool operator==(const PixelBox &a, const PixelBox &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

void PrintTo(const PixelBox &b, std::ostream *out) {
    *out << "{" << b.x << ", " << b.y << ", " << b.width << " x " << b.height << "}";
}

} // namespace portable_win32

// A fresh ShownPicture reports the whole picture; the same pixels again report nothing; the same
// buffer read as H x W counts as a new size and is whole again; a 0 x 0 picture gives no boxes.
TEST(ChangedBoxes, WholePictureFirstAndAfterResizeNothingWhenUnchanged) {
    ShownPicture shown;
    std::vector<uint32_t> picture = blank();
    EXPECT_EQ(shown.update(picture.data(), W, H), (std::vector<PixelBox>{{0, 0, W, H}}));
    EXPECT_TRUE(shown.update(picture.data(), W, H).empty());
    EXPECT_EQ(shown.update(picture.data(), H, W), (std::vector<PixelBox>{{0, 0, H, W}}));
    EXPECT_TRUE(shown.update(picture.data(), 0, 0).empty());
}

TEST(ChangedBoxes, BoxesAroundTheChanges) {
    struct Case {
        const char *name;
        std::vector<std::pair<int, int>> changed; // (x, y)
        std::vector<PixelBox> boxes;
    };
    // In "rows close together join", changes at (3, 10) and (20, 10 + JOIN_ROWS) merge into one
    // box: x runs 3 to 20, so width 18, over JOIN_ROWS + 1 rows. On one row, only the leftmost and
    // rightmost change set the box: 2 to 30 is width 29.
    const Case cases[] = {
        {"one pixel", {{7, 5}}, {{7, 5, 1, 1}}},
        {"a corner pixel", {{W - 1, H - 1}}, {{W - 1, H - 1, 1, 1}}},
        {"rows far apart", {{3, 10}, {20, 100}}, {{3, 10, 1, 1}, {20, 100, 1, 1}}},
        {"rows close together join",
         {{3, 10}, {20, 10 + ShownPicture::JOIN_ROWS}},
         {{3, 10, 18, ShownPicture::JOIN_ROWS + 1}}},
        {"one row's first and last change", {{2, 0}, {30, 0}, {10, 0}}, {{2, 0, 29, 1}}},
    };
    for (const Case &c : cases) {
        ShownPicture shown;
        std::vector<uint32_t> picture = blank();
        // The first update records the blank picture as shown, so the next call reports only the
        // pixels painted below.
        shown.update(picture.data(), W, H);
        for (auto [x, y] : c.changed) {
            picture[y * W + x] = 0x00FF0000;
        }
        EXPECT_EQ(shown.update(picture.data(), W, H), c.boxes) << c.name;
        // Each update takes its picture as now shown, so asking again with no change must give no
        // boxes.
        EXPECT_TRUE(shown.update(picture.data(), W, H).empty()) << c.name << ": taken as shown";
    }
}

TEST(ChangedBoxes, RandomChangesAreAllCarriedInFewBoxes) {
    // A fixed seed makes every run draw the same changes.
    std::mt19937 random(12);
    ShownPicture shown;
    std::vector<uint32_t> page = blank();
    shown.update(page.data(), W, H);
    std::vector<uint32_t> picture = page;
    for (int round = 0; round < 200; round++) {
        // Scattered rows (past the box limit) or a few pixels.
        const int changes = round % 2 ? 1 + static_cast<int>(random() % 5) : 60;
        for (int i = 0; i < changes; i++) {
            // A random value can match the pixel already there, in which case nothing changes
            // there.
            picture[random() % picture.size()] = random() & 0xFFFFFF;
        }
        const std::vector<PixelBox> boxes = shown.update(picture.data(), W, H);
        // Even 60 scattered changes must fit within MAX_BOXES, so boxes may cover unchanged pixels
        // but never miss a changed one.
        ASSERT_LE(boxes.size(), ShownPicture::MAX_BOXES);
        for (const PixelBox &b : boxes) {
            ASSERT_TRUE(b.x >= 0 && b.y >= 0 && b.width > 0 && b.height > 0 && b.x + b.width <= W &&
                        b.y + b.height <= H);
        }
        // `page` stands for what the window shows; copying in only the reported boxes must
        // reproduce the new picture exactly, so any change left outside every box fails the round.
        page = applied(page, picture, boxes);
        ASSERT_EQ(page, picture) << "round " << round;
    }
}
