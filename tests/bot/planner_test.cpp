// The computer player's shot finder: flights followed over a copy of the
// picture, and the shots it picks from them.
#include "bot/planner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "src/match/angle_tables.h"
#include "tests/bot/test_fields.h"

namespace {

using namespace bot;

// An empty playfield closed by the frame.
Field framed() {
    Field f;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (x < kFieldLeft || x > kFieldRight || y < kFieldTop || y > kFieldBottom) f.set(x, y, 9);
        }
    }
    return f;
}

void block(Field& f, int left, int top, int right, int bottom) {
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) f.set(x, y, 8 + (x + y) % 3);
}

// The framed field with a wall in the open, one by the frame, a line of a
// colour that neither bounces nor passes, and a pixel walled in at 403, 211.
Field walled() {
    Field f = framed();
    block(f, 200, 120, 231, 151);
    block(f, 40, 280, 47, 327);
    for (int x = 300; x < 340; ++x) f.set(x, 60, 6);
    block(f, 400, 200, 407, 207);
    block(f, 400, 216, 407, 223);
    block(f, 392, 208, 399, 215);
    block(f, 408, 208, 415, 215);
    return f;
}

// The clearance of the pixels `f` does not show open, with or without the
// field's edge.
std::vector<std::uint8_t> clearance(const Field& f, bool edge_blocks = true) {
    std::vector<std::uint8_t> blocked(static_cast<std::size_t>(pc98::kScreenWidth * pc98::kScreenHeight));
    for (int y = 0; y < pc98::kScreenHeight; ++y)
        for (int x = 0; x < pc98::kScreenWidth; ++x)
            blocked[static_cast<std::size_t>(y * pc98::kScreenWidth + x)] = f.meets(x, y) != Meets::open;
    std::vector<std::uint8_t> clear;
    fill_clearance(blocked, clear, edge_blocks);
    return clear;
}

TEST(CpuPlanner, TablesAndMarkerFollowTheGamesRule) {
    for (int d = 0; d < 360; ++d) {
        EXPECT_EQ(sin256(d), gloobix::sin_table[d]) << d;
        EXPECT_EQ(cos256(d), gloobix::cos_table[d]) << d;
    }
    // Angles a whole turn or more out either way, and those within one.
    for (int a = -1080; a <= 1080; ++a) ASSERT_EQ(normalise_angle(a), ((a % 360) + 360) % 360) << a;
    const struct {
        int a;
        Point off;
    } cases[] = {{0, {16, 0}},    {1, {15, 0}},      {45, {11, -11}}, {90, {0, -16}},
                 {91, {-1, -15}}, {135, {-12, -11}}, {180, {-16, 0}}, {225, {-12, 12}},
                 {270, {0, 16}},  {315, {11, 12}},   {359, {15, 1}}};
    for (const auto& c : cases) EXPECT_EQ(marker_offset(c.a), c.off) << c.a;
}

TEST(CpuPlanner, FlightsLandWhereTheGameLandsThem) {
    const struct {
        const char* what;
        Point wall_tl, wall_br;  // one block, or none when wall_br.x < wall_tl.x
        Point from;
        int angle, power;
        Point lands;
    } cases[] = {
        {"free right", {0, 0}, {-1, 0}, {100, 100}, 0, 5, {105, 100}},
        {"free up", {0, 0}, {-1, 0}, {100, 100}, 90, 3, {100, 97}},
        {"floor at 45", {0, 0}, {-1, 0}, {100, 100}, 45, 4, {102, 98}},
        {"floor at 225", {0, 0}, {-1, 0}, {100, 100}, 225, 4, {97, 103}},
        {"no power", {0, 0}, {-1, 0}, {100, 100}, 30, 0, {100, 100}},
        {"gauge at -1", {0, 0}, {-1, 0}, {100, 100}, 30, -1, {100, 100}},
        {"wall block", {112, 96}, {119, 103}, {107, 100}, 0, 10, {105, 100}},
        {"bounce on step 1", {0, 0}, {-1, 0}, {487, 100}, 0, 20, {467, 100}},
        {"ceiling", {0, 0}, {-1, 0}, {100, 12}, 90, 10, {100, 14}},
        {"corner", {0, 0}, {-1, 0}, {484, 11}, 45, 10, {483, 12}},
        {"corner tip", {200, 96}, {207, 103}, {195, 108}, 45, 10, {196, 107}},
        // Rule 1 on an angle above 180 turns it below 0 before it is normalised.
        {"left frame at 187", {0, 0}, {-1, 0}, {16, 22}, 187, 30, {29, 26}},
    };
    for (const auto& c : cases) {
        Field f = framed();
        if (c.wall_br.x >= c.wall_tl.x) block(f, c.wall_tl.x, c.wall_tl.y, c.wall_br.x, c.wall_br.y);
        const Path p = trace(f, c.from, c.angle, std::max(c.power, 0));
        EXPECT_EQ(p.landing(c.power), c.lands) << c.what;
        EXPECT_FALSE(p.stuck) << c.what;
    }
}

