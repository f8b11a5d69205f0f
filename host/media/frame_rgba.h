#pragma once
// Planes as a monitor would light them: 640 x 400 pixels of XRGB8888, each
// 4-bit intensity v of the analog palette lit as 17 v, the same scale the
// screenshots use. ShownPage::to_xrgb is the usual way in.
#include <array>
#include <cstddef>
#include <cstdint>

#include "host/media/shown_page.h"
#include "machine/machine.h"

namespace host::media {

using XrgbPalette = std::array<Xrgb, 16>;

constexpr int kFrameWidth = pc98::kScreenWidth;
constexpr int kFrameHeight = pc98::kScreenHeight;

XrgbPalette palette_xrgb(const ShownPage::Entries& entries);

// Converts four planes (400 rows of 80 bytes each, plane 0 first) into
// pixels; `pitch` counts pixels from one output row to the next.
void planes_to_xrgb(const std::array<const std::uint8_t*, pc98::kPlanes>& planes, const XrgbPalette& lut, Xrgb* out,
                    std::size_t pitch);

}  // namespace host::media
