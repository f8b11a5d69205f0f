#include "bot/view.h"

#include <algorithm>
#include <array>

namespace bot {

namespace {
template <class C, class F>
auto& cached(C& c, F&& read) {
    if (!c.known) {
        c.value = read();
        c.known = true;
    }
    return c.value;
}
}  // namespace

void View::changed() {
    ++version_;
    highlight_.known = marker_.known = turn_.known = gauge_.known = winner_.known = false;
}

namespace {
constexpr int kNearBytes = (kMarkerRight + 1) / 8;  // bytes 0-62 of a row
static_assert((kMarkerRight + 1) % 8 == 0);

// By two pixels' colour numbers (a byte of byte_colours), the colours among them.
const std::array<std::uint16_t, 256> kPairColours = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b) t[b] = static_cast<std::uint16_t>((1u << (b & 15)) | (1u << (b >> 4)));
    return t;
}();
}  // namespace

void View::read_row(int y) {
    const auto& planes = screen_.planes();
    std::uint16_t near = 0, all = 0;
    for (int bx = 0; bx < pc98::kBytesPerRow; ++bx) {
        const auto off = static_cast<std::size_t>(y * pc98::kBytesPerRow + bx);
        const std::uint32_t colours =
            host::media::byte_colours(planes[0][off], planes[1][off], planes[2][off], planes[3][off]);
        const auto here = static_cast<std::uint16_t>(kPairColours[colours & 255] | kPairColours[(colours >> 8) & 255] |
                                                     kPairColours[(colours >> 16) & 255] | kPairColours[colours >> 24]);
        all = static_cast<std::uint16_t>(all | here);
        if (bx < kNearBytes) near = static_cast<std::uint16_t>(near | here);
    }
    near_colours_[static_cast<std::size_t>(y)] = near;
    row_colours_[static_cast<std::size_t>(y)] = all;
}

void View::look(const pc98::Machine& m) {
    // The players read colour numbers only: the palette is nothing to them.
    const host::media::ShownPage::Rows& moved = screen_.refresh(m);
    if (moved.none()) return;
    for (int y = 0; y < pc98::kScreenHeight; ++y) {
        const auto row = static_cast<std::size_t>(y);
        if (!moved[row]) continue;
        read_row(y);
        row_version_[row] = version_ + 1;
    }
    changed();
}

void View::show(const Screen& s) {
    screen_ = s;
    for (int y = 0; y < pc98::kScreenHeight; ++y) read_row(y);
    changed();
    row_version_.fill(version_);
    screen_.forget_refresh();  // the next look compares every row with this picture
}

std::optional<Point> View::first(int c, int left, int top, int right, int bottom) const {
    const auto& rows = left >= 0 && right <= kMarkerRight ? near_colours_ : row_colours_;
    top = std::max(top, 0);
    bottom = std::min(bottom, pc98::kScreenHeight - 1);
    for (int y = top; y <= bottom; ++y) {
        if (!((rows[static_cast<std::size_t>(y)] >> c) & 1)) continue;
        if (const auto p = screen_.first(c, left, y, right, y)) return p;
    }
    return std::nullopt;
}

std::vector<Point> View::find(int c, int left, int top, int right, int bottom) const {
    const auto& rows = left >= 0 && right <= kMarkerRight ? near_colours_ : row_colours_;
    std::vector<Point> out;
    for (int y = top; y <= bottom; ++y) {
        if (y >= 0 && y < pc98::kScreenHeight && !((rows[static_cast<std::size_t>(y)] >> c) & 1)) continue;
        const std::vector<Point> row = screen_.find(c, left, y, right, y);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

std::optional<Point> View::highlight() {
    return cached(highlight_,
                  [&] { return first(colour::highlight, kFieldLeft, kFieldTop, kFieldRight, kFieldBottom); });
}
std::optional<Point> View::marker() {
    return cached(marker_, [&] { return first(colour::marker, 0, 0, kMarkerRight, kMarkerBottom); });
}
int View::lit_turn_marker() {
    return cached(turn_, [&] { return bot::lit_turn_marker(screen_, erased_); });
}

void View::learn_turn(int current) {
    if (current < 1 || current > 4) return;
    const MarkerShape none{}, lit = turn_marker_shape(screen_, current);
    if (lit == none) return;
    for (int k = 1; k <= 4; ++k) {
        if (k == current) continue;
        const MarkerShape shape = turn_marker_shape(screen_, k);
        if (shape != none && shape != lit && shape != erased_) {
            erased_ = shape;
            turn_.known = false;
        }
    }
}
bool View::winner_shown() {
    return cached(
        winner_, [&] { return first(colour::winner, kFieldLeft, kWinnerTop, kFieldRight, kWinnerBottom).has_value(); });
}
int View::gauge_length() {
    return cached(gauge_, [&] { return bot::gauge_length(screen_); });
}

}  // namespace bot