TEST(CpuPlanner, HitsAreFoundOnThePathAndCountOnce) {
    Field f = framed();
    f.set(103, 100, 2);
    f.set(106, 100, 1);  // own team: passed over
    const Path p = trace(f, {100, 100}, 0, 255);
    const std::vector<Hit> hits = hits_along(f, p, 1);
    // Out to the right frame and back over the same pixel: broken once.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].at, (Point{103, 100}));
    EXPECT_EQ(hits[0].need, 3);
    EXPECT_TRUE(hits[0].straight);
    EXPECT_EQ(p.landing(3), (Point{103, 100}));
    EXPECT_EQ(p.landing(5), (Point{105, 100}));
}

TEST(CpuPlanner, WalledInDropsAreMarkedStuckInsteadOfLooping) {
    Field f = framed();
    block(f, 96, 96, 111, 103);  // two blocks side by side; the drop sits inside
    const Path p = trace(f, {100, 100}, 0, 255);
    EXPECT_TRUE(p.stuck);
    EXPECT_LT(p.steps.size(), 10u);
}

// Whether the planned shot, flown by the rules, breaks the drop at `enemy`.
bool breaks(const Field& f, const PlanResult& r, int own, Point enemy) {
    const Path p = trace(f, r.shot.drop, r.shot.angle, r.shot.power);
    for (const Hit& h : hits_along(f, p, own))
        if (h.at == enemy && h.need <= r.shot.power) return true;
    return false;
}

TEST(CpuPlanner, FindsAStraightHit) {
    Field f = framed();
    f.set(100, 100, 1);
    f.set(180, 140, 2);
    block(f, 256, 200, 263, 207);
    XorShift rng(7);
    const PlanResult r = plan_shot(f, 1, rng);
    EXPECT_TRUE(r.straight_free);
    EXPECT_EQ(r.shot.drop, (Point{100, 100}));
    EXPECT_GE(r.shot.hits, 1);
    EXPECT_TRUE(breaks(f, r, 1, {180, 140}));
    // The same picture and seed give the same shot.
    XorShift again(7);
    const PlanResult r2 = plan_shot(f, 1, again);
    EXPECT_EQ(r2.shot.angle, r.shot.angle);
    EXPECT_EQ(r2.shot.power, r.shot.power);
}

TEST(CpuPlanner, FindsAHitOffTheCeilingWhenNoStraightLineIsFree) {
    // A wall from the floor up to y 32 stands between the drops; the way
    // round goes off the ceiling, which the planner must find by itself.
    Field f = framed();
    block(f, 160, 32, 167, 327);
    const Point own{100, 60};
    const Path lob = trace(f, own, 45, 255);
    Point enemy{0, 0};
    int bounces = 0;
    for (const Step& s : lob.steps) {
        bounces += s.bounce;
        if (s.need == 150) {
            enemy = {s.x, s.y};
            break;
        }
    }
    ASSERT_EQ(bounces, 1);
    ASSERT_GT(enemy.x, 167);
    f.set(own.x, own.y, 3);
    f.set(enemy.x, enemy.y, 2);
    XorShift rng(11);
    const PlanResult r = plan_shot(f, 3, rng);
    EXPECT_FALSE(r.straight_free);
    EXPECT_GE(r.shot.hits, 1);
    EXPECT_TRUE(breaks(f, r, 3, enemy));
}

TEST(CpuPlanner, BreakingTheLastEnemyWinsOverEverythingElse) {
    // Two enemies in line with each other: one shot through both ends the match.
    Field f = framed();
    f.set(100, 100, 1);
    f.set(140, 100, 2);
    f.set(170, 100, 2);
    XorShift rng(3);
    const PlanResult r = plan_shot(f, 1, rng);
    EXPECT_EQ(r.shot.hits, 2);
    EXPECT_TRUE(breaks(f, r, 1, {140, 100}));
    EXPECT_TRUE(breaks(f, r, 1, {170, 100}));
}

// Steps to the first enemy hit of the best shot from `from` next turn, or -1.
int best_next_need(const Field& f, Point from, int own) {
    int best = -1;
    for (int a = 0; a < 360; ++a) {
        const int n = first_hit_need(f, from, a, own);
        if (n > 0 && (best < 0 || n < best)) best = n;
    }
    return best;
}

TEST(CpuPlanner, WithNothingToBreakItMovesWhereAShotWillBreakNextTurn) {
    // A wall from the ceiling to y 295 parts the drops; the way round is
    // longer than any shot, but one shot can reach a spot near the gap.
    Field f = framed();
    block(f, 240, 8, 247, 295);
    f.set(150, 150, 1);
    f.set(400, 250, 2);
    ASSERT_EQ(best_next_need(f, {150, 150}, 1), -1);
    XorShift rng(5);
    const PlanResult r = plan_shot(f, 1, rng);
    EXPECT_EQ(r.shot.hits, 0);
    EXPECT_FALSE(r.straight_free);
    Field after = f;
    after.set(150, 150, 0);
    after.set(r.shot.landing.x, r.shot.landing.y, 1);
    const int next = best_next_need(after, r.shot.landing, 1);
    EXPECT_GT(next, 0) << "lands at (" << r.shot.landing.x << ", " << r.shot.landing.y << ")";
    EXPECT_LE(next, 250);
    EXPECT_EQ(trace(f, r.shot.drop, r.shot.angle, r.shot.power).landing(r.shot.power), r.shot.landing);
}

