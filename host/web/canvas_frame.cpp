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
        lut[i] = (px & 0xFF00FF00u) | (px >> 16 & 0xFFu) | (px & 0xFFu) << 16;
    }
    return lut;
}

}  // namespace

CanvasFrame::CanvasFrame() : colour_numbers_(kPixels), rgba_(kPixels) {}

Rect CanvasFrame::update(const pc98::Machine& m, bool whole) {
    const media::ShownPage::Rows& rows = page_.refresh(m);
    const bool planes_changed = rows.any();
    for (int y = 0; y < kHeight; ++y) {
        if (rows[static_cast<std::size_t>(y)]) {
            media::row_colours(page_.planes(), y, colour_numbers_.data() + static_cast<std::size_t>(y) * kWidth);
        }
    }
    const media::XrgbPalette lut = canvas_lut(m);
    const bool first = !taken_;
    Rect area;
    if (planes_changed || whole) {
        find_colours();
        area = {0, 0, kWidth, kHeight};
    } else {
        // Only the palette may have changed: only the pixels of its changed entries.
        for (std::size_t c = 0; c < lut.size(); ++c) {
            if (lut[c] != lut_[c]) area = media::bounding(area, where_[c]);
        }
    }
    taken_ = true;
    lut_ = lut;
    const Rect changed = relight(area, lut);
    return whole || first ? Rect{0, 0, kWidth, kHeight} : changed;
}

void CanvasFrame::find_colours() {
    std::array<int, 16> x0{}, y0{}, x1{}, y1{};
    x0.fill(kWidth);
    y0.fill(kHeight);
    x1.fill(-1);
    y1.fill(-1);
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* row = colour_numbers_.data() + static_cast<std::size_t>(y) * kWidth;
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t c = row[x];
            x0[c] = std::min(x0[c], x);
            x1[c] = std::max(x1[c], x);
            y0[c] = std::min(y0[c], y);
            y1[c] = y;
        }
    }
    for (std::size_t c = 0; c < where_.size(); ++c) {
        where_[c] = x1[c] < 0 ? Rect{} : Rect{x0[c], y0[c], x1[c] - x0[c] + 1, y1[c] - y0[c] + 1};
    }
}

// Lights the pixels of `area` anew; returns the rectangle of those that changed.
Rect CanvasFrame::relight(const Rect& area, const media::XrgbPalette& lut) {
    int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
    for (int y = area.y; y < area.y + area.h; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * kWidth;
        int first = -1, last = -1;
        for (int x = area.x; x < area.x + area.w; ++x) {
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
            y1 = y;
        }
    }
    if (x1 < 0) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace host::web
