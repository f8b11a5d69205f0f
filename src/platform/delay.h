#pragma once
#include <cstdint>

namespace platform {

// Busy wait of `ms` milliseconds; interrupts keep being served meanwhile.
void delay(std::uint16_t ms);

}  // namespace platform