TEST(CpuPlanner, FarFromAnyShotItFollowsTheRoadTowardsTheEnemy) {
    // A winding road: three long walls, each open at alternate ends. The
    // enemy is two turns and more away; the shot must shorten the road.
    Field f = framed();
    block(f, 8, 88, 439, 95);
    block(f, 56, 168, 487, 175);
    block(f, 8, 248, 439, 255);
    f.set(30, 40, 1);
    f.set(30, 300, 2);
    const std::vector<int> road = road_distance(f, 1);
    auto along = [&](Point p) { return road[static_cast<std::size_t>(p.y * 640 + p.x)]; };
    ASSERT_GT(along({30, 40}), 1000);
    EXPECT_EQ(along({30, 300}), 0);
    EXPECT_EQ(along({100, 92}), -1) << "inside a wall";
    XorShift rng(9);
    const PlanResult r = plan_shot(f, 1, rng);
    EXPECT_EQ(r.shot.hits, 0);
    EXPECT_LT(along(r.shot.landing), along({30, 40}) - 150)
        << "lands at (" << r.shot.landing.x << ", " << r.shot.landing.y << ")";
}

// The run's stop is looked for while planning: the hook is called for each
// drop traced, and a hook that throws ends the plan at once.
TEST(CpuPlanner, LooksForAStopWhilePlanning) {
    Field f = framed();
    f.set(100, 100, 1);
    f.set(300, 200, 1);
    f.set(400, 60, 2);
    f.set(50, 300, 3);
    int polls = 0;
    PlanOptions o;
    o.poll = [&] { ++polls; };
    XorShift rng(1);
    plan_shot(f, 1, rng, o);
    EXPECT_GE(polls, 4) << "two own drops and two enemy drops";
    struct Stop {};
    polls = 0;
    o.poll = [&] {
        ++polls;
        throw Stop{};
    };
    EXPECT_THROW(plan_shot(f, 1, rng, o), Stop);
    EXPECT_EQ(polls, 1);
}

// The counts kept between pictures equal the counts made afresh, and the
// drops kept those found on the field, whatever moved, broke, came or was
// walled off in between.
TEST(CpuPlanner, KeptEnemyLinesEqualLinesTracedAfresh) {
    Field f = framed();
    f.set(100, 100, 1);
    f.set(200, 150, 2);
    f.set(300, 250, 3);
    ThreatKeeper kept;
    auto same = [&](const char* what) {
        kept.update(f);
        for (int own = 1; own <= 4; ++own) {
            ASSERT_EQ(kept.drops(own), own_drops(f, own)) << what << " own " << own;
            ASSERT_EQ(kept.others(own), enemy_drops(f, own).size()) << what << " own " << own;
            const std::vector<std::uint16_t> fresh = threat_map(f, own);
            for (int y = 0; y < 400; ++y) {
                for (int x = 0; x < 640; ++x) {
                    ASSERT_EQ(kept.danger({x, y}, own), fresh[static_cast<std::size_t>(y * 640 + x)])
                        << what << " own " << own << " at " << x << ", " << y;
                }
            }
        }
    };
    same("first");
    f.set(200, 150, 0);
    f.set(230, 170, 2);
    same("a drop moved");
    f.set(230, 170, 0);
    f.set(260, 170, 2);
    same("a drop moved along its row");
    f.set(300, 250, 0);
    same("a drop broke");
    f.set(400, 50, 4);
    same("a drop came");
    block(f, 208, 144, 215, 199);
    same("a wall came");
    // A pocket open at one corner: flights bounce to and fro over their
    // own legs, and some stay walled in.
    block(f, 400, 280, 447, 287);
    block(f, 400, 288, 407, 319);
    block(f, 440, 296, 447, 319);
    block(f, 408, 312, 439, 319);
    f.set(420, 300, 1);
    f.set(409, 289, 3);
    same("drops in a pocket");
    f.set(500, 380, 6);  // outside the frame: no flight looks there
    same("a colour changed where no flight goes");
    for (int y = 0; y < kFieldTop; ++y)
        for (int x = 100; x < 140; ++x) f.set(x, y, 0);
    same("a gap in the frame lets flights off the field");
    // 185 drops of one colour: 360 flights each may pass one pixel more
    // often than 16 bits count.
    for (int k = 0; k < 185; ++k) f.set(150 + k % 37, 200 + 2 * (k / 37), 3);
    same("a crowd of one colour");
    f.set(150, 200, 0);
    same("one of the crowd broke");
}

