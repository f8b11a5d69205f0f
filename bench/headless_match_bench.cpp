// Whole headless matches, the built program run as a user runs it: wall time
// per match and how many times faster than the machine's own pace it runs
// (virtual time over wall time). The virtual time comes from --report-time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the program in the build folder (where gloob.fnt is); returns the
// virtual milliseconds it reported, or -1 when it failed.
double run_match(const std::vector<std::string>& args) {
    char err_name[] = "/tmp/gloobix-bench-XXXXXX";
    const int err_fd = mkstemp(err_name);
    if (err_fd < 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        dup2(err_fd, 2);
        if (chdir(GLOOBIX_BUILD_DIR) != 0) _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(GLOOBIX_BINARY));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(GLOOBIX_BINARY, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(err_fd);
    std::ifstream in(err_name);
    std::stringstream ss;
    ss << in.rdbuf();
    std::remove(err_name);
    const std::string err = ss.str();
    const std::string key = "gloobix: virtual time ";
    const auto at = err.find(key);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) return -1;
    return std::atof(err.c_str() + at + key.size());
}

void run_benchmark(benchmark::State& state, const std::vector<std::string>& args) {
    double virtual_ms = 0, wall_s = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double v = run_match(args);
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        if (v < 0) {
            state.SkipWithError("the match did not end with status 0 and a reported time");
            return;
        }
        state.SetIterationTime(wall.count());
        virtual_ms += v;
        wall_s += wall.count();
    }
    state.counters["virtual_s"] = virtual_ms / 1000.0 / static_cast<double>(state.iterations());
    state.counters["virtual_over_wall"] = virtual_ms / 1000.0 / wall_s;
}

// Ten virtual minutes at the aiming screen with nobody at the keys: the
// highlight's pulse and its retrace waits are nearly all that runs.
void BM_idle_aiming(benchmark::State& state) {
    run_benchmark(state, {"--headless", "--seed=3", "--until=600000", "--report-time"});
}
BENCHMARK(BM_idle_aiming)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The scripted opening of a full match: shuffle plus eight turns.
void BM_scripted_4x16(benchmark::State& state) {
    const std::string keys = std::string("--input=") + GLOOBIX_SOURCE_DIR + "/bench/match_4x16.keys";
    run_benchmark(state, {"--headless", "/P4", "/D16", keys, "--until=38000", "--report-time"});
}
BENCHMARK(BM_scripted_4x16)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Computer players to the end: a short match and a full one (players,
// drops, seed). Most of the time goes to the computer players' planning.
void BM_cpu_match(benchmark::State& state) {
    const auto players = std::to_string(state.range(0));
    const auto drops = std::to_string(state.range(1));
    const auto seed = std::to_string(state.range(2));
    run_benchmark(state,
                  {"--headless", "--seed=" + seed, "/P" + players, "/D" + drops, "--cpu=all:full", "--report-time"});
}
BENCHMARK(BM_cpu_match)
    ->Args({2, 3, 1})
    ->Args({4, 16, 4})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
