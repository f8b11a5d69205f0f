#include "bot/vision.h"

#include <algorithm>

namespace bot {

Screen::Screen() = default;

Screen Screen::capture(const pc98::Machine& m) {
    Screen s;
    const int page = m.gvram.display_page();
    for (int i = 0; i < pc98::kPlanes; ++i) s.planes_[i] = m.gvram.plane(page, i);
    return s;
}

int Screen::at(int x, int y) const {
    if (x < 0 || x >= pc98::kScreenWidth || y < 0 || y >= pc98::kScreenHeight) return 0;
    const int off = y * pc98::kBytesPerRow + x / 8;
    const int bit = 7 - x % 8;
    int c = 0;
    for (int i = 0; i < pc98::kPlanes; ++i) c |= ((planes_[i][off] >> bit) & 1) << i;
    return c;
}

void Screen::set(int x, int y, int c) {
    if (x < 0 || x >= pc98::kScreenWidth || y < 0 || y >= pc98::kScreenHeight) return;
    const int off = y * pc98::kBytesPerRow + x / 8;
    const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
    for (int i = 0; i < pc98::kPlanes; ++i) {
        std::uint8_t& b = planes_[i][off];
        b = static_cast<std::uint8_t>(((c >> i) & 1) ? (b | bit) : (b & ~bit));
    }
}

// The pixels of one byte that have colour c, as a bit mask.
std::uint8_t Screen::mask(int c, int off) const {
    std::uint8_t m = 0xFF;
    for (int i = 0; i < pc98::kPlanes; ++i) {
        const std::uint8_t b = planes_[i][off];
        m &= static_cast<std::uint8_t>(((c >> i) & 1) ? b : ~b);
    }
    return m;
}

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

int lit_turn_marker(const Screen& s) {
    for (int k = 1; k <= 4; ++k) {
        const int top = player_line_top(k);
        if (s.any(colour::turn, 65 * 8, top, 65 * 8 + 7, top + 7)) return k;
    }
    return 0;
}

bool player_listed(const Screen& s, int k) {
    const int top = player_line_top(k);
    return s.any(colour::text, 64 * 8, top, 79 * 8 - 1, top + 7);
}

int gauge_length(const Screen& s) {
    int n = 0;
    while (n < kGaugeMax && s.at(kGaugeX + n, kGaugeY) == colour::gauge) ++n;
    return n;
}

bool winner_shown(const Screen& s) { return s.any(colour::winner, kFieldLeft, 352, kFieldRight, 391); }

}  // namespace bot
