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
    std::vector<Fixture> all = fixtures();
    Field winding = winding_corridor();
    winding.set(kFieldLeft, kFieldTop, 2);
    all.push_back({"a winding corridor, too long", winding});
    // Its first half only: every road shorter than 16 bits hold.
    Field half = winding;
    block(half, kFieldLeft, kFieldTop + 201, kFieldRight, kFieldTop + 201);
    all.push_back({"half of the winding corridor", half});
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

}  // namespace
