#pragma once
// The shown graphics page as a monitor would light it: 640 x 400 pixels of
// XRGB8888 (0xFFRRGGBB in a native 32-bit word), each 4-bit intensity v of
// the analog palette lit as 17 v, the same scale the screenshots use.
#include <array>
#include <cstddef>
#include <cstdint>

#include "machine/machine.h"

namespace host::media {

using Xrgb = std::uint32_t;
using XrgbPalette = std::array<Xrgb, 16>;

constexpr int kFrameWidth = pc98::kScreenWidth;
constexpr int kFrameHeight = pc98::kScreenHeight;

XrgbPalette palette_xrgb(const pc98::Palette& palette);

// Converts four planes (400 rows of 80 bytes each, plane 0 first) into
// pixels; `pitch` counts pixels from one output row to the next.
void planes_to_xrgb(const std::array<const std::uint8_t*, pc98::kPlanes>& planes, const XrgbPalette& lut, Xrgb* out,
                    std::size_t pitch);

// The page the display controller shows, through the hardware palette.
void frame_xrgb(const pc98::Machine& m, Xrgb* out, std::size_t pitch);

}  // namespace host::media
