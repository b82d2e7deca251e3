// The renderer: paints one display record, or the white background, onto the
// off-screen surface around the origin, and marks the surface dirty; says
// whether the record could show in the graphics window.
#pragma once

#include "dovra/draw/display_record.h"

#include <cstdint>

namespace dovra {

extern uint32_t surface_dirty; // 1 while the surface holds what the window does not show
extern int32_t origin_x;       // the surface pixel of package coordinate (0, 0)
extern int32_t origin_y;

// Paints `record`. False when it lies wholly outside the graphics window's
// client area, so that nothing of it shows; true otherwise, and before
// start-up (nothing is painted then, and nothing is known).
bool render_record(const DisplayRecord &record);
void fill_background();

} // namespace dovra
