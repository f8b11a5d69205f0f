// The look-ahead's flights, which pass open stretches a box of blocks at a
// time, give up where no enemy drop is near enough and go on from the legs
// that other flights over the same field flew, against the plain walk of
// every step.
#include "bot/lookahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <string>
#include <vector>

#include "bot/generator.h"
#include "bot/threat.h"
#include "tests/bot/test_fields.h"

namespace {

using namespace bot;
using namespace bot::test_fields;

std::vector<Fixture> fixtures() {
    std::vector<Fixture> out;
    {
        // Corridors three blocks wide between walls of one block.
        Field f = framed();
        for (int x = 32; x < 480; x += 32) block(f, x, 8 + (x % 64 == 0 ? 32 : 0), x + 7, 295 + (x % 64 == 0 ? 32 : 0));
        for (int y = 40; y < 320; y += 64) block(f, 8, y, 100, y + 7);
        f.set(20, 20, 2);
        f.set(470, 310, 3);
        f.set(250, 160, 2);
        f.set(39, 200, 3);  // on a wall's edge pixel
        out.push_back({"corridors", f});
    }
    {
        // Walls off the blocks' corners (one a pixel thick, along a block's
        // last row), a line of a colour that neither bounces nor passes along a
        // block's last row, drops beside them and a pocket walled in.
        Field f = framed();
        block(f, 203, 117, 230, 150);
        block(f, 41, 279, 46, 327);
        for (int x = 300; x < 340; ++x) f.set(x, 63, 6);
        block(f, 103, 175, 300, 175, 10);
        block(f, 400, 200, 415, 223);
        block(f, 404, 204, 411, 219, 0);
        f.set(407, 206, 2);
        f.set(202, 130, 3);
        f.set(320, 64, 2);
        f.set(100, 100, 3);
        f.set(150, 190, 2);
        // A pixel walled in by walls a pixel thick, an enemy drop beside:
        // its flights bounce on the spot until they are stuck.
        block(f, 426, 46, 428, 48);
        f.set(427, 47, 0);
        f.set(431, 47, 3);
        out.push_back({"walls off the blocks", f});
    }
    {
        // The frame open to the edge of the screen: flights leave it.
        Field f = framed();
        open_frame_sides(f);
        f.set(100, 104, 2);
        f.set(450, 303, 3);
        out.push_back({"frame open at both sides", f});
    }
    {
        Field f = framed();
        XorShift rng(41);
        strew_walls(f, rng, 300);
        for (int n = 0; n < 30; ++n) f.set(8 + rng.below(480), 8 + rng.below(320), 2 + rng.below(3));
        out.push_back({"strewn walls and drops", f});
    }
    return out;
}

TEST(CpuLookAhead, FirstHitsAreThoseOfThePlainWalk) {
    LookField look;
    for (const Fixture& fx : fixtures()) {
        // Spots in the open, by walls, walled in and on a pixel between
        // colours; drops stand on no wall.
        std::vector<Point> spots = {{9, 9},    {39, 120},  {40, 120},  {250, 170}, {407, 210},
                                    {320, 63}, {200, 170}, {487, 327}, {427, 47}};
        XorShift rng(5);
        while (spots.size() < 30) {
            const Point p{8 + rng.below(480), 8 + rng.below(320)};
            if (fx.field.at(p.x, p.y) == 0) spots.push_back(p);
        }
        for (const int own : {1, 2}) {
            look.fill(fx.field, own);
            // Legs given up short are taken further, and then found whole.
            for (const int longest : {60, 252, 60}) {
                int hits = 0;
                for (const Point from : spots) {
                    const int c = fx.field.at(from.x, from.y);
                    if ((is_drop(c) && c != own) || is_wall(c)) continue;
                    std::array<int, 360> need{};
                    look.first_hits(from, longest, need);
                    for (int a = 0; a < 360; ++a) {
                        const int want = first_hit_need(fx.field, from, a, own, longest);
                        hits += want > 0;
                        ASSERT_EQ(need[static_cast<std::size_t>(a)], want)
                            << fx.name << ", own " << own << ", from " << from.x << ", " << from.y << " at " << a
                            << ", longest " << longest;
                    }
                }
                EXPECT_GT(hits, 0) << fx.name;
            }
        }
    }
}

// The bound the flights are given up by, against a plain search over the
// 4 x 4 cells written from its rule: a cell may be entered where one of its
// pixels is no wall or stands beside an in-between colour; from the cells
// holding an enemy drop, eight ways, a cell d steps away is more than
// 4 (d - 1) moves from any of them.
TEST(CpuLookAhead, NearBoundIsThePlainSearchOverCells) {
    constexpr int kW = pc98::kScreenWidth, kH = pc98::kScreenHeight, kCell = 4;
    constexpr int kAcross = kW / kCell, kDown = kH / kCell;
    std::vector<Fixture> all = fixtures();
    {
        // Roads between cells of over 64 steps: the bound tops out at 255.
        Field f = winding_corridor(200);
        f.set(kFieldLeft, kFieldTop, 2);
        all.push_back({"a winding corridor", f});
    }
    {
        // In-between colours beside whole cells of wall, which they open.
        Field f = framed();
        block(f, 200, 200, 231, 231);
        f.set(199, 210, 6);
        f.set(220, 232, 5);
        f.set(150, 210, 2);
        all.push_back({"in-between colours by a wall", f});
    }
    {
        Field f = framed();
        f.set(100, 100, 1);
        all.push_back({"no enemy", f});
    }
    LookField look;
    int bounded = 0, topped = 0;
    for (const Fixture& fx : all) {
        for (const int own : {1, 2}) {
            std::vector<int> d(static_cast<std::size_t>(kAcross * kDown), -1);
            std::vector<bool> enterable(d.size(), false);
            std::deque<int> q;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const int c = fx.field.at(x, y);
                    const int cell = y / kCell * kAcross + x / kCell;
                    if (c <= 7) enterable[static_cast<std::size_t>(cell)] = true;
                    if (c >= 5 && c <= 7)
                        for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, kH - 1); ++ny)
                            for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, kW - 1); ++nx)
                                enterable[static_cast<std::size_t>(ny / kCell * kAcross + nx / kCell)] = true;
                    if (is_drop(c) && c != own && d[static_cast<std::size_t>(cell)] != 0) {
                        d[static_cast<std::size_t>(cell)] = 0;
                        q.push_back(cell);
                    }
                }
            while (!q.empty()) {
                const int c = q.front();
                q.pop_front();
                for (int ny = std::max(c / kAcross - 1, 0); ny <= std::min(c / kAcross + 1, kDown - 1); ++ny)
                    for (int nx = std::max(c % kAcross - 1, 0); nx <= std::min(c % kAcross + 1, kAcross - 1); ++nx) {
                        const auto n = static_cast<std::size_t>(ny * kAcross + nx);
                        if (!enterable[n] || d[n] >= 0) continue;
                        d[n] = d[static_cast<std::size_t>(c)] + 1;
                        q.push_back(static_cast<int>(n));
                    }
            }
            look.fill(fx.field, own);
            for (int cy = 0; cy < kDown; ++cy)
                for (int cx = 0; cx < kAcross; ++cx) {
                    const int n = d[static_cast<std::size_t>(cy * kAcross + cx)];
                    const int want = n < 0 ? 255 : n == 0 ? 0 : std::min(kCell * (n - 1) + 1, 255);
                    bounded += want > 0 && want < 255;
                    topped += n > 64;
                    // Every pixel of a cell has the cell's bound.
                    const Point p{cx * kCell + (cx + cy) % kCell, cy * kCell + cx % kCell};
                    ASSERT_EQ(look.near_bound(p), want)
                        << fx.name << ", own " << own << ", cell " << cx << ", " << cy << " (" << n << " steps)";
                }
        }
    }
    EXPECT_GT(bounded, 0);
    EXPECT_GT(topped, 0);
}

