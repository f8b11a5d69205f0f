// Match set-up: placement, palette, the opening shuffle.
#include "src/match/setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/machine.h"
#include "src/app/options.h"
#include "src/board/round.h"
#include "src/gfx/palette.h"
#include "src/gfx/planes.h"
#include "src/match/match_state.h"
#include "src/platform/clib.h"
#include "tests/support/match_fixture.h"

namespace {

using gloobix::match;

TEST(Placement, ThreePlayersFiveDrops) {
    testing_support::fresh_match(3, 5);
    std::memset(&match, 0, sizeof match);
    gloobix::place_drops();
    const int cell_x[] = {6, 55, 6}, cell_y[] = {6, 35, 35};
    for (int p = 0; p < 3; ++p) {
        const gloobix::PlayerRecord& r = match.players[p];
        EXPECT_EQ(r.drops_left, 5);
        EXPECT_EQ(r.colour, p + 1);
        EXPECT_EQ(r.selected, 0);
        for (int j = 0; j < 16; ++j) {
            const gloobix::DropSlot& d = r.drops[j];
            if (j < 5) {
                EXPECT_EQ(d.alive, 1);
                EXPECT_EQ(d.x, 8 * cell_x[p] + 2 * (j % 4) + 1);
                EXPECT_EQ(d.y, 8 * cell_y[p] + 2 * (j / 4) + 1);
            } else {
                EXPECT_EQ(d.x | d.y | d.alive, 0) << p << " " << j;
            }
        }
    }
    // Field by field: the padding of a record holds no value to compare.
    const gloobix::PlayerRecord& unused = match.players[3];
    for (const auto& d : unused.drops) EXPECT_EQ(d.x | d.y | d.alive, 0);
    EXPECT_EQ(unused.selected | unused.drops_left | unused.colour, 0);
}

// Draws of the game's generator from `seed` on: what the shuffle must take.
std::vector<int> draws(unsigned seed, int n) {
    platform::c_srand(seed);
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(platform::c_rand());
    return v;
}

TEST(Shuffle, DropIndexOuterPlayerInnerTwoDrawsEach) {
    testing_support::fresh_match(2, 3);
    gloobix::place_drops();
    const unsigned seed = 4711;
    const std::vector<int> r = draws(seed, 13);
    platform::c_srand(seed);
    static std::vector<std::pair<int, int>> order;
    order.clear();
    for (int ms = 1; ms < 20000; ++ms) {
        pc98::machine().clock.schedule(static_cast<pc98::Nanos>(ms) * pc98::kMilli, pc98::EventKind::observer, [] {
            const int p = match.current_player;
            const std::pair<int, int> up{p, match.players[p].selected};
            if (order.empty() || order.back() != up) order.push_back(up);
        });
    }
    gloobix::shuffle_drops();
    const bool none_broken = match.players[0].drops_left == 3 && match.players[1].drops_left == 3;
    ASSERT_TRUE(none_broken) << "pick a seed whose shuffle breaks nothing";
    // Player, drop: drop 0 of both players first, then drop 1, then drop 2.
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(platform::c_rand(), r[12]) << "the shuffle must draw exactly twelve numbers";
    EXPECT_EQ(match.current_player, 0);
    EXPECT_EQ(match.step_delay, 5);
    for (int p = 0; p < 2; ++p) EXPECT_EQ(match.players[p].selected, 0);
}

TEST(Shuffle, PowerZeroLeavesTheDropWhereItWasPlaced) {
    // Find a seed whose first draw is a multiple of 256: drop 0 of player 1 stays.
    unsigned seed = 0;
    while (draws(seed, 1)[0] % 256 != 0) ++seed;
    testing_support::fresh_match(2, 1);
    gloobix::place_drops();
    platform::c_srand(seed);
    gloobix::shuffle_drops();
    EXPECT_EQ(match.players[0].drops[0].x, 49);
    EXPECT_EQ(match.players[0].drops[0].y, 49);
    EXPECT_EQ(gloobix::get_pixel(49, 49), 1);
}

// Player 1's only drop placed onto player 2's: the first shuffle flight
// breaks it on its first step, and player 2's turn is passed over without draws.
TEST(Shuffle, ABrokenDropIsPassedOverWithoutDraws) {
    testing_support::fresh_match(2, 1);
    gloobix::place_drops();
    unsigned seed = 0;
    // Power at least 1 and an angle whose first step moves right: 0 only.
    for (;; ++seed) {
        const auto d = draws(seed, 2);
        if (d[0] % 256 >= 1 && d[1] % 360 == 0) break;
    }
    match.players[1].drops[0] = gloobix::DropSlot{50, 49, 1};
    platform::c_srand(seed);
    const std::vector<int> r = draws(seed, 3);
    platform::c_srand(seed);
    gloobix::shuffle_drops();
    EXPECT_EQ(match.players[1].drops_left, 0);
    EXPECT_EQ(platform::c_rand(), r[2]) << "player 2's broken drop drew numbers";
    for (int x = 16; x < 336; ++x) {
        ASSERT_EQ(gloobix::get_pixel(static_cast<std::int16_t>(x), 47 * 8 + 3), 0) << "message row not blank at " << x;
    }
}

TEST(SetupMatch, PlayersColoursFromStartRecords) {
    testing_support::fresh_match(3, 1);
    gloobix::setup_match();
    const gloobix::PaletteEntry expected[] = {{10, 0, 15}, {10, 15, 0}, {15, 0, 10}};
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(gloobix::palette.entries[p + 1].green, expected[p].green);
        EXPECT_EQ(gloobix::palette.entries[p + 1].red, expected[p].red);
        EXPECT_EQ(gloobix::palette.entries[p + 1].blue, expected[p].blue);
        const pc98::Rgb4 hw = pc98::machine().palette.entry(p + 1);
        EXPECT_EQ(hw.green, expected[p].green) << "the fade-in ends on the table";
    }
    EXPECT_EQ(gloobix::palette.entries[4].green, 0) << "an absent player's entry keeps its value";
}

}  // namespace
