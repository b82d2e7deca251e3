// Rendering records onto the surface: package coordinates (y upwards, around
// the origin) become surface pixels, and each record gets its own pen, brush
// or font, released before it returns.
#include "dovra/draw/renderer.h"
#include "dovra/draw/palette.h"
#include "dovra/draw/saturate.h"
#include "dovra/draw/text_encoding.h"
#include "dovra/shell/handles.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace dovra {

uint32_t surface_dirty = 1;
int32_t origin_x = 0;
int32_t origin_y = 0;

namespace {

// The transform saturates, so no coordinate overflows.
int surface_x(int64_t x) {
    return saturate(origin_x + x);
}
int surface_y(int64_t y) {
    return saturate(origin_y - y);
}

// A box of surface pixels, right and bottom excluded, in 64 bits: the
// transform of any int fits.
struct Box {
    int64_t left, top, right, bottom;
};

// Whether `box` misses the graphics window's client area, which shows the
// surface from its top-left corner. Unknown (no window): it does not.
bool outside_window(const Box &box) {
    RECT client;
    if (!graphics_window || !GetClientRect(graphics_window, &client)) {
        return false;
    }
    return box.right <= client.left || box.left >= client.right || box.bottom <= client.top ||
           box.top >= client.bottom;
}

// The pixels a shape may touch: its corners or points, widened by half its
// pen and one pixel more for the rounding.
Box shape_box(const DisplayRecord &r) {
    Box box{origin_x + static_cast<int64_t>(r.x1), origin_y - static_cast<int64_t>(r.y1),
            origin_x + static_cast<int64_t>(r.x2) + 1, origin_y - static_cast<int64_t>(r.y2) + 1};
    if (r.kind == SHAPE_TRIANGLE) {
        const int64_t xs[3] = {r.x1, r.x2, r.x3};
        const int64_t ys[3] = {r.y1, r.y2, r.y3};
        box = Box{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        for (int i = 0; i < 3; i++) {
            box.left = std::min(box.left, origin_x + xs[i]);
            box.right = std::max(box.right, origin_x + xs[i] + 1);
            box.top = std::min(box.top, origin_y - ys[i]);
            box.bottom = std::max(box.bottom, origin_y - ys[i] + 1);
        }
    }
    const int64_t margin = r.width / 2 + 1;
    return Box{box.left - margin, box.top - margin, box.right + margin, box.bottom + margin};
}

void draw_shape(const DisplayRecord &r, COLORREF rgb) {
    HPEN pen = CreatePen(PS_SOLID, r.width, rgb);
    HBRUSH solid = r.width == 0 ? CreateSolidBrush(rgb) : nullptr;
    HGDIOBJ old_pen = SelectObject(surface_dc, pen);
    HGDIOBJ old_brush =
        SelectObject(surface_dc, solid ? static_cast<HGDIOBJ>(solid) : GetStockObject(NULL_BRUSH));
    switch (r.kind) {
    case SHAPE_TRIANGLE: {
        POINT points[3] = {{surface_x(r.x1), surface_y(r.y1)},
                           {surface_x(r.x2), surface_y(r.y2)},
                           {surface_x(r.x3), surface_y(r.y3)}};
        Polygon(surface_dc, points, 3);
        break;
    }
    case SHAPE_RECTANGLE:
        // The +1 puts both given corners inside the box.
        Rectangle(surface_dc, surface_x(r.x1), surface_y(r.y1),
                  surface_x(static_cast<int64_t>(r.x2) + 1),
                  surface_y(static_cast<int64_t>(r.y2) - 1));
        break;
    case SHAPE_OVAL:
        Ellipse(surface_dc, surface_x(r.x1), surface_y(r.y1),
                surface_x(static_cast<int64_t>(r.x2) + 1),
                surface_y(static_cast<int64_t>(r.y2) - 1));
        break;
    default:
        break;
    }
    SelectObject(surface_dc, old_pen);
    SelectObject(surface_dc, old_brush);
    DeleteObject(pen);
    if (solid) {
        DeleteObject(solid);
    }
}

void draw_line(const DisplayRecord &r, COLORREF rgb) {
    HPEN pen = CreatePen(PS_SOLID, r.width, rgb);
    HGDIOBJ old_pen = SelectObject(surface_dc, pen);
    MoveToEx(surface_dc, surface_x(r.x1), surface_y(r.y1), nullptr);
    LineTo(surface_dc, surface_x(r.x2), surface_y(r.y2));
    SelectObject(surface_dc, old_pen);
    DeleteObject(pen);
}

// The text calls for each kind of text: bytes drawn as Windows-1252, and
// UTF-16 (see text_encoding.h for which text is which).
void measure_text(const char *text, int count, SIZE *extent) {
    GetTextExtentPointA(surface_dc, text, count, extent);
}
void measure_text(const WCHAR *text, int count, SIZE *extent) {
    GetTextExtentPoint32W(surface_dc, text, count, extent);
}
void put_text(int x, int y, const char *text, int count) {
    TextOutA(surface_dc, x, y, text, count);
}
void put_text(int x, int y, const WCHAR *text, int count) {
    TextOutW(surface_dc, x, y, text, count);
}

int bounded_count(size_t n) {
    return static_cast<int>(n > INT_MAX ? INT_MAX : n);
}

// The anchor is the lower-left corner of the first line's cell; each newline
// starts a line one cell height lower. Lines are measured and drawn in the
// same units, bytes or UTF-16. False when the text lies wholly outside the
// window (its width taken as the whole text's on one line, which no line
// exceeds); an empty text is never said to.
template <typename Unit> bool draw_lines(const DisplayRecord &r, const Unit *text, size_t n) {
    SIZE extent{0, 0};
    measure_text(text, bounded_count(n), &extent);
    const int64_t line_height = extent.cy;
    const int x = surface_x(r.x1);
    const int64_t newlines = std::count(text, text + n, static_cast<Unit>('\n'));
    const int64_t left = origin_x + static_cast<int64_t>(r.x1);
    const int64_t anchor = origin_y - static_cast<int64_t>(r.y1);
    const bool shows =
        n == 0 || !outside_window(Box{left - 1, anchor - line_height - 1, left + extent.cx + 1,
                                      anchor + newlines * line_height + 1});
    int64_t line = -1;
    size_t position = 0;
    for (;;) {
        const Unit *newline =
            std::char_traits<Unit>::find(text + position, n - position, static_cast<Unit>('\n'));
        const size_t count =
            newline ? static_cast<size_t>(newline - text) - position : n - position;
        const int64_t y = static_cast<int64_t>(origin_y) - r.y1 + line * line_height;
        put_text(x, saturate(y), text + position, bounded_count(count));
        if (position + count >= n) {
            break;
        }
        line++;
        position += count + 1;
    }
    return shows;
}

// False when the text lies wholly outside the window (draw_lines).
bool draw_text(const DisplayRecord &r, COLORREF rgb) {
    const char *text = static_cast<const char *>(GlobalLock(r.text));
    if (!text) {
        return true; // no block, no text
    }
    SetTextColor(surface_dc, rgb);
    const int old_mode = GetBkMode(surface_dc);
    SetBkMode(surface_dc, TRANSPARENT);
    HFONT font =
        CreateFontA(-r.x2, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "DOVRA-font");
    HGDIOBJ old_font = SelectObject(surface_dc, font);
    const size_t n = std::strlen(text);
    WideText wide;
    const bool shows = unicode_text(text, n, &wide) ? draw_lines(r, wide.data(), wide.size())
                                                    : draw_lines(r, text, n);
    GlobalUnlock(r.text);
    SetBkMode(surface_dc, old_mode);
    SelectObject(surface_dc, old_font);
    DeleteObject(font);
    return shows;
}

} // namespace

bool render_record(const DisplayRecord &record) {
    bool shows = true;
    // Before start-up there is no surface: nothing is painted.
    if (surface_dc) {
        const COLORREF rgb = palette_color(record.color);
        switch (record.kind) {
        case SHAPE_TRIANGLE:
        case SHAPE_RECTANGLE:
        case SHAPE_OVAL:
            draw_shape(record, rgb);
            shows = !outside_window(shape_box(record));
            break;
        case SHAPE_LINE:
            draw_line(record, rgb);
            break;
        case SHAPE_PIXEL:
            SetPixel(surface_dc, surface_x(record.x1), surface_y(record.y1), rgb);
            break;
        case SHAPE_TEXT:
            shows = draw_text(record, rgb);
            break;
        default:
            break; // any other kind draws nothing
        }
    }
    surface_dirty = 1;
    return shows;
}

void fill_background() {
    if (surface_dc) {
        HBRUSH white = CreateSolidBrush(palette_color(PALETTE_WHITE));
        HGDIOBJ old_brush = SelectObject(surface_dc, white);
        Rectangle(surface_dc, 0, 0, SURFACE_WIDTH, SURFACE_HEIGHT);
        SelectObject(surface_dc, old_brush);
        DeleteObject(white);
    }
    surface_dirty = 1;
}

} // namespace dovra
