#pragma once
// The game's plane patterns as colour numbers, for the host's own pictures.
#include <cstdint>

#include "src/gfx/patterns.h"

namespace host::media {

// The colour number of pixel (x, y) of pattern `p`.
inline int pattern_pixel(const gloobix::PlanePattern& p, int x, int y) {
    const int plane_bytes = p.width / 8 * p.height;
    int c = 0;
    for (int plane = 0; plane < 4; ++plane) {
        const std::uint8_t b = p.data[plane * plane_bytes + y * (p.width / 8) + x / 8];
        c |= (b >> (7 - x % 8) & 1) << plane;
    }
    return c;
}

}  // namespace host::media
