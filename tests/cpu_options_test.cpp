// The --cpu list: which seats the computer plays, and at which level.
#include <gtest/gtest.h>

#include "host/cpu_player.h"

namespace {

using host::CpuLevel;
// Short names keep each row of seats below readable at a glance.
constexpr CpuLevel N = CpuLevel::none, F = CpuLevel::full, R = CpuLevel::random;

// A number without a level means full, and a level holds for its own entry alone: "2:random,1"
// makes seat 1 random and seat 0 full, whatever the order.
TEST(CpuList, AcceptsPlayersLevelsAndAll) {
    const struct {
        const char* list;
        std::array<CpuLevel, 4> seats;
    } cases[] = {
        {"2", {N, F, N, N}},   {"2,4", {N, F, N, F}},        {"1:random", {R, N, N, N}}, {"2:random,1", {F, R, N, N}},
        {"all", {F, F, F, F}}, {"all:random", {R, R, R, R}}, {"3:full,4", {N, N, F, F}},
    };
    for (const auto& c : cases) {
        const host::CpuListResult r = host::parse_cpu_list(c.list);
        EXPECT_EQ(r.error, "") << c.list;
        EXPECT_EQ(r.seats.level, c.seats) << c.list;
        EXPECT_TRUE(r.seats.any());
    }
}

// Naming a player twice is an error even at the same level, and "all" stands alone.
TEST(CpuList, RejectsMalformedLists) {
    for (const char* list : {"", "0", "5", "12", "1,,2", "2,", ",2", "2:strong", "2:", "all,2", "2,all", "x", "1,1",
                             "2:random,2", " 2", "-1"}) {
        EXPECT_NE(host::parse_cpu_list(list).error, "") << '"' << list << '"';
    }
}

}  // namespace
