// The computer player's eyes: what it reads off a picture built by hand.
#include "bot/vision.h"

#include <gtest/gtest.h>

#include "tests/support/fresh_machine.h"

namespace {

using bot::Point;
using bot::Screen;

// Bit i of c goes to plane i, and a zero bit is cleared as well, so painting over an old colour
// leaves nothing of it. For x = 100 the byte is the 12th after the row's start and the mask is
// 0x80 >> 4 = 0x08. Nothing is clipped here, so x and y must lie on the screen.
void paint(int page, int x, int y, int c) {
    auto& g = pc98::machine().gvram;
    const int off = y * pc98::kBytesPerRow + x / 8;
    const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
    for (int i = 0; i < pc98::kPlanes; ++i) {
        auto& b = g.plane(page, i)[static_cast<std::size_t>(off)];
        b = static_cast<std::uint8_t>(((c >> i) & 1) ? (b | bit) : (b & ~bit));
    }
}

// Both edges are inclusive; a box whose right is less than its left paints nothing.
void paint_box(int page, int left, int top, int right, int bottom, int c) {
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) paint(page, x, y, c);
}

class CpuVision : public ::testing::Test {
protected:
    void SetUp() override { testing_support::fresh_machine(); }
};

TEST_F(CpuVision, ReadsTheShownPageOnly) {
    paint(0, 100, 100, 2);
    paint(1, 200, 200, 3);
    // Display and drawing page are set apart, so a capture that read the drawing page would find
    // the dot of colour 2 and fail.
    pc98::machine().gvram.select_display_page(1);
    pc98::machine().gvram.select_drawing_page(0);
    const Screen s = Screen::capture(pc98::machine());
    EXPECT_EQ(s.at(100, 100), 0);
    EXPECT_EQ(s.at(200, 200), 3);
    EXPECT_EQ(s.at(-1, 5), 0);
    EXPECT_EQ(s.at(640, 5), 0);
}

TEST_F(CpuVision, FindsDropsMarkerAndHighlightByColourInsideTheField) {
    // Drops at the very edges of the playfield, and look-alikes outside it.
    const struct {
        Point p;
        int c;
    } dots[] = {{{8, 8}, 1},     {{487, 327}, 1},  {{250, 100}, 2}, {{7, 8}, 1}, {{488, 100}, 1},
                {{100, 328}, 2}, {{300, 200}, 11}, {{300, 184}, 5}, {{15, 9}, 2}};
    for (const auto& d : dots) paint(0, d.p.x, d.p.y, d.c);
    const Screen s = Screen::capture(pc98::machine());
    EXPECT_EQ(s.find_in_field(1), (std::vector<Point>{{8, 8}, {487, 327}}));
    // The points come back row by row, not in the order painted: (15, 9) was painted last but
    // stands first.
    EXPECT_EQ(s.find_in_field(2), (std::vector<Point>{{15, 9}, {250, 100}}));
    EXPECT_EQ(s.find_in_field(11), (std::vector<Point>{{300, 200}}));
    EXPECT_EQ(s.find_in_field(5), (std::vector<Point>{{300, 184}}));
    // A box may reach outside the field, where find_in_field skipped this same dot. Starting one
    // column further right misses it.
    EXPECT_TRUE(s.any(1, 488, 100, 488, 100));
    EXPECT_FALSE(s.any(1, 489, 0, 639, 399));
}

TEST_F(CpuVision, TellsWhoseTurnItIsFromTheLitMarker) {
    for (int k = 1; k <= 4; ++k) {
        testing_support::fresh_machine();
        // Every present player's line carries text; only one has the '@'.
        for (int j = 1; j <= 3; ++j) paint(0, 64 * 8 + 3, (3 * (j - 1) + 16) * 8 + 2, 7);
        // Each player's line is three text rows below the last: k = 1 gives 128, k = 4 gives 200.
        const int top = (3 * (k - 1) + 16) * 8;
        paint(0, 65 * 8 + 4, top + 5, 14);
        const Screen s = Screen::capture(pc98::machine());
        EXPECT_EQ(bot::lit_turn_marker(s), k);
        EXPECT_EQ(bot::player_listed(s, 3), true);
        // For k = 4 the marker is lit in column 65 of this very line, yet the player is not
        // listed: the listing depends on column 64.
        EXPECT_EQ(bot::player_listed(s, 4), false);
    }
    testing_support::fresh_machine();
    paint(0, 65 * 8 + 4, 16 * 8 + 5, 7);  // text colour there is not the marker
    EXPECT_EQ(bot::lit_turn_marker(Screen::capture(pc98::machine())), 0);
}

TEST_F(CpuVision, MeasuresTheGaugeAndSeesTheWinnerBox) {
    // The lengths lie on either side of byte edges and at the full bar of 255, which ends at
    // column 382.
    const struct { int lit; } cases[] = {{0}, {1}, {7}, {8}, {9}, {17}, {248}, {254}, {255}};
    for (const auto& c : cases) {
        testing_support::fresh_machine();
        paint_box(0, 0, 352, 127, 391, 7);  // the label's colour left of the bar
        if (c.lit) paint_box(0, 128, 360, 128 + c.lit - 1, 367, 6);
        paint_box(0, 128 + c.lit, 360, 400, 367, 0);
        const Screen s = Screen::capture(pc98::machine());
        EXPECT_EQ(bot::gauge_length(s), c.lit);
        EXPECT_FALSE(bot::winner_shown(s));
    }
    // The last case's picture is still up, so this single pixel at (188, 355) must turn the
    // answer.
    paint(0, 21 * 8 + 20, 44 * 8 + 3, 15);
    EXPECT_TRUE(bot::winner_shown(Screen::capture(pc98::machine())));
}

}  // namespace
