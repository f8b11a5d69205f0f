#pragma once
// What a computer player sees: a copy of the shown graphics page and the few
// things a person at the screen reads off it. Nothing here knows the game's
// variables; every answer comes from pixel colours.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "bot/screen_layout.h"
#include "host/media/shown_page.h"
#include "machine/machine.h"

namespace bot {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

class Screen {
public:
    // A copy of the page the machine shows now.
    static Screen capture(const pc98::Machine& m);
    // The same into this copy, allocating nothing.
    void take(const pc98::Machine& m) { page_.take(m); }
    // Only what changed since the last refresh; the rows whose bytes changed.
    const host::media::ShownPage::Rows& refresh(const pc98::Machine& m) { return page_.refresh(m); }
    void forget_refresh() { page_.forget_refresh(); }
    const host::media::ShownPage& page() const { return page_; }
    void copy_row(const Screen& from, int y) { page_.copy_row(from.page_, y); }
    // A black page, for tests and for building pictures by hand.
    Screen();

    int at(int x, int y) const;  // 0 outside the screen
    const host::media::ShownPage::Planes& planes() const { return page_.planes(); }
    void set(int x, int y, int c);

    // Every pixel of one colour inside a box (inclusive), row by row.
    std::vector<Point> find(int c, int left, int top, int right, int bottom) const;
    bool any(int c, int left, int top, int right, int bottom) const {
        return first(c, left, top, right, bottom).has_value();
    }
    // The first pixel of one colour inside a box, row by row.
    std::optional<Point> first(int c, int left, int top, int right, int bottom) const;
    // The pixels of colour c in byte column col (0-79) of row y, leftmost
    // in bit 7; 0 off the screen.
    std::uint8_t byte_of(int c, int col, int y) const {
        if (col < 0 || col >= pc98::kBytesPerRow || y < 0 || y >= pc98::kScreenHeight) return 0;
        return mask(c, y * pc98::kBytesPerRow + col);
    }
    std::vector<Point> find_in_field(int c) const { return find(c, kFieldLeft, kFieldTop, kFieldRight, kFieldBottom); }

private:
    std::uint8_t mask(int c, int off) const {
        std::uint8_t m = 0xFF;
        for (std::size_t i = 0; i < pc98::kPlanes; ++i) {
            const std::uint8_t b = page_.planes()[i][static_cast<std::size_t>(off)];
            m &= static_cast<std::uint8_t>(((c >> i) & 1) ? b : ~b);
        }
        return m;
    }
    host::media::ShownPage page_;
};

// The turn marker's cell of player k (1-4): its pixels of the turn colour,
// a byte per row of the cell's first eight rows.
using MarkerShape = std::array<std::uint8_t, 8>;
MarkerShape turn_marker_shape(const Screen& s, int k);
// Player number (1-4) whose turn marker is lit, or 0. The erased marker is
// a blank in the turn colour: with most fonts it leaves no pixel, but a
// font may give the blank ink, so its shape is passed in once it is known.
int lit_turn_marker(const Screen& s, const MarkerShape& erased = {});
// Whether the panel carries player k's entry (1-4).
bool player_listed(const Screen& s, int k);
// Number of lit gauge columns, counted from the left end of the bar.
int gauge_length(const Screen& s);
// The congratulation box is up: its colour on these rows of the field.
constexpr int kWinnerTop = 352, kWinnerBottom = 391;
bool winner_shown(const Screen& s);

}  // namespace bot
