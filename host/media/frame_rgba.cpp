/*
 * Turns four bit planes into 32-bit pixels through a 16-entry colour table, so the palette
 * arithmetic is done once per entry and each pixel costs only a look-up.
 */
#include "host/media/frame_rgba.h"

namespace host::media {

XrgbPalette palette_xrgb(const ShownPage::Entries& entries) {
    XrgbPalette lut{};
    for (std::size_t i = 0; i < 16; ++i) {
        const pc98::Rgb4& e = entries[i];
        // Times 17 stretches 0-15 over exactly 0-255: red 15, green 8, blue 0 gives FFFF8800h, the
        // top byte being always FFh.
        lut[i] = 0xFF000000u | (Xrgb{e.red} * 17u) << 16 | (Xrgb{e.green} * 17u) << 8 | Xrgb{e.blue} * 17u;
    }
    return lut;
}

void planes_to_xrgb(const std::array<const std::uint8_t*, pc98::kPlanes>& planes, const XrgbPalette& lut, Xrgb* out,
                    std::size_t pitch) {
    const std::uint8_t* p0 = planes[0];
    const std::uint8_t* p1 = planes[1];
    const std::uint8_t* p2 = planes[2];
    const std::uint8_t* p3 = planes[3];
    for (int y = 0; y < kFrameHeight; ++y) {
        Xrgb* row = out + static_cast<std::size_t>(y) * pitch;
        const int base = y * pc98::kBytesPerRow;
        for (int col = 0; col < pc98::kBytesPerRow; ++col) {
            const int i = base + col;
            // Eight colour numbers of four bits each, the leftmost pixel in the lowest bits, so
            // one read of each plane serves eight pixels.
            const std::uint32_t nibbles = byte_colours(p0[i], p1[i], p2[i], p3[i]);
            Xrgb* px = row + col * 8;
            px[0] = lut[nibbles & 15];
            px[1] = lut[(nibbles >> 4) & 15];
            px[2] = lut[(nibbles >> 8) & 15];
            px[3] = lut[(nibbles >> 12) & 15];
            px[4] = lut[(nibbles >> 16) & 15];
            px[5] = lut[(nibbles >> 20) & 15];
            px[6] = lut[(nibbles >> 24) & 15];
            px[7] = lut[nibbles >> 28];
        }
    }
}

}  // namespace host::media
