/*
 * Waits by moving the machine's clock forward, milliseconds converted to nanoseconds.
 */
#include "src/platform/delay.h"

#include "machine/machine.h"

namespace platform {

void delay(std::uint16_t ms) { pc98::machine().clock.advance(pc98::Nanos{ms} * pc98::kMilli); }

}  // namespace platform
