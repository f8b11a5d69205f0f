// The gauge timer alone: frames of a gauge with a known pace go in, the
// moment to press fire comes out, and a gauge that senses the key as the
// game's does stops where it was meant to.
#include "bot/gauge_timer.h"

#include <gtest/gtest.h>

#include <optional>

#include "machine/machine.h"

namespace {

using bot::GaugeTimer;
using pc98::kMicro;
using pc98::kMilli;
using pc98::Nanos;

constexpr Nanos kFrame = pc98::kFrameTime;
constexpr Nanos kLag = 1030 * kMicro;  // from drawing a column to sensing the key

// The bar's length after q steps: up to 255, down to 0, up again ...
int length_after(long q) {
    const long in = q % 510;
    return static_cast<int>(in <= 255 ? in : 510 - in);
}

struct Gauge {
    Nanos t0;    // the moment of step 0
    Nanos step;  // the time a step takes
    long steps_by(Nanos t) const { return t < t0 ? -1 : static_cast<long>((t - t0) / step); }
    // Where the bar stops for a key held from `down` for 2 ms: the first
    // step whose sense falls in the hold.
    int stopped_by(std::uint64_t down_ms) const {
        for (long q = 1;; ++q) {
            const Nanos sense = t0 + q * step + kLag;
            if (sense >= static_cast<Nanos>(down_ms) * kMilli && sense < static_cast<Nanos>(down_ms + 2) * kMilli) {
                return length_after(q);
            }
            if (sense > static_cast<Nanos>(down_ms + 2) * kMilli) return -1;
        }
    }
};

// Frames every kFrame from `from`, until the timer names a press.
std::optional<GaugeTimer::Press> watch(GaugeTimer& timer, const Gauge& g, Nanos from, int power, int& frames) {
    timer.start_turn();
    frames = 0;
    for (Nanos t = from; t < from + 10 * 1000 * kMilli; t += kFrame, ++frames) {
        const long q = g.steps_by(t);
        if (auto p = timer.sight(t, kFrame, q < 0 ? 0 : length_after(q), power)) return p;
    }
    return std::nullopt;
}

TEST(GaugeTimer, PressesSoTheBarStopsAtThePower) {
    const struct {
        Nanos step;
        Nanos start;  // the gauge's step 0, after the first frame looked
        int power;
        bool growing;
    } cases[] = {
        {1040 * kMicro, 3 * kMilli, 128, true},
        {1040 * kMicro, 11 * kMilli, 250, true},
        {1000 * kMicro, 7 * kMilli, 200, true},
        {1190 * kMicro, 2 * kMilli, 90, true},
        {1100 * kMicro, 5 * kMilli, 100, true},
        // Too soon to stop on the way up: on the way down, or the next sweep up.
        {1040 * kMicro, 4 * kMilli, 3, false},
        {1040 * kMicro, 9 * kMilli, 12, false},
    };
    for (const auto& c : cases) {
        GaugeTimer timer;
        const Gauge g{100 * kMilli + c.start, c.step};
        int frames = 0;
        const auto press = watch(timer, g, 100 * kMilli, c.power, frames);
        ASSERT_TRUE(press.has_value()) << c.power;
        EXPECT_EQ(press->growing, c.growing) << c.power;
        const int got = g.stopped_by(press->ms);
        // The press falls between two senses, half a step from each: a
        // millisecond's rounding moves it by at most one column.
        EXPECT_LE(std::abs(got - c.power), 1) << "step " << c.step << " power " << c.power << " pressed at "
                                              << press->ms << " ms after " << frames << " frames";
    }
}

TEST(GaugeTimer, NamesNoPressBeforeTheBarMovesOrItsPaceIsSeen) {
    GaugeTimer timer;
    timer.start_turn();
    EXPECT_FALSE(timer.sight(0, kFrame, 0, 100).has_value()) << "not begun";
    EXPECT_FALSE(timer.watched());
    EXPECT_FALSE(timer.sight(kFrame, kFrame, 16, 100).has_value()) << "one sighting gives no pace";
    EXPECT_TRUE(timer.watched());
    EXPECT_EQ(timer.step_time(), GaugeTimer::kStepGuess);
}

TEST(GaugeTimer, KeepsThePaceAcrossTurnsAndLearnsItsLag) {
    const Gauge g{5 * kMilli, 1080 * kMicro};
    GaugeTimer timer;
    int frames = 0;
    ASSERT_TRUE(watch(timer, g, 0, 240, frames).has_value());
    const Nanos first = timer.step_time();
    EXPECT_NEAR(static_cast<double>(first), 1080.0 * kMicro, 10.0 * kMicro);
    // The next turn starts from what this one showed.
    const Gauge later{2000 * kMilli + 5 * kMilli, 1080 * kMicro};
    timer.start_turn();
    EXPECT_EQ(timer.step_time(), first);
    ASSERT_TRUE(watch(timer, later, 2000 * kMilli, 240, frames).has_value());
    EXPECT_NEAR(static_cast<double>(timer.step_time()), 1080.0 * kMicro, 5.0 * kMicro);
    // Stopping late pulls later presses earlier.
    const double bias = timer.bias_ns();
    timer.learn(242, 240);
    EXPECT_LT(timer.bias_ns(), bias);
}

}  // namespace