// The counts come out the same when the work of a field is spread over
// several calls, a few drops at a time.
TEST(CpuPlanner, ThreatCountsMadeAFewDropsAtATimeAreTheWholeCounts) {
    Field f = framed();
    for (int k = 0; k < 9; ++k) f.set(40 + 50 * k, 30 + 31 * k, 1 + k % 4);
    ThreatKeeper whole, spread;
    auto same = [&](const char* what) {
        whole.update(f);
        int calls = 1;
        while (!spread.update(f, {}, 2)) ++calls;
        EXPECT_GT(calls, 1) << what;
        for (int own = 1; own <= 4; ++own)
            for (int y = 0; y < 400; y += 2)
                for (int x = 0; x < 640; x += 2)
                    ASSERT_EQ(spread.danger({x, y}, own), whole.danger({x, y}, own))
                        << what << " at " << x << ", " << y;
    };
    same("first");
    for (int k = 0; k < 9; k += 2) f.set(40 + 50 * k, 30 + 31 * k, 0);
    for (int k = 0; k < 5; ++k) f.set(60 + 70 * k, 300 - 40 * k, 4 - k % 4);
    same("drops went and came");
}

// A few drops changed at a time are counted into a block only once it is
// read: blocks read now and then, blocks left behind by more changes than
// are kept, counts made whole over blocks of every age, and the wider
// counts taken up while blocks lag, all as counted afresh.
TEST(CpuPlanner, ThreatCountsReadAFewSpotsAtATimeAreThoseMadeAfresh) {
    Field f = framed();
    block(f, 208, 144, 215, 199);  // flights that bounce come back over their own legs
    const Point homes[] = {{60, 40}, {120, 300}, {400, 60}, {460, 280}, {250, 100}, {300, 250}, {30, 200}, {200, 20}};
    for (int k = 0; k < 8; ++k) f.set(homes[k].x, homes[k].y, 1 + k % 4);
    ThreatKeeper kept;
    XorShift rng(9);
    auto spots = [&](const char* what, int own, int n) {
        const std::vector<std::uint16_t> fresh = threat_map(f, own);
        for (int i = 0; i < n; ++i) {
            const Point p{kFieldLeft - 1 + rng.below(kFieldRight - kFieldLeft + 3),
                          kFieldTop - 1 + rng.below(kFieldBottom - kFieldTop + 3)};
            ASSERT_EQ(kept.danger(p, own), fresh[static_cast<std::size_t>(p.y * 640 + p.x)])
                << what << " own " << own << " at " << p.x << ", " << p.y;
        }
    };
    auto whole = [&](const char* what, int own, bool settle) {
        if (settle) kept.settle(own);
        const std::vector<std::uint16_t> fresh = threat_map(f, own);
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x)
                ASSERT_EQ(kept.danger({x, y}, own), fresh[static_cast<std::size_t>(y * 640 + x)])
                    << what << " own " << own << " at " << x << ", " << y;
    };
    kept.update(f);
    spots("first", 1, 20);
    // One drop of colour 2 moved to and fro while only one corner is read:
    // the rest of the field falls behind by more changes than are kept,
    // then is read block by block, or made whole at once.
    for (const bool settle : {false, true}) {
        for (int n = 0; n < 12; ++n) {
            const Point from = n % 2 ? Point{135, 300} : homes[1], to = n % 2 ? homes[1] : Point{135, 300};
            f.set(from.x, from.y, 0);
            f.set(to.x, to.y, 2);
            kept.update(f);
            ASSERT_EQ(kept.danger({10, 10}, 1), threat_map(f, 1)[10 * 640 + 10]) << "move " << n;
        }
        whole(settle ? "far behind, made whole" : "far behind, block by block", settle ? 3 : 1, settle);
    }
    // Blocks a few changes apart, then all made whole at once.
    for (int n = 0; n < 6; ++n) {
        const Point p = homes[n];
        f.set(p.x, p.y, 0);
        f.set(p.x + 7, p.y + 5, 1 + n % 4);
        kept.update(f);
        spots("moved", 1 + n % 4, 8);
    }
    whole("made whole over blocks of every age", 3, true);
    f.set(homes[7].x, homes[7].y, 0);
    kept.update(f);
    spots("a drop broke", 2, 8);
    whole("made whole from the drops there are", 2, true);
    // A drop that came and went with many others: where it was not read
    // meanwhile its flights were taken off before they were counted. Then
    // 185 drops of one colour: the counts go wider while blocks lag.
    f.set(300, 255, 3);
    kept.update(f);
    f.set(300, 255, 0);
    for (int k = 0; k < 9; ++k) f.set(40 + 45 * k, 320, 1);
    kept.update(f);
    for (int k = 0; k < 185; ++k) f.set(150 + k % 37, 200 + 2 * (k / 37), 4);
    kept.update(f);
    spots("a crowd", 2, 12);
    f.set(150, 200, 0);
    kept.update(f);
    whole("one of the crowd broke", 1, false);
}

