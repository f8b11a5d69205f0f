// The --cpu list: which seats the computer plays, and at which level.
#include <gtest/gtest.h>

#include "bot/players.h"

namespace {

using bot::Level;
// N is none, not normal, which is M.
constexpr Level N = Level::none, F = Level::full, R = Level::random, M = Level::normal, E = Level::easy;

TEST(CpuList, AcceptsPlayersLevelsAndAll) {
    const struct {
        const char* list;
        // Seat n is held at index n - 1 whatever its place in the list, so "2:random,1" gives {M,
        // R, N, N}; a seat not named stays none.
        std::array<Level, 4> seats;
    } cases[] = {
        // A seat named without a level plays normal.
        {"2", {N, M, N, N}},          {"2,4", {N, M, N, M}},           {"1:random", {R, N, N, N}},
        {"2:random,1", {M, R, N, N}}, {"all", {M, M, M, M}},           {"all:random", {R, R, R, R}},
        {"3:full,4", {N, N, F, M}},   {"2:easy", {N, E, N, N}},        {"all:full", {F, F, F, F}},
        {"all:easy", {E, E, E, E}},   {"1:full,2:easy", {F, E, N, N}}, {"4:normal,1:easy,3:random,2", {E, M, R, M}},
    };
    for (const auto& c : cases) {
        const bot::SeatListResult r = bot::parse_seat_list(c.list);
        EXPECT_EQ(r.error, "") << c.list;
        EXPECT_EQ(r.seats.level, c.seats) << c.list;
        EXPECT_TRUE(r.seats.any());
    }
}

// Seats run from 1 to 4, so "12" is refused, not read as seats 1 and 2. Naming a seat twice fails
// even with another level, "all" must stand alone, and none cannot be asked for.
TEST(CpuList, RejectsMalformedLists) {
    for (const char* list : {"",         "0",     "5",      "12",      "1,,2",       "2,",         ",2",
                             "2:strong", "2:",    "2:Easy", "2:easy ", "2:none",     "all:easy,1", "1:easy,1:normal",
                             "all,2",    "2,all", "x",      "1,1",     "2:random,2", " 2",         "-1"}) {
        // Only the presence of an error is checked, not its wording; the quotes make an empty list
        // or a stray space visible.
        EXPECT_NE(bot::parse_seat_list(list).error, "") << '"' << list << '"';
    }
}

}  // namespace
