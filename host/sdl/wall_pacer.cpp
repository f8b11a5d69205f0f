/*
 * Maps virtual time to the monotonic clock through one offset, which start sets and lateness and
 * wait_until read.
 */
#include "host/sdl/wall_pacer.h"

#include <cerrno>
#include <sys/prctl.h>

namespace host::sdl {

std::int64_t WallPacer::wall_now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void WallPacer::start(pc98::Nanos virtual_now) {
    // The kernel may otherwise let a sleep run 50 us long to batch wake-ups.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // Starting at wall 10 s with virtual 3 s gives 7 s, so virtual 5 s falls due at wall 12 s.
    origin_wall_ = wall_now() - static_cast<std::int64_t>(virtual_now);
}

std::int64_t WallPacer::lateness(pc98::Nanos t) const {
    return wall_now() - (origin_wall_ + static_cast<std::int64_t>(t));
}

void WallPacer::wait_until(pc98::Nanos t) {
    const std::int64_t target = origin_wall_ + static_cast<std::int64_t>(t);
    const std::int64_t late = wall_now() - target;
    if (late > kResyncNanos) {
        origin_wall_ += late;
        return;
    }
    // Smaller lateness leaves the origin alone, so the machine catches up by skipping sleeps.
    if (late >= 0) return;
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(target / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(target % 1'000'000'000);
    // The deadline is absolute, so a sleep interrupted by a signal restarts with the same ts and
    // doesn't lengthen.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

}  // namespace host::sdl