// The hits kept from plan to plan are those found afresh: drops that came,
// went and changed colour on a flight's way or beside it, for one player
// and then another, many changes at once, and flights that leave the field.
TEST(CpuPlanner, KeptHitsAreThoseFoundAfresh) {
    Field f = framed();
    block(f, 208, 144, 215, 199);
    block(f, 0, 100, 7, 140);  // a gap in the frame
    for (int y = 100; y <= 140; ++y)
        for (int x = 0; x < kFieldLeft; ++x) f.set(x, y, 0);
    // 300, 200 among drops of its own colour, which it passes over.
    const Point mine[] = {{100, 100}, {20, 120}, {300, 200}, {320, 200}, {300, 223}, {277, 200}, {286, 186}};
    for (const Point p : mine) f.set(p.x, p.y, 1);
    f.set(400, 250, 2);
    f.set(150, 300, 3);
    ThreatKeeper kept;
    NearDrops near;
    auto same = [&](const char* what, int own) {
        kept.update(f);
        kept.near_drops(own, near);
        for (const Point p : kept.drops(own)) {
            const std::array<std::vector<Hit>, 360>* got = kept.hits(p, own, near);
            ASSERT_NE(got, nullptr) << what;
            for (int a = 0; a < 360; ++a) {
                std::vector<Hit> want;
                hits_into(f, nullptr, kept.fan(p)->flight(p, a), own, want);
                const std::vector<Hit>& g = (*got)[static_cast<std::size_t>(a)];
                ASSERT_EQ(g.size(), want.size()) << what << " from " << p.x << ", " << p.y << " at " << a;
                for (std::size_t i = 0; i < g.size(); ++i)
                    ASSERT_TRUE(g[i].at == want[i].at && g[i].colour == want[i].colour && g[i].need == want[i].need &&
                                g[i].straight == want[i].straight)
                        << what << " from " << p.x << ", " << p.y << " at " << a << " hit " << i;
            }
        }
    };
    same("first", 1);
    same("nothing changed", 1);
    // 300, 200 flies clear of the gap.
    f.set(400, 250, 0);
    f.set(380, 200, 2);  // on its way at angle 0
    same("a drop came on a flight's way", 1);
    f.set(380, 200, 4);
    same("it changed colour", 1);
    f.set(381, 201, 3);
    same("a drop beside it", 1);
    f.set(380, 200, 0);
    same("one went", 1);
    same("for another player", 3);
    f.set(300, 200, 3);
    same("a drop that changed colour, for its new player", 3);
    same("and back", 1);
    f.set(2, 120, 2);  // off the field, in the gap
    same("a drop where flights leave the field", 1);
    for (int k = 0; k < 300; ++k) f.set(250 + k % 100, 40 + 2 * (k / 100), 2 + k % 3);
    same("more changes than are kept", 1);
    f.set(100, 100, 0);
    f.set(101, 104, 1);
    same("a drop of its own moved", 1);
}

