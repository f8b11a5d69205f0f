/*
 * Holds the integer sine and cosine tables, scaled by 256, to three rules. Chosen angles go
 * through the lookup functions, the whole range 0 to 359 is recomputed from the floating-point
 * sine, and angles outside it must give 360, which cannot be mistaken for an entry since those
 * stay within -256 to 256.
 */
#include "src/match/angle_tables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(AngleTables, TellingRows) {
    struct Row {
        int d, sin, cos;
    };
    const Row rows[] = {{0, 0, 256},       {1, 4, 255},      {30, 128, 221},  {45, 181, 181},   {60, 221, 128},
                        {69, 239, 91},     {90, 256, 0},     {111, 239, -91}, {150, 128, -221}, {180, 0, -256},
                        {210, -128, -221}, {249, -239, -91}, {270, -256, 0},  {291, -239, 91},  {359, -4, 255}};
    for (const Row& r : rows) {
        EXPECT_EQ(gloobix::sin_deg(static_cast<std::int16_t>(r.d)), r.sin) << r.d;
        EXPECT_EQ(gloobix::cos_deg(static_cast<std::int16_t>(r.d)), r.cos) << r.d;
    }
}

// Every entry is 256 sin(d) moved 0.01 away from zero and truncated, and the
// cosine is the sine a quarter turn on.
TEST(AngleTables, AllEntriesFollowTheRule) {
    for (int d = 0; d < 360; ++d) {
        const double v = 256.0 * std::sin(d * M_PI / 180.0);
        // Without the nudge 256 sin(30), which floating point leaves just under 128, would
        // truncate to 127.
        const double nudged = v > 0 ? v + 0.01 : v < 0 ? v - 0.01 : 0.0;
        EXPECT_EQ(gloobix::sin_table[d], static_cast<int>(nudged)) << d;
        EXPECT_EQ(gloobix::cos_table[d], gloobix::sin_table[(d + 90) % 360]) << d;
    }
}

TEST(AngleTables, AnglesOutOfRangeGive360) {
    for (int a : {-1, 360, -360, 32767, -32768}) {
        EXPECT_EQ(gloobix::sin_deg(static_cast<std::int16_t>(a)), 360) << a;
        EXPECT_EQ(gloobix::cos_deg(static_cast<std::int16_t>(a)), 360) << a;
    }
}

}  // namespace