// A look-ahead that made another field first keeps what the rows that did
// not change give: each next field, a few rows changed as a player's next
// field is, must come out as the field made afresh.
TEST(CpuLookAhead, AFieldAfterAnotherIsTheFieldMadeAfresh) {
    struct Change {
        const char* what;
        int own;
        void (*edit)(Field&);
    };
    const std::vector<Change> changes = {
        {"as it was", 1, [](Field&) {}},
        // Changes off the first row of a block and of a cell.
        {"an enemy drop moved", 1,
         [](Field& f) {
             f.set(20, 20, 0);
             f.set(312, 106, 2);
         }},
        {"a wall built in the open", 1, [](Field& f) { block(f, 300, 120, 340, 127); }},
        {"the wall taken away but its first row", 1, [](Field& f) { block(f, 300, 121, 340, 127, 0); }},
        {"an in-between colour beside a wall", 1, [](Field& f) { f.set(31, 201, 6); }},
        {"the other side plans", 2, [](Field&) {}},
        {"a drop of its own broken", 2, [](Field& f) { f.set(250, 160, 0); }},
    };
    Field f = fixtures().front().field;
    LookField kept;
    for (const Change& c : changes) {
        c.edit(f);
        kept.fill(f, c.own);
        LookField fresh;
        fresh.fill(f, c.own);
        for (int y = 0; y < pc98::kScreenHeight; y += 2)
            for (int x = (y / 2) % 4; x < pc98::kScreenWidth; x += 4)
                ASSERT_EQ(kept.near_bound({x, y}), fresh.near_bound({x, y})) << c.what << " at " << x << ", " << y;
        for (const Point from : {Point{9, 9}, Point{200, 170}, Point{310, 100}, Point{40, 120}}) {
            std::array<int, 360> want{}, got{};
            fresh.first_hits(from, 252, want);
            kept.first_hits(from, 252, got);
            ASSERT_EQ(got, want) << c.what << " from " << from.x << ", " << from.y;
        }
    }
}

}  // namespace