// Shots chosen over fields where the look-ahead decides (nothing breaks
// now), where flights leave the screen through a gap in the frame, among
// strewn walls and where shots break drops: the choices the planner made
// when it kept every quiet shot and searched every map whole. One memory
// serves every plan in turn, as a player's does.
TEST(CpuPlanner, ChoicesOverFixturesAreThoseOfThePlainPlanner) {
    struct Case {
        const char* name;
        Field field;
        int own;
    };
    std::vector<Case> cases;
    {
        Field f = framed();
        block(f, 240, 8, 247, 295);
        f.set(150, 150, 1);
        f.set(400, 250, 2);
        cases.push_back({"a wall between", f, 1});
    }
    {
        Field f = framed();
        for (int y = 100; y < 140; ++y)
            for (int x = 0; x < kFieldLeft; ++x) f.set(x, y, 0);
        block(f, 96, 8, 103, 327);
        f.set(40, 120, 1);
        f.set(300, 200, 3);
        f.set(420, 60, 3);
        cases.push_back({"a gap in the frame", f, 1});
    }
    {
        Field f = framed();
        XorShift strew(77);
        for (int n = 0; n < 300; ++n) {
            const int bx = 1 + strew.below(60), by = 1 + strew.below(40);
            block(f, bx * 8, by * 8, bx * 8 + 7, by * 8 + 7);
        }
        for (int n = 0; n < 24; ++n) {
            const int x = 8 + strew.below(480), y = 8 + strew.below(320);
            if (f.meets(x, y) == Meets::open) f.set(x, y, 1 + n % 3);
        }
        for (int own = 1; own <= 3; ++own) cases.push_back({"strewn walls", f, own});
        Field few = framed();
        for (int y = kFieldTop; y <= kFieldBottom; ++y)
            for (int x = kFieldLeft; x <= kFieldRight; ++x)
                if (is_wall(f.at(x, y))) few.set(x, y, f.at(x, y));
        few.set(20, 20, 1);
        few.set(470, 310, 2);
        cases.push_back({"strewn walls, two drops", few, 1});
    }
    {
        Field f = framed();
        f.set(100, 100, 2);
        f.set(200, 100, 1);
        f.set(300, 100, 1);
        f.set(300, 250, 4);
        cases.push_back({"shots that break", f, 2});
    }
    {
        // Roads of over 65,533 steps, which the road in 16 bits cannot hold:
        // the corridor leads to an open room at the bottom.
        Field f = test_fields::winding_corridor(291);
        f.set(kFieldLeft, kFieldTop, 2);
        f.set(100, 310, 1);
        f.set(400, 310, 1);
        cases.push_back({"a road too long for 16 bits", f, 1});
    }
    // Drop x, y, angle, power, hits, landing x, y, score, candidates, spots looked.
    const std::array<std::array<long, 10>, 8> want = {{
        {150, 150, 296, 240, 0, 254, 289, 100003028, 40, 40},
        {40, 120, 0, 120, 0, 30, 120, -799971, 40, 40},
        {216, 312, 84, 154, 2, 214, 307, 1769, 82, 0},
        {223, 301, 279, 53, 2, 214, 301, 1880, 100, 0},
        {215, 304, 273, 242, 2, 223, 298, 1785, 77, 0},
        {20, 20, 53, 248, 0, 168, 193, -3325, 40, 40},
        {100, 100, 0, 203, 2, 303, 100, 1912, 2, 0},
        {100, 310, 111, 248, 0, 8, 290, -546385, 40, 40},
    }};
    ASSERT_EQ(cases.size(), want.size());
    PlanMemory memory;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        XorShift rng(static_cast<std::uint32_t>(11 + i));
        PlanOptions o;
        o.memory = &memory;
        const PlanResult r = plan_shot(c.field, c.own, rng, o);
        const std::array<long, 10> got = {r.shot.drop.x, r.shot.drop.y,    r.shot.angle,     r.shot.power,
                                          r.shot.hits,   r.shot.landing.x, r.shot.landing.y, r.shot.score,
                                          r.candidates,  r.openings_looked};
        std::string said;
        for (const long v : got) said += std::to_string(v) + ", ";
        EXPECT_EQ(got, want[i]) << c.name << ", own " << c.own << ": {" << said << "}";
        // A plan of its own chooses alike.
        XorShift again(static_cast<std::uint32_t>(11 + i));
        const PlanResult alone = plan_shot(c.field, c.own, again);
        EXPECT_EQ(alone.shot.score, r.shot.score) << c.name;
        EXPECT_EQ(alone.candidates, r.candidates) << c.name;
    }
    // The memory's count of plans wraps round, and the marks of the spots
    // landed on start afresh: the spots of a plan 255 plans before, on
    // another field, do not count.
    PlanMemory kept;
    PlanOptions quick;
    quick.lookahead_spots = 2;
    XorShift first(3);
    const PlanResult fresh = plan_shot(cases[0].field, 1, first, quick);
    quick.memory = &kept;
    for (int n = 0; n <= 255; ++n) {
        XorShift rng(3);
        const bool spots = n % 255 == 0;
        const PlanResult r = plan_shot(spots ? cases[0].field : cases.back().field, spots ? 1 : 2, rng, quick);
        if (!spots) continue;
        EXPECT_EQ(r.shot.score, fresh.shot.score) << "plan " << n;
        EXPECT_EQ(r.shot.landing, fresh.shot.landing) << "plan " << n;
    }
}

}  // namespace

// The clearance is the Chebyshev distance to the nearest blocked pixel or
// pixel off the field, at most 254, or without the field's edge to the
// nearest blocked pixel alone (254 off the field): over the open field, by
// the frame and in corners, around lone pixels and walls, and among pixels
// blocked at random.
TEST(CpuPlanner, ClearanceIsTheDistanceToTheNearestBlockedPixel) {
    constexpr int w = pc98::kScreenWidth;
    auto plain = [](const std::vector<Point>& blocked, bool edge_blocks, int x, int y) {
        const bool off = x < kFieldLeft || x > kFieldRight || y < kFieldTop || y > kFieldBottom;
        if (off) return edge_blocks ? 0 : 254;
        int d = edge_blocks
                    ? std::min({x - kFieldLeft + 1, kFieldRight + 1 - x, y - kFieldTop + 1, kFieldBottom + 1 - y, 254})
                    : 254;
        for (const Point b : blocked) d = std::min(d, std::max(std::abs(x - b.x), std::abs(y - b.y)));
        return d;
    };
    std::vector<Point> random;
    XorShift rng(5);
    for (int k = 0; k < 3000; ++k)
        random.push_back({kFieldLeft + rng.below(kFieldRight - kFieldLeft + 1),
                          kFieldTop + rng.below(kFieldBottom - kFieldTop + 1)});
    std::vector<Point> wall;
    for (int y = 120; y < 152; ++y)
        for (int x = 200; x < 232; ++x) wall.push_back({x, y});
    const struct {
        const char* what;
        std::vector<Point> blocked;
        int every;  // pixels looked at: every this many along a row
    } cases[] = {
        {"open field", {}, 1},
        {"lone pixels, some by the frame", {{8, 8}, {487, 327}, {300, 8}, {9, 200}, {250, 170}, {251, 171}}, 1},
        {"a wall", wall, 3},
        {"pixels at random", random, 7},
    };
    for (const auto& c : cases) {
        for (const bool edge_blocks : {true, false}) {
            std::vector<std::uint8_t> blocked(static_cast<std::size_t>(w * pc98::kScreenHeight), 0), clear;
            for (const Point b : c.blocked) blocked[static_cast<std::size_t>(b.y * w + b.x)] = 1;
            fill_clearance(blocked, clear, edge_blocks);
            ASSERT_EQ(clear.size(), blocked.size()) << c.what;
            for (int y = 0; y < pc98::kScreenHeight; ++y)
                for (int x = y % c.every; x < w; x += c.every)
                    ASSERT_EQ(clear[static_cast<std::size_t>(y * w + x)], plain(c.blocked, edge_blocks, x, y))
                        << c.what << (edge_blocks ? "" : ", edge left out") << " at " << x << ", " << y;
        }
    }
}

