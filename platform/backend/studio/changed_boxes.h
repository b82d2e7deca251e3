// What changed in a window's picture since the picture last shown, as a few
// boxes, so that only they travel from the program's worker to the page: an
// animation redraws a small part of the window each tick, and the whole
// picture each time is most of a page's work.
#pragma once

#include <cstdint>
#include <vector>

namespace portable_win32 {

struct PixelBox {
    int x, y, width, height;
};

class ShownPicture {
  public:
    // At most this many boxes: past it, the last box grows to take the rest.
    static constexpr std::size_t MAX_BOXES = 16;
    // Changed rows this close to a box join it (a box's own message and
    // canvas update cost more than a few rows shown again).
    static constexpr int JOIN_ROWS = 8;

    // Takes `pixels` (width x height, rows one after the other) as the
    // picture shown, and returns the boxes where it differs from the one
    // before: the whole picture the first time and after a change of size;
    // none when nothing changed.
    std::vector<PixelBox> update(const uint32_t *pixels, int width, int height);

  private:
    std::vector<uint32_t> shown_;
    int width_ = 0;
    int height_ = 0;
};

} // namespace portable_win32
