/*
 * Keeps one clock event pending, its id doubling as the armed flag.
 */
#include "machine/interval_timer.h"

namespace pc98 {

void IntervalTimer::reset() {
    event_ = 0;
    due_ = 0;
}

void IntervalTimer::request(std::uint16_t count, std::function<void()> on_due) {
    if (event_) clock_.cancel(event_);
    due_ = clock_.now() + Nanos{count} * kTimerStep;
    event_ = clock_.schedule(due_, EventKind::interval_timer, [this, on_due = std::move(on_due)] {
        // Cleared first, so on_due can request again without cancelling the running event.
        event_ = 0;
        on_due();
    });
}

}  // namespace pc98
