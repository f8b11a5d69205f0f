// The look-ahead's road from the enemy drops, against a plain breadth-first
// search written from its definition.
#include "bot/reach.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "bot/generator.h"
#include "bot/threat.h"
#include "tests/bot/test_fields.h"

namespace {

using namespace bot;
using namespace bot::test_fields;

constexpr int kW = pc98::kScreenWidth, kH = pc98::kScreenHeight;

// Steps four ways over the field's pixels that are no wall.
std::vector<std::int32_t> plain_road(const Field& f, int own) {
    std::vector<std::int32_t> d(static_cast<std::size_t>(kW * kH), -1);
    std::deque<Point> q;
    for (int y = kFieldTop; y <= kFieldBottom; ++y)
        for (int x = kFieldLeft; x <= kFieldRight; ++x)
            if (is_drop(f.at(x, y)) && f.at(x, y) != own) {
                d[index_of({x, y})] = 0;
                q.push_back({x, y});
            }
    while (!q.empty()) {
        const Point p = q.front();
        q.pop_front();
        for (const Point n : {Point{p.x + 1, p.y}, Point{p.x - 1, p.y}, Point{p.x, p.y + 1}, Point{p.x, p.y - 1}}) {
            if (n.x < kFieldLeft || n.x > kFieldRight || n.y < kFieldTop || n.y > kFieldBottom) continue;
            if (is_wall(f.at(n.x, n.y)) || d[index_of(n)] >= 0) continue;
            d[index_of(n)] = d[index_of(p)] + 1;
            q.push_back(n);
        }
    }
    return d;
}

std::vector<Fixture> fixtures() {
    std::vector<Fixture> out;
    {
        Field f = framed();
        f.set(100, 100, 1);
        f.set(300, 200, 2);
        f.set(480, 320, 3);
        f.set(8, 8, 4);
        out.push_back({"open field, drops at the corners", f});
    }
    {
        // Three long walls open at alternate ends: roads of over a thousand steps.
        Field f = framed();
        block(f, 8, 88, 439, 95);
        block(f, 56, 168, 487, 175);
        block(f, 8, 248, 439, 255);
        f.set(30, 40, 1);
        f.set(30, 300, 2);
        out.push_back({"winding road", f});
    }
    {
        // An enemy walled in, in-between colours beside walls and at the
        // screen's corner, and drop colours off the field by its edge.
        Field f = framed();
        block(f, 400, 200, 415, 223);
        f.set(407, 211, 2);
        for (int x = 300; x < 340; ++x) f.set(x, 60, 6);
        f.set(399, 211, 5);
        f.set(0, 0, 7);
        f.set(639, 399, 6);
        f.set(0, 200, 3);
        f.set(639, 5, 2);
        f.set(200, 150, 1);
        out.push_back({"walled in, in-between colours, off the field", f});
    }
    {
        // The frame open to the edge of the screen: the way round outside.
        Field f = framed();
        open_frame_sides(f);
        block(f, 240, 8, 247, 327);
        f.set(100, 104, 2);
        f.set(450, 303, 1);
        out.push_back({"frame open at both sides", f});
    }
    {
        Field f = framed();
        f.set(100, 100, 1);
        out.push_back({"no enemy", f});
    }
    {
        // Blocks of wall and drops of every colour strewn at random.
        Field f = framed();
        XorShift rng(77);
        strew_walls(f, rng, 300);
        for (int n = 0; n < 60; ++n) f.set(8 + rng.below(480), 8 + rng.below(320), 1 + rng.below(4));
        out.push_back({"strewn walls and drops", f});
    }
    return out;
}

// The fixtures and roads too long for 16 bits: a corridor winding over the
// whole field, and its first half alone, whose roads of thousands of steps
// still fit.
std::vector<Fixture> fixtures_with_long_roads() {
    std::vector<Fixture> all = fixtures();
    Field winding = winding_corridor();
    winding.set(kFieldLeft, kFieldTop, 2);
    all.push_back({"a winding corridor, too long for 16 bits", winding});
    Field half = winding;
    block(half, kFieldLeft, kFieldTop + 201, kFieldRight, kFieldTop + 201);
    all.push_back({"half of the winding corridor", half});
    return all;
}

// The first pixel where two maps differ, said; empty when none does.
template <class T>
std::string first_difference(const std::vector<T>& got, const std::vector<T>& want) {
    if (got.size() != want.size()) return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return "at (" + std::to_string(i % kW) + ", " + std::to_string(i / kW) + "): " + std::to_string(+got[i]) +
                   " where the plain search has " + std::to_string(+want[i]);
    return "";
}

TEST(CpuSearches, RoadEqualsThePlainSearch) {
    std::vector<std::int32_t> road, queue;
    for (const Fixture& fx : fixtures()) {
        for (int own = 1; own <= 4; ++own) {
            SCOPED_TRACE(fx.name + ", own colour " + std::to_string(own));
            // The same storage each time, as a player keeps it.
            fill_road(fx.field, own, road, queue);
            EXPECT_EQ(first_difference(road, plain_road(fx.field, own)), "");
        }
    }
}

// The road in 16 bits holds the same steps, or says it cannot.
TEST(CpuSearches, ShortRoadEqualsThePlainSearchOrSaysItIsTooLong) {
    std::vector<std::uint16_t> road;
    std::vector<std::int32_t> queue;
    const std::vector<Fixture> all = fixtures_with_long_roads();
    for (const Fixture& fx : all) {
        for (int own = 1; own <= 4; ++own) {
            SCOPED_TRACE(fx.name + ", own colour " + std::to_string(own));
            std::vector<std::int32_t> want = plain_road(fx.field, own);
            const bool fits = *std::max_element(want.begin(), want.end()) < 65533;
            ASSERT_EQ(fill_short_road(fx.field, own, road, queue), fits);
            if (!fits) continue;
            std::vector<std::int32_t> got(road.begin(), road.end());
            for (std::int32_t& d : got) d = d == kNoShortRoad ? -1 : d;
            EXPECT_EQ(first_difference(got, want), "");
        }
    }
}

// Spots ranked by danger and road, against the plain road over the whole
// field and a sort of every spot: spots in the open, on walls, off the field
// and the screen, on enemy drops, walled in, twice on one pixel, dangerous
// ones far away; the best few to all of them.
TEST(CpuSearches, SpotsRankedByRoadAreThoseOfThePlainSearchAndSort) {
    // Roads of thousands of steps: a spot of some danger far along is worth
    // less than one of none near the enemy.
    const std::vector<Fixture> all = fixtures_with_long_roads();
    const Field& half = all.back().field;  // the corridor's first half
    RoadMemory mem;
    std::vector<std::pair<long, std::uint32_t>> order;
    std::vector<long> steps;
    {
        // A spot of some danger 4,096 steps further than one of none is worth
        // as much, and the earlier of the two: the search goes as far as it.
        const std::vector<std::int32_t> road = plain_road(half, 1);
        const auto at = [&](std::int32_t d) {
            const auto i = static_cast<int>(std::find(road.begin(), road.end(), d) - road.begin());
            return Point{i % kW, i / kW};
        };
        const std::vector<RoadSpot> tie = {{at(4101), 1}, {at(5), 0}, {at(3), 0}};
        for (const std::size_t best : {std::size_t{1}, std::size_t{2}}) {
            rank_by_road(half, 1, tie, best, mem, order, steps);
            EXPECT_EQ(order[0], (std::pair<long, std::uint32_t>{3, 2})) << best;
            if (best == 2) {
                EXPECT_EQ(order[1], (std::pair<long, std::uint32_t>{5, 0}));
            }
        }
    }
    XorShift rng(9);
    for (const Fixture& fx : all) {
        for (int own = 1; own <= 4; own += 3) {
            const std::vector<std::int32_t> road = plain_road(fx.field, own);
            std::vector<RoadSpot> spots;
            for (int n = 0; n < 300; ++n) {
                const Point p{rng.below(kW + 40) - 20, rng.below(kH + 40) - 20};
                // Most spots of no danger, a few of much.
                const int roll = rng.below(20);
                spots.push_back({p, static_cast<std::uint32_t>(roll < 14   ? 0
                                                               : roll < 19 ? rng.below(4)
                                                                           : 5 + rng.below(40))});
            }
            spots.push_back(spots[7]);
            spots.push_back({{407, 211}, 3});
            spots.push_back({{100, 100}, 0});
            for (int y = kFieldTop; y <= kFieldBottom; y += 5)
                for (int x = kFieldLeft; x <= kFieldRight; x += 7)
                    if (is_drop(fx.field.at(x, y)) && fx.field.at(x, y) != own) spots.push_back({{x, y}, 1});
            // Many spots as far as one another from the enemy: the best end
            // among equals.
            for (int y = kFieldTop; y <= kFieldBottom; y += 9)
                for (int x = kFieldLeft + y % 4; x <= kFieldRight; x += 11)
                    spots.push_back({{x, y}, std::uint32_t{(x / 11) % 3 == 0}});
            std::vector<std::pair<long, std::uint32_t>> want(spots.size());
            for (std::size_t i = 0; i < spots.size(); ++i) {
                const Point p = spots[i].at;
                const bool on = p.x >= 0 && p.x < kW && p.y >= 0 && p.y < kH;
                const std::int32_t d = on ? road[index_of(p)] : -1;
                want[i] = {-(long{spots[i].danger} * 4096 - (d < 0 ? kNoRoad : d)), static_cast<std::uint32_t>(i)};
            }
            std::sort(want.begin(), want.end());
            for (const std::size_t best :
                 {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{40}, spots.size()}) {
                SCOPED_TRACE(fx.name + ", own colour " + std::to_string(own) + ", best " + std::to_string(best));
                rank_by_road(fx.field, own, spots, best, mem, order, steps);
                ASSERT_EQ(order.size(), spots.size());
                ASSERT_EQ(steps.size(), best);
                for (std::size_t k = 0; k < best; ++k) {
                    ASSERT_EQ(order[k], want[k]) << "rank " << k;
                    EXPECT_EQ(steps[k], long{spots[order[k].second].danger} * 4096 + want[k].first) << "rank " << k;
                }
                // The rest are below the best.
                for (std::size_t k = best; k < order.size() && best > 0; ++k) ASSERT_GT(order[k], order[best - 1]);
            }
        }
    }
}

}  // namespace
