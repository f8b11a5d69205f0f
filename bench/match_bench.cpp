// The match's own work: single flight steps on a prepared playfield and the
// opening shuffle of a full 4 x 16 match. The machine's clock is virtual
// here as in a headless run, so the times are the host's cost of emulating
// the game, not the game's pace.
#include <benchmark/benchmark.h>

#include <cstring>

#include "machine/machine.h"
#include "src/gfx/planes.h"
#include "src/match/flight.h"
#include "src/match/match_state.h"
#include "src/match/setup.h"
#include "src/platform/clib.h"
#include "tests/support/match_fixture.h"

namespace {

using gloobix::match;

constexpr int kPower = 255;

struct FlightCase {
    int x, y, angle;
};

// Player 1's drop 0 goes back to its start for the next flight; the cost of
// that is a pixel write or two, nothing beside the flight's own.
void aim_again(const FlightCase& c, int power) {
    gloobix::DropSlot& d = match.players[0].drops[0];
    gloobix::put_pixel(d.x, d.y, 0);
    d.x = static_cast<std::int16_t>(c.x);
    d.y = static_cast<std::int16_t>(c.y);
    gloobix::put_pixel(d.x, d.y, 1);
    match.current_player = 0;
    match.players[0].selected = 0;
    match.shot_angle = static_cast<std::int16_t>(c.angle);
    match.shot_power = static_cast<std::int16_t>(power);
}

// One flight of 255 steps at play pace (step_delay 5); the figure that
// matters is the time per step. The cases: a straight line through open
// field; a steep line between the ceiling and the floor that bounces on
// the way; and a shallow one that meets a row of wall blocks.
void BM_flight_step(benchmark::State& state) {
    const auto which = state.range(0);
    testing_support::fresh_match(2, 1);
    match.step_delay = 5;
    testing_support::place_drop(0, 0, 100, 100);
    FlightCase c{100, 100, 0};
    if (which == 1) c = {100, 100, 80};
    if (which == 2) {
        // The line sinks into the block at x 240 and bounces off its floor.
        c = {100, 200, 5};
        for (int x = 160; x < 480; x += 40) testing_support::wall_block(x, 180);
    }
    aim_again(c, kPower);
    gloobix::fly_drop();
    if ((match.shot_angle != c.angle) != (which != 0))
        state.SkipWithError("the flight does not bounce as its case says");
    for (auto _ : state) {
        aim_again(c, kPower);
        gloobix::fly_drop();
    }
    state.counters["per_step"] =
        benchmark::Counter(kPower, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(which == 0 ? "open field" : which == 1 ? "ceiling and floor" : "wall blocks");
}
BENCHMARK(BM_flight_step)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The fixed cost of a flight: launch chirp and landing, no step.
void BM_flight_launch(benchmark::State& state) {
    testing_support::fresh_match(2, 1);
    match.step_delay = 5;
    testing_support::place_drop(0, 0, 100, 100);
    for (auto _ : state) {
        aim_again({100, 100, 0}, 0);
        gloobix::fly_drop();
    }
}
BENCHMARK(BM_flight_launch)->Unit(benchmark::kMicrosecond);

// The whole opening of a 4-player, 16-drop match on the built-in round:
// dark palette, placement, board, fade-in and 64 shuffle flights, always
// from seed 42.
void BM_shuffle_4x16(benchmark::State& state) {
    double virtual_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        testing_support::fresh_match(4, 16);
        std::memset(&match, 0, sizeof match);
        platform::c_srand(42);
        const pc98::Nanos start = pc98::machine().clock.now();
        state.ResumeTiming();
        gloobix::setup_match();
        virtual_ms = static_cast<double>(pc98::machine().clock.now() - start) / static_cast<double>(pc98::kMilli);
    }
    state.counters["virtual_ms"] = virtual_ms;
}
BENCHMARK(BM_shuffle_4x16)->Unit(benchmark::kMillisecond);

}  // namespace
