// Finding what changed between two pictures: rows compared whole, then a
// changed row's first and last changed pixel; changed rows close together
// make one box.
#include "platform/backend/studio/changed_boxes.h"

#include <algorithm>
#include <cstring>

namespace portable_win32 {

namespace {

// Whole rows compared without stopping early, which the compiler turns into
// vector instructions (WebAssembly's memcmp goes a byte at a time).
bool same_row(const uint32_t *a, const uint32_t *b, std::size_t n) {
    uint32_t differ = 0;
    for (std::size_t i = 0; i < n; i++) {
        differ |= a[i] ^ b[i];
    }
    return differ == 0;
}

} // namespace

std::vector<PixelBox> ShownPicture::update(const uint32_t *pixels, int width, int height) {
    std::vector<PixelBox> boxes;
    if (width <= 0 || height <= 0) {
        return boxes;
    }
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t count = w * static_cast<std::size_t>(height);
    if (width != width_ || height != height_) {
        shown_.assign(pixels, pixels + count);
        width_ = width;
        height_ = height;
        boxes.push_back(PixelBox{0, 0, width, height});
        return boxes;
    }
    // The box being made: rows top..bottom, columns left..right.
    bool open = false;
    int top = 0, bottom = 0, left = 0, right = 0;
    auto close = [&] {
        const PixelBox box{left, top, right - left + 1, bottom - top + 1};
        if (boxes.size() < MAX_BOXES) {
            boxes.push_back(box);
            return;
        }
        PixelBox &last = boxes.back();
        const int x = std::min(last.x, box.x);
        const int end = std::max(last.x + last.width, box.x + box.width);
        last = PixelBox{x, last.y, end - x, box.y + box.height - last.y};
    };
    for (int y = 0; y < height; y++) {
        const uint32_t *now = pixels + static_cast<std::size_t>(y) * w;
        uint32_t *was = shown_.data() + static_cast<std::size_t>(y) * w;
        if (same_row(now, was, w)) {
            continue;
        }
        int first = 0;
        while (now[first] == was[first]) {
            first++;
        }
        int last = width - 1;
        while (now[last] == was[last]) {
            last--;
        }
        std::memcpy(was + first, now + first,
                    static_cast<std::size_t>(last - first + 1) * sizeof(uint32_t));
        if (open && y - bottom <= JOIN_ROWS) {
            bottom = y;
            left = std::min(left, first);
            right = std::max(right, last);
            continue;
        }
        if (open) {
            close();
        }
        open = true;
        top = bottom = y;
        left = first;
        right = last;
    }
    if (open) {
        close();
    }
    return boxes;
}

} // namespace portable_win32
