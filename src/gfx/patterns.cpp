#include "src/gfx/patterns.h"

#include "src/gfx/planes.h"
#include "src/platform/video_memory.h"

namespace gloobix {

namespace {

// Copies the record into the planes in writes of `unit` bytes (1, 2 or 4),
// reading it strictly in sequence. The game keeps every rectangle on the
// screen; should one stick out, the bytes outside the 80 x 400 byte grid
// are skipped (a unit is split where the edge cuts it), so nothing wraps
// into the next row or runs past the plane, and the record is still read
// in step with the rows and units that were skipped.
void put_pattern(std::int16_t col, int top, const PlanePattern& pattern, int unit) {
    const int units = pattern.width / (8 * unit);
    const int rows = pattern.height;
    // The record holds at most kPatternDataBytes bytes; a header that asks
    // for more stops where the record ends.
    const std::uint8_t* src = pattern.data;
    const std::uint8_t* const end = pattern.data + kPatternDataBytes;
    for (int p = 0; p < 4; ++p) {
        const std::uint16_t seg = plane_segments[p];
        for (int j = 0; j < rows; ++j) {
            const int y = top + j;
            for (int k = 0; k < units; ++k) {
                if (end - src < unit) return;
                const int first = col + unit * k;
                const bool row_on = y >= 0 && y < kScreenHeight;
                if (row_on && first >= 0 && first + unit <= kRowBytes) {
                    const auto off = static_cast<std::uint16_t>(y * kRowBytes + first);
                    if (unit == 4) {
                        const std::uint32_t v =
                            src[0] | (src[1] << 8) | (src[2] << 16) | (static_cast<std::uint32_t>(src[3]) << 24);
                        platform::poke_dword(seg, off, v);
                    } else if (unit == 2) {
                        platform::poke_word(seg, off, static_cast<std::uint16_t>(src[0] | (src[1] << 8)));
                    } else {
                        platform::poke_byte(seg, off, src[0]);
                    }
                } else if (row_on) {
                    for (int b = 0; b < unit; ++b) {
                        const int c = first + b;
                        if (c < 0 || c >= kRowBytes) continue;
                        platform::poke_byte(seg, static_cast<std::uint16_t>(y * kRowBytes + c), src[b]);
                    }
                }
                src += unit;
            }
        }
    }
}

int cell_top(std::int16_t row) { return 8 * row; }

}  // namespace

void put_pattern8(std::int16_t col, std::int16_t row, const PlanePattern& pattern) {
    put_pattern(col, cell_top(row), pattern, 1);
}
void put_pattern8_px(std::int16_t col, std::int16_t y, const PlanePattern& pattern) { put_pattern(col, y, pattern, 1); }
void put_pattern16(std::int16_t col, std::int16_t row, const PlanePattern& pattern) {
    put_pattern(col, cell_top(row), pattern, 2);
}
void put_pattern16_px(std::int16_t col, std::int16_t y, const PlanePattern& pattern) {
    put_pattern(col, y, pattern, 2);
}
void put_pattern32(std::int16_t col, std::int16_t row, const PlanePattern& pattern) {
    put_pattern(col, cell_top(row), pattern, 4);
}
void put_pattern32_px(std::int16_t col, std::int16_t y, const PlanePattern& pattern) {
    put_pattern(col, y, pattern, 4);
}

}  // namespace gloobix
