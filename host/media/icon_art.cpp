/*
 * Draws the program's icon from the game's own palette, wall blocks and start colours, then
 * enlarges it to the size asked. draw() works in colour numbers on a square of kIconSide pixels
 * and turns them into RGB only at the end; icon_rgba() repeats those pixels by a whole factor and
 * adds alpha.
 */
#include "host/media/icon_art.h"

#include <array>

#include "host/media/plane_pattern.h"
#include "src/board/patterns.h"
#include "src/board/round.h"
#include "src/gfx/palette.h"

namespace host::media {

namespace {

using Rgb = std::array<std::uint8_t, 3>;

Rgb lit(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return {static_cast<std::uint8_t>(red * 17), static_cast<std::uint8_t>(green * 17),
            static_cast<std::uint8_t>(blue * 17)};
}

std::vector<Rgb> draw() {
    // The match palette: the players' entries come from the start cells.
    std::array<Rgb, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const gloobix::PaletteEntry& e = gloobix::palette.entries[i];
        colours[i] = lit(e.red, e.green, e.blue);
    }
    // Must come after the palette copy above, as it replaces entries 1 to 4.
    for (std::size_t p = 0; p < 4; ++p) {
        const gloobix::StartRecord& s = gloobix::start_records[p];
        colours[p + 1] = lit(s.red, s.green, s.blue);
    }

    std::vector<int> index(kIconSide * kIconSide, 0);
    auto at = [&index](int x, int y) -> int& { return index[static_cast<std::size_t>(y * kIconSide + x)]; };
    for (int by = 0; by < kIconSide / 8; ++by) {
        for (int bx = 0; bx < kIconSide / 8; ++bx) {
            // Only the outer ring of 8 by 8 blocks is wall; the field inside keeps colour 0.
            const bool edge = bx == 0 || by == 0 || bx == kIconSide / 8 - 1 || by == kIconSide / 8 - 1;
            if (!edge) continue;
            const bool corner = (bx == 0 || bx == kIconSide / 8 - 1) && (by == 0 || by == kIconSide / 8 - 1);
            const gloobix::PlanePattern& block = corner ? gloobix::wall_block_raised : gloobix::wall_block_inset;
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) at(bx * 8 + x, by * 8 + y) = pattern_pixel(block, x, y);
            }
        }
    }
    // Drops of two by two pixels, so that they show at the smallest size,
    // in the corners of the field as the start cells stand.
    const int spots[4][2] = {{9, 9}, {21, 21}, {9, 21}, {21, 9}};
    // Drop p takes colour p + 1, the entry filled from start record p, so the first drop, at (9,
    // 9), has colour 1.
    for (int p = 0; p < 4; ++p) {
        for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) at(spots[p][0] + dx, spots[p][1] + dy) = p + 1;
        }
    }
    // Player 1 aims at player 2: the marker's colour along the diagonal.
    for (int d = 3; d <= 9; d += 3) at(9 + d, 9 + d) = 5;

    std::vector<Rgb> rgb;
    rgb.reserve(index.size());
    for (int c : index) rgb.push_back(colours[static_cast<std::size_t>(c)]);
    return rgb;
}

}  // namespace

// A size below kIconSide or not a multiple of it gives a picture of the size asked with every byte
// zero, so wholly transparent.
std::vector<std::uint8_t> icon_rgba(int size) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);
    if (size < kIconSide || size % kIconSide != 0) return rgba;
    const std::vector<Rgb> picture = draw();
    const int scale = size / kIconSide;
    std::size_t i = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The division drops the remainder before the row is multiplied out, so each source
            // pixel becomes a scale by scale square: at scale 2, x = 6 and x = 7 both read column
            // 3.
            const Rgb& c = picture[static_cast<std::size_t>(y / scale * kIconSide + x / scale)];
            rgba[i++] = c[0];
            rgba[i++] = c[1];
            rgba[i++] = c[2];
            rgba[i++] = 255;
        }
    }
    return rgba;
}

}  // namespace host::media