// A pixel's skip is the Chebyshev distance to the nearest enemy drop or
// pixel off the field where that is at most 16, and beyond it at least 16
// and never more than the distance: alone, by the frame and in corners, in
// a crowd, at random over several lists, and with no drops at all; filled
// again over a field filled before, from the field and from lists.
TEST(CpuPlanner, NearDropsTellTheDistanceToTheNearestDrop) {
    auto plain = [](const std::vector<Point>& drops, int x, int y) {
        int d = std::min({x - kFieldLeft + 1, kFieldRight + 1 - x, y - kFieldTop + 1, kFieldBottom + 1 - y});
        for (const Point e : drops) d = std::min(d, std::max(std::abs(x - e.x), std::abs(y - e.y)));
        return d;
    };
    std::vector<Point> random, crowd;
    XorShift rng(11);
    for (int k = 0; k < 40; ++k)
        random.push_back({kFieldLeft + rng.below(kFieldRight - kFieldLeft + 1),
                          kFieldTop + rng.below(kFieldBottom - kFieldTop + 1)});
    for (int k = 0; k < 100; ++k) crowd.push_back({300 + k % 10 * 3, 150 + k / 10 * 2});
    const struct {
        const char* what;
        std::vector<Point> drops;
    } cases[] = {
        {"one in the open", {{250, 170}}},
        {"by the frame and in corners", {{8, 8}, {487, 327}, {487, 8}, {8, 327}, {300, 8}, {9, 200}, {480, 321}}},
        {"a crowd", crowd},
        {"at random", random},
        {"none", {}},
    };
    NearDrops near, listed;
    for (const auto& c : cases) {
        Field f = framed();
        std::array<std::vector<std::size_t>, 3> lists;
        for (std::size_t k = 0; k < c.drops.size(); ++k) {
            const Point e = c.drops[k];
            f.set(e.x, e.y, 2 + static_cast<int>(k % 3));
            lists[k % 3].push_back(static_cast<std::size_t>(e.y * pc98::kScreenWidth + e.x));
        }
        f.set(100, 300, 1);  // its own: no enemy
        near.fill(f, 1);
        for (auto& l : lists) std::sort(l.begin(), l.end());
        const std::array<const std::vector<std::size_t>*, 3> spans{&lists[0], &lists[1], &lists[2]};
        listed.fill(spans);
        for (int y = kFieldTop; y <= kFieldBottom; ++y)
            for (int x = kFieldLeft; x <= kFieldRight; ++x) {
                const int want = plain(c.drops, x, y);
                for (const NearDrops* n : {&near, &listed}) {
                    const int got = n->skip({x, y});
                    if (want <= 16) {
                        ASSERT_EQ(got, want) << c.what << " at " << x << ", " << y;
                    } else {
                        ASSERT_TRUE(got >= 16 && got <= want) << c.what << " at " << x << ", " << y << ": " << got;
                    }
                }
            }
        for (const Point off : {Point{7, 100}, Point{488, 100}, Point{100, 7}, Point{100, 328}, Point{-5, -5}})
            ASSERT_EQ(near.skip(off), 0) << c.what;
    }
}

