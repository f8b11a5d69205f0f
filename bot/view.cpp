#include "bot/view.h"

#include <algorithm>
#include <cstring>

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
}  // namespace

void View::read_row(int y) {
    const auto& planes = screen_.planes();
    std::uint16_t near = 0, all = 0;
    for (int bx = 0; bx < pc98::kBytesPerRow; ++bx) {
        const auto off = static_cast<std::size_t>(y * pc98::kBytesPerRow + bx);
        const unsigned b0 = planes[0][off], b1 = planes[1][off], b2 = planes[2][off], b3 = planes[3][off];
        std::uint16_t here = 0;
        if ((b0 | b1 | b2 | b3) == 0) {
            here = 1;
        } else {
            for (int bit = 0; bit < 8; ++bit) {
                const unsigned c =
                    ((b0 >> bit) & 1) | (((b1 >> bit) & 1) << 1) | (((b2 >> bit) & 1) << 2) | (((b3 >> bit) & 1) << 3);
                here = static_cast<std::uint16_t>(here | (1u << c));
            }
        }
        all = static_cast<std::uint16_t>(all | here);
        if (bx < kNearBytes) near = static_cast<std::uint16_t>(near | here);
    }
    near_colours_[static_cast<std::size_t>(y)] = near;
    row_colours_[static_cast<std::size_t>(y)] = all;
}

void View::look(const pc98::Machine& m) {
    // The players read colour numbers only: the palette is nothing to them.
    const int page = m.gvram.display_page();
    const std::uint64_t generation = m.gvram.generation();
    const bool all = version_ == 0 || page != seen_page_;
    if (!all && generation == seen_generation_) return;
    const auto& mine = screen_.planes();
    std::array<bool, pc98::kScreenHeight> moved{};
    bool any = version_ == 0;
    for (int y = 0; y < pc98::kScreenHeight; ++y) {
        const auto row = static_cast<std::size_t>(y);
        if (!all && m.gvram.row_generation(page, y) <= seen_generation_) continue;
        const auto off = static_cast<std::size_t>(y * pc98::kBytesPerRow);
        for (int p = 0; p < pc98::kPlanes && !moved[row]; ++p) {
            moved[row] = std::memcmp(m.gvram.plane(page, p).data() + off,
                                     mine[static_cast<std::size_t>(p)].data() + off, pc98::kBytesPerRow) != 0;
        }
        any = any || moved[row];
    }
    seen_generation_ = generation;
    seen_page_ = page;
    if (!any) return;
    screen_.take_display_state(m);
    for (int y = 0; y < pc98::kScreenHeight; ++y) {
        const auto row = static_cast<std::size_t>(y);
        if (!moved[row] && version_ != 0) continue;
        screen_.take_row(m, y);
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
    seen_page_ = -1;  // the next look compares every row with this picture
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
