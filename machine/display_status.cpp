/*
 * Works out the status bits from the time passed in, so the blanking needs no events or counters;
 * only the end of a drawing is stored.
 */
#include "machine/display_status.h"

#include <algorithm>

namespace pc98 {

void DisplayStatus::reset() {
    busy_until_ = 0;
    graphics_mode = 0;
    graphics_mode_set = false;
    graphics_shown = false;
}

std::uint8_t DisplayStatus::text_status(Nanos t) const {
    // FIFO empty is always true: nothing is ever queued to the controllers.
    std::uint8_t s = 0x04;
    if (in_vertical_blank(t)) s |= 0x20;
    return s;
}

std::uint8_t DisplayStatus::graphics_status(Nanos t) const {
    std::uint8_t s = text_status(t);
    if (t < busy_until_) s |= 0x08;
    return s;
}

Nanos DisplayStatus::next_change(Nanos t) const {
    const Nanos phase = t % kFrameTime;
    // At 1,000 us the blank is on and ends at 1,611.2; at 2,000 the next change is the frame's
    // end, 17,723.2.
    Nanos next = t - phase + (phase < kBlankTime ? kBlankTime : kFrameTime);
    if (busy_until_ > t) next = std::min(next, busy_until_);
    return next;
}

}  // namespace pc98
