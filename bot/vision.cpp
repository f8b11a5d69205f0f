/*
 * Answers questions about the shown page from pixel colours alone. The searches and readers test
 * eight pixels at a time: a byte's mask has a bit set where all planes match the colour, leftmost
 * pixel in bit 7. The yes-or-no readers stop at the first match, while the marker and gauge
 * readers work on the mask bytes themselves.
 */
#include "bot/vision.h"

#include <algorithm>
#include <bit>

namespace bot {

Screen::Screen() = default;

Screen Screen::capture(const pc98::Machine& m) {
    Screen s;
    s.page_.take(m);
    return s;
}

int Screen::at(int x, int y) const { return page_.pixel(x, y); }

void Screen::set(int x, int y, int c) { page_.set_pixel(x, y, c); }

// The box must lie on the screen, since its corners go into the byte offset unclipped. Whole bytes
// are tested, so x is checked again: with left 13, byte 1 also covers 8 to 12.
std::vector<Point> Screen::find(int c, int left, int top, int right, int bottom) const {
    std::vector<Point> out;
    for (int y = top; y <= bottom; ++y) {
        for (int bx = left / 8; bx <= right / 8; ++bx) {
            const std::uint8_t m = mask(c, y * pc98::kBytesPerRow + bx);
            if (!m) continue;
            for (int b = 0; b < 8; ++b) {
                const int x = bx * 8 + b;
                if ((m & (0x80 >> b)) && x >= left && x <= right) out.push_back({x, y});
            }
        }
    }
    return out;
}

std::optional<Point> Screen::first(int c, int left, int top, int right, int bottom) const {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, pc98::kScreenWidth - 1);
    bottom = std::min(bottom, pc98::kScreenHeight - 1);
    for (int y = top; y <= bottom; ++y) {
        for (int bx = left / 8; bx <= right / 8; ++bx) {
            std::uint8_t m = mask(c, y * pc98::kBytesPerRow + bx);
            // Masks off edge pixels outside the box: left 13 keeps 0x07 (x 13 to 15), right 10
            // keeps 0xE0 (x 8 to 10).
            if (bx == left / 8) m &= static_cast<std::uint8_t>(0xFF >> (left % 8));
            if (bx == right / 8) m &= static_cast<std::uint8_t>(0xFF << (7 - right % 8));
            if (!m) continue;
            for (int b = 0; b < 8; ++b)
                if (m & (0x80 >> b)) return Point{bx * 8 + b, y};
        }
    }
    return std::nullopt;
}

namespace {
// The panel line of player k (1-4): byte column 64 on, cell row 3k + 13.
int player_line_top(int k) { return (3 * (k - 1) + 16) * 8; }
}  // namespace

MarkerShape turn_marker_shape(const Screen& s, int k) {
    MarkerShape shape{};
    const int top = player_line_top(k);
    for (int r = 0; r < 8; ++r) shape[static_cast<std::size_t>(r)] = s.byte_of(colour::turn, 65, top + r);
    return shape;
}

int lit_turn_marker(const Screen& s, const MarkerShape& erased) {
    const MarkerShape none{};
    for (int k = 1; k <= 4; ++k) {
        const MarkerShape shape = turn_marker_shape(s, k);
        // With no erased shape given, any ink counts as lit; the lowest such player wins.
        if (shape != none && shape != erased) return k;
    }
    return 0;
}

bool player_listed(const Screen& s, int k) {
    const int top = player_line_top(k);
    return s.any(colour::text, 64 * 8, top, 79 * 8 - 1, top + 7);
}

int gauge_length(const Screen& s) {
    // A byte at a time: the lit columns run on from the bar's left end.
    static_assert(kGaugeX % 8 == 0);
    int n = 0;
    for (int col = kGaugeX / 8; n < kGaugeMax; ++col) {
        const std::uint8_t m = s.byte_of(colour::gauge, col, kGaugeY);
        // 0xFF adds 8 and goes on; 0xE0 adds 3 and ends the count.
        n += std::countl_one(m);
        if (m != 0xFF) break;
    }
    return std::min(n, kGaugeMax);
}

bool winner_shown(const Screen& s) { return s.any(colour::winner, kFieldLeft, kWinnerTop, kFieldRight, kWinnerBottom); }

}  // namespace bot