// Plain moves handed out a stretch at a time are the steps the probing walk
// makes: every angle from starts in the open, by walls, on a pixel between
// colours and walled in.
TEST(CpuPlanner, ClearedWalksMakeTheStepsOfTheProbingWalk) {
    Field f = walled();
    const std::vector<std::uint8_t> clear = clearance(f);
    EXPECT_EQ(clear[static_cast<std::size_t>(100 * pc98::kScreenWidth + 8)], 1);
    EXPECT_EQ(clear[static_cast<std::size_t>(100 * pc98::kScreenWidth + 5)], 0);
    EXPECT_EQ(clear[static_cast<std::size_t>(100 * pc98::kScreenWidth + 100)], 93);  // the frame at 7
    const Point starts[] = {{100, 100}, {199, 150}, {9, 9}, {320, 60}, {403, 211}, {486, 326}};
    for (const Point p : starts) {
        for (int a = 0; a < 360; ++a) {
            std::vector<Step> probed, cleared;
            auto keep = [](std::vector<Step>& into) {
                return [&into](const Step& s) {
                    into.push_back(s);
                    return true;
                };
            };
            const bool probed_ok = walk_flight(f, p, a, 255, keep(probed));
            const bool cleared_ok = walk_flight_cleared(f, clear.data(), p, a, 255, keep(cleared), keep(cleared));
            ASSERT_EQ(probed_ok, cleared_ok) << p.x << "," << p.y << " at " << a;
            ASSERT_EQ(probed.size(), cleared.size()) << p.x << "," << p.y << " at " << a;
            for (std::size_t i = 0; i < probed.size(); ++i) {
                ASSERT_TRUE(probed[i].x == cleared[i].x && probed[i].y == cleared[i].y &&
                            probed[i].need == cleared[i].need && probed[i].bounce == cleared[i].bounce)
                    << p.x << "," << p.y << " at " << a << " step " << i;
            }
        }
    }
}

// A flight kept as legs is the walk's steps: the same targets, needs and
// bounces, the same landing at every power, the same hits, found with the
// stretches far from any drop passed over (the drops found on the field or
// kept by the threat counts); from starts in the open, by
// walls, at the frame, on a pixel between colours and walled in, with and
// without the walls' clearance, and with the clearance of the walls alone
// (the legs keep their plain moves off the frame themselves).
TEST(CpuPlanner, LegsHoldTheStepsOfTheWalk) {
    Field f = walled();
    // Enemy drops in the open, against walls and the frame, in corners.
    const Point enemies[] = {{150, 100}, {232, 130}, {8, 8}, {487, 327}, {487, 150}, {300, 59}, {120, 327}, {199, 150}};
    for (const Point e : enemies) f.set(e.x, e.y, 2);
    f.set(260, 100, 1);  // own: passed over
    const std::vector<std::uint8_t> clear = clearance(f), clear_inside = clearance(f, false);
    NearDrops near, listed;
    near.fill(f, 1);
    // As the planner has them: from the drops the threat counts keep.
    ThreatKeeper kept;
    kept.update(f);
    kept.near_drops(1, listed);
    const Point starts[] = {{100, 100}, {198, 150}, {9, 9}, {320, 60}, {403, 211}, {486, 326}, {260, 100}};
    for (const Point p : starts) {
        for (const std::uint8_t* with :
             std::array<const std::uint8_t*, 3>{nullptr, clear.data(), clear_inside.data()}) {
            for (int a = 0; a < 360; ++a) {
                const Path steps = trace(f, p, a, 255);
                std::vector<Leg> legs;
                const bool ok = trace_legs(f, with, p, a, 255, legs, [](const Step&, Point) {});
                const Flight flight{p, legs, !ok};
                std::vector<Step> made;
                for (const Leg& l : legs) {
                    for (int i = 1; i <= l.steps(); ++i) {
                        const Point t = l.target(i);
                        made.push_back({static_cast<std::int16_t>(t.x), static_cast<std::int16_t>(t.y),
                                        static_cast<std::int16_t>(l.need0 + i), l.bounce && i == l.steps()});
                    }
                }
                const std::string at = std::to_string(p.x) + "," + std::to_string(p.y) + " at " + std::to_string(a);
                ASSERT_EQ(flight.stuck, steps.stuck) << at;
                ASSERT_EQ(made.size(), steps.steps.size()) << at;
                for (std::size_t i = 0; i < made.size(); ++i) {
                    const Step &m = made[i], &s = steps.steps[i];
                    ASSERT_TRUE(m.x == s.x && m.y == s.y && m.need == s.need && m.bounce == s.bounce)
                        << at << " step " << i;
                }
                ASSERT_EQ(flight.last_need(), steps.steps.empty() ? 0 : steps.steps.back().need) << at;
                for (int power = -1; power <= 256; ++power)
                    ASSERT_EQ(flight.landing(power), steps.landing(power)) << at << " power " << power;
                const std::vector<Hit> want = hits_along(f, steps, 1);
                for (const NearDrops* n : std::array<const NearDrops*, 3>{nullptr, &near, &listed}) {
                    std::vector<Hit> got;
                    hits_into(f, n, flight, 1, got);
                    ASSERT_EQ(got.size(), want.size()) << at;
                    for (std::size_t i = 0; i < got.size(); ++i) {
                        ASSERT_TRUE(got[i].at == want[i].at && got[i].colour == want[i].colour &&
                                    got[i].need == want[i].need && got[i].straight == want[i].straight)
                            << at << " hit " << i;
                    }
                }
            }
        }
    }
}
