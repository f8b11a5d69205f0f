// The longest the computer player's planning holds up one frame of a paced
// match: the first plan of a 4 x 16 match on the built-in round, where the
// threat counts trace the flights of every drop on the field. The field is
// the picture the built program shows as that plan begins. At once: the
// whole plan in one go; by frames: the longest of the frames the player
// spreads it over (a few drops traced a frame, then the plan itself).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "bot/planner.h"
#include "bot/threat.h"
#include "bot/turn.h"
#include "host/media/png.h"

namespace {

// The first key of the match (seed 1) ends the first player's thinking time;
// a shot is of the screen before a key of the same moment.
constexpr int kFirstKeyMs = 11042;

const bot::Field& first_plan_field() {
    static const bot::Field field = [] {
        const std::string png = std::string("/tmp/gloobix-plan-stall-") + std::to_string(::getpid()) + ".png";
        const std::string cmd = std::string("cd '") + GLOOBIX_BUILD_DIR + "' && '" + GLOOBIX_BINARY +
                                "' --headless /P4 /D16 --cpu=all:full --seed=1 --shot=" + std::to_string(kFirstKeyMs) +
                                ":" + png + " --until=" + std::to_string(kFirstKeyMs + 1) + " >/dev/null 2>&1";
        host::media::IndexedImage img;
        if (std::system(cmd.c_str()) != 0 || !host::media::read_png(png, img).empty() ||
            img.width != pc98::kScreenWidth || img.height != pc98::kScreenHeight) {
            std::fprintf(stderr, "plan_stall_bench: no picture of the first plan\n");
            std::exit(1);
        }
        std::remove(png.c_str());
        bot::Screen s;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                int c = img.pixels[static_cast<std::size_t>(y * img.width + x)];
                // The flight's view: the lit drop is player 1's, the marker nothing.
                if (c == bot::colour::highlight) c = 1;
                if (c == bot::colour::marker) c = 0;
                s.set(x, y, c);
            }
        return bot::Field(s);
    }();
    return field;
}

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_first_plan_at_once(benchmark::State& state) {
    const bot::Field& f = first_plan_field();
    for (auto _ : state) {
        bot::PlanMemory memory;
        bot::PlanOptions o;
        o.memory = &memory;
        bot::XorShift rng(1);
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bot::plan_shot(f, 1, rng, o));
        state.SetIterationTime(ms_since(t0) / 1000.0);
    }
}
BENCHMARK(BM_first_plan_at_once)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_first_plan_longest_frame(benchmark::State& state) {
    const bot::Field& f = first_plan_field();
    int frames = 0;
    for (auto _ : state) {
        bot::PlanMemory memory;
        double longest = 0;
        frames = 0;
        for (bool done = false; !done;) {
            const auto t0 = std::chrono::steady_clock::now();
            done = memory.threats.update(f, {}, bot::kPlanDropsPerFrame);
            longest = std::max(longest, ms_since(t0));
            ++frames;
        }
        bot::PlanOptions o;
        o.memory = &memory;
        bot::XorShift rng(1);
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bot::plan_shot(f, 1, rng, o));
        longest = std::max(longest, ms_since(t0));
        state.SetIterationTime(longest / 1000.0);
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_first_plan_longest_frame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The threat counts' upkeep of a turn on that field: one drop moved, its
// flights uncounted, traced and counted where it lands, and back.
void BM_threat_counts_one_drop_moved(benchmark::State& state) {
    const bot::Field& f = first_plan_field();
    bot::Field moved = f;
    const std::vector<bot::Point> mine = bot::own_drops(f, 1);
    moved.set(mine.front().x, mine.front().y, 0);
    moved.set(mine.front().x + 3, mine.front().y + 2, 1);
    bot::ThreatKeeper threats;
    threats.update(f);
    bool there = false;
    for (auto _ : state) {
        threats.update(there ? f : moved);
        there = !there;
    }
}
BENCHMARK(BM_threat_counts_one_drop_moved)->Unit(benchmark::kMicrosecond);

}  // namespace
