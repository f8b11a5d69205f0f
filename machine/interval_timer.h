#pragma once
// The BIOS interval timer (INT 1Ch AH=02h): one request at a time to call
// a routine once, a count of 10 ms steps from the moment of the request.
// The call runs as an interrupt.
#include <cstdint>
#include <functional>

#include "machine/clock.h"

namespace pc98 {

constexpr Nanos kTimerStep = 10 * kMilli;

class IntervalTimer {
public:
    explicit IntervalTimer(Clock& clock) : clock_(clock) {}

    void reset();

    // A new request replaces the one pending. `on_due` runs `count` steps
    // from now; a count of 0 is due now and runs as soon as time passes.
    void request(std::uint16_t count, std::function<void()> on_due);

    bool armed() const { return event_ != 0; }
    Nanos due() const { return due_; }

private:
    Clock& clock_;
    std::uint64_t event_ = 0;
    Nanos due_ = 0;
};

}  // namespace pc98
