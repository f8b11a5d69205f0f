// How close the paced clock keeps `delay` to wall time: each delay's end is
// compared with the wall moment its virtual end stands for.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "host/sdl/wall_pacer.h"
#include "machine/machine.h"
#include "src/platform/delay.h"

namespace {

void BM_paced_delay(benchmark::State& state) {
    pc98::Machine& m = pc98::machine();
    m.reset();
    host::sdl::WallPacer pacer;
    pacer.start(m.clock.now());
    m.clock.set_pacer([&pacer](pc98::Nanos now) { pacer.wait_until(now); }, pc98::kMilli);
    const auto ms = static_cast<std::uint16_t>(state.range(0));
    std::vector<double> late_us;
    for (auto _ : state) {
        platform::delay(ms);
        late_us.push_back(static_cast<double>(pacer.lateness(m.clock.now())) / 1000.0);
    }
    std::sort(late_us.begin(), late_us.end());
    state.counters["median_late_us"] = late_us[late_us.size() / 2];
    state.counters["worst_late_us"] = late_us.back();
    state.counters["earliest_us"] = late_us.front();
}
BENCHMARK(BM_paced_delay)->Arg(1)->Arg(5)->Arg(30)->Iterations(400)->UseRealTime();

}  // namespace
