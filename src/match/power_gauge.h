/*
 * Declares the power gauge and the line drawing behind it.
 */
#pragma once
#include <cstdint>

#include "src/gfx/planes.h"

namespace gloobix {

void run_power_gauge();
void draw_vline(std::int16_t x, std::int16_t y_top, std::int16_t y_bottom, ColourIndex colour);

}  // namespace gloobix
