#include "host/media/icon_art.h"

#include "src/board/patterns.h"
#include "src/gfx/palette.h"

namespace host::media {

namespace {

// The icon is a grid of 16 x 16 cells: the wall block's pixels one cell
// each, the drop (one machine pixel) two by two so that it shows at 16 px.
constexpr int kGrid = 16;
constexpr int kBlockX = 4, kBlockY = 8;
constexpr int kDropX = 7, kDropY = 2;
// The first player's colour in the built-in round (green 10, red 0, blue 15);
// the match palette holds the players' colours only once a round is loaded.
constexpr gloobix::PaletteEntry kDropColour{10, 0, 15};

int block_colour(const gloobix::PlanePattern& p, int x, int y) {
    const int plane_bytes = p.width / 8 * p.height;
    const int at = y * (p.width / 8) + x / 8;
    int c = 0;
    for (int plane = 0; plane < 4; ++plane) {
        if (p.data[plane * plane_bytes + at] & (0x80 >> (x % 8))) c |= 1 << plane;
    }
    return c;
}

}  // namespace

std::vector<std::uint8_t> icon_rgba(int size) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);
    if (size < kGrid || size % kGrid != 0) return rgba;
    const int cell = size / kGrid;
    auto fill = [&](int gx, int gy, int cells, const gloobix::PaletteEntry& e) {
        for (int y = gy * cell; y < (gy + cells) * cell; ++y) {
            for (int x = gx * cell; x < (gx + cells) * cell; ++x) {
                std::uint8_t* px =
                    &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) *
                          4];
                px[0] = static_cast<std::uint8_t>(e.red * 17);
                px[1] = static_cast<std::uint8_t>(e.green * 17);
                px[2] = static_cast<std::uint8_t>(e.blue * 17);
                px[3] = 255;
            }
        }
    };
    const gloobix::PlanePattern& block = gloobix::wall_block_inset;
    for (int y = 0; y < block.height && y < 8; ++y) {
        for (int x = 0; x < block.width && x < 8; ++x)
            fill(kBlockX + x, kBlockY + y, 1, gloobix::palette.entries[block_colour(block, x, y)]);
    }
    fill(kDropX, kDropY, 2, kDropColour);
    return rgba;
}

}  // namespace host::media
