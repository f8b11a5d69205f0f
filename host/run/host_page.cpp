/*
 * Draws the host's screens into a ShownPage pixel by pixel, in palette indices. start_host_page
 * comes first, because it replaces the whole page; the text functions then draw over it, and
 * page_text_centred just works out x for page_text.
 */
#include "host/run/host_page.h"

#include "host/media/frame_rgba.h"
#include "host/media/plane_pattern.h"
#include "src/board/patterns.h"
#include "src/board/round.h"
#include "src/gfx/palette.h"

namespace host {

namespace {

// Entries 1-4 are overwritten after the copy, so player p (from 0) gets index p + 1; the others
// stay as in the game's palette.
media::ShownPage::Entries game_colours() {
    media::ShownPage::Entries e{};
    for (std::size_t i = 0; i < e.size(); ++i) {
        const gloobix::PaletteEntry& p = gloobix::palette.entries[i];
        e[i] = pc98::Rgb4{p.green, p.red, p.blue};
    }
    // The players' colours are their start cells'.
    for (std::size_t p = 0; p < 4; ++p) {
        const gloobix::StartRecord& s = gloobix::start_records[p];
        e[p + 1] = pc98::Rgb4{s.green, s.red, s.blue};
    }
    return e;
}

}  // namespace

void start_host_page(media::ShownPage& page) {
    page = media::ShownPage();
    page.set_palette(game_colours());
    // A frame of the game's wall blocks, its corners raised.
    constexpr int kBlocksX = media::kFrameWidth / 8, kBlocksY = media::kFrameHeight / 8;
    for (int by = 0; by < kBlocksY; ++by) {
        for (int bx = 0; bx < kBlocksX; ++bx) {
            const bool edge = bx == 0 || by == 0 || bx == kBlocksX - 1 || by == kBlocksY - 1;
            if (!edge) continue;
            const bool corner = (bx == 0 || bx == kBlocksX - 1) && (by == 0 || by == kBlocksY - 1);
            const gloobix::PlanePattern& block = corner ? gloobix::wall_block_raised : gloobix::wall_block_inset;
            for (int y = 0; y < 8; ++y) {
                // Block bx covers pixels bx * 8 to bx * 8 + 7, so block 2 starts at x 16.
                for (int x = 0; x < 8; ++x) page.set_pixel(bx * 8 + x, by * 8 + y, media::pattern_pixel(block, x, y));
            }
        }
    }
}

// Sets just the inked pixels, so the background shows through. Each byte takes one cell, with no
// wrapping; the unsigned cast keeps bytes from 0x80 up from turning negative.
void page_text(media::ShownPage& page, const media::HostFont& font, int x, int y, const std::string& s, int colour) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        for (int gy = 0; gy < font.height(); ++gy) {
            for (int gx = 0; gx < font.width(); ++gx) {
                if (font.ink(static_cast<unsigned char>(s[i]), gx, gy)) {
                    page.set_pixel(x + static_cast<int>(i) * font.width() + gx, y + gy, colour);
                }
            }
        }
    }
}

void page_text_centred(media::ShownPage& page, const media::HostFont& font, int y, const std::string& s, int colour) {
    page_text(page, font, (media::kFrameWidth - font.text_width(s)) / 2, y, s, colour);
}

}  // namespace host
