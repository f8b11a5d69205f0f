#pragma once
// Holds the machine's virtual clock to the host's wall clock: the machine
// runs ahead freely between its waits and the pacer sleeps (never spins)
// until wall time has caught up with the moment it has reached.
#include <cstdint>
#include <ctime>

#include "machine/clock.h"

namespace host::sdl {

class WallPacer {
public:
    // Wall time now and virtual time `virtual_now` are the same moment.
    void start(pc98::Nanos virtual_now);
    // Sleeps until wall time reaches virtual time t. When the host has
    // fallen far behind (a suspended process, a window being dragged) the
    // machine does not rush to catch up: the two clocks are tied anew.
    void wait_until(pc98::Nanos t);
    // Wall time minus virtual time t, in nanoseconds: how late t is.
    std::int64_t lateness(pc98::Nanos t) const;

    static std::int64_t wall_now();

private:
    std::int64_t origin_wall_ = 0;  // wall nanoseconds at virtual time 0
};

// Lateness past which the clocks are tied anew.
constexpr std::int64_t kResyncNanos = 250'000'000;

}  // namespace host::sdl
