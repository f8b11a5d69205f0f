/*
 * Keeps an RGBA copy of the shown page and works out which rectangle of it changed. update() picks
 * the rows to redraw, either because their bytes changed or because they hold a colour whose
 * palette entry did, and relight() recolours them and measures the difference. Colour numbers, row
 * masks and the last palette persist between calls, so each call builds on the one before.
 */
#include "host/web/canvas_frame.h"

#include <algorithm>

namespace host::web {

namespace {

constexpr int kWidth = media::kFrameWidth;
constexpr int kHeight = media::kFrameHeight;
constexpr std::size_t kPixels = static_cast<std::size_t>(kWidth) * kHeight;

// The palette as the canvas takes its pixels: R, G, B, A in memory, which a
// little-endian word holds as 0xAABBGGRR.
media::XrgbPalette canvas_lut(const pc98::Machine& m) {
    media::XrgbPalette lut{};
    if (!m.display.graphics_shown) {
        lut.fill(0xFF000000u);
        return lut;
    }
    const media::XrgbPalette xrgb = media::palette_xrgb(m.palette.entries());
    for (std::size_t i = 0; i < lut.size(); ++i) {
        const media::Xrgb px = xrgb[i];
        // Swaps red and blue, leaving alpha and green in place: 0xFF112233 becomes 0xFF332211.
        lut[i] = (px & 0xFF00FF00u) | (px >> 16 & 0xFFu) | (px & 0xFFu) << 16;
    }
    return lut;
}

}  // namespace

CanvasFrame::CanvasFrame() : colour_numbers_(kPixels), rgba_(kPixels) {}

Rect CanvasFrame::update(const pc98::Machine& m, bool whole) {
    media::ShownPage::Rows rows = page_.refresh(m);
    for (int y = 0; y < kHeight; ++y) {
        if (!rows[static_cast<std::size_t>(y)]) continue;
        std::uint8_t* row = colour_numbers_.data() + static_cast<std::size_t>(y) * kWidth;
        media::row_colours(page_.planes(), y, row);
        std::uint16_t present = 0;
        for (int x = 0; x < kWidth; ++x) present = static_cast<std::uint16_t>(present | 1u << row[x]);
        // One bit for each colour number: a row holding only colours 0 and 7 gives 0x0081, which
        // meets relit when entry 7 changes (0x0080).
        colours_[static_cast<std::size_t>(y)] = present;
    }
    const media::XrgbPalette lut = canvas_lut(m);
    const bool first = !taken_;
    // Besides the rows whose bytes changed, those holding a colour whose entry changed.
    std::uint16_t relit = 0;
    for (std::size_t c = 0; c < lut.size(); ++c) {
        if (lut[c] != lut_[c]) relit = static_cast<std::uint16_t>(relit | 1u << c);
    }
    if (whole || first) {
        rows.set();
    } else if (relit != 0) {
        for (int y = 0; y < kHeight; ++y) {
            if (colours_[static_cast<std::size_t>(y)] & relit) rows.set(static_cast<std::size_t>(y));
        }
    }
    taken_ = true;
    // Stored only after the comparison above, which needs the palette of the previous call.
    lut_ = lut;
    const Rect changed = relight(rows, lut);
    // A whole update reports the full frame even if no pixel differs, since the caller asked for
    // all of it.
    return whole || first ? Rect{0, 0, kWidth, kHeight} : changed;
}

// Lights the pixels of `rows` anew; returns the rectangle of those that changed.
Rect CanvasFrame::relight(const media::ShownPage::Rows& rows, const media::XrgbPalette& lut) {
    // Starts as an inside-out rectangle; x1 still at -1 after the loop means nothing changed, and
    // an empty one is returned.
    int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
    for (int y = 0; y < kHeight; ++y) {
        if (!rows[static_cast<std::size_t>(y)]) continue;
        const std::size_t row = static_cast<std::size_t>(y) * kWidth;
        int first = -1, last = -1;
        for (int x = 0; x < kWidth; ++x) {
            const media::Xrgb v = lut[colour_numbers_[row + x]];
            if (v != rgba_[row + x]) {
                rgba_[row + x] = v;
                if (first < 0) first = x;
                last = x;
            }
        }
        if (first >= 0) {
            x0 = std::min(x0, first);
            x1 = std::max(x1, last);
            y0 = std::min(y0, y);
            // Rows come in rising order, so the latest is the lowest and needs no max.
            y1 = y;
        }
    }
    if (x1 < 0) return {};
    // Both ends are inclusive, hence the 1: columns 10 to 12 are 3 wide.
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace host::web
