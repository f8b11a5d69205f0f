#pragma once
// PC-9801 BIOS services the game calls.
#include <cstdint>

#include "src/platform/dos.h"

namespace platform {

// INT 18h AH=04h: the held-key byte of key group `group`.
std::uint8_t bios_key_sense(std::uint8_t group);
// INT 18h AH=42h with CH = mode (C0h: 640 x 400, colour).
void bios_graphics_mode(std::uint8_t mode);
// INT 18h AH=40h / 41h.
void bios_graphics_on();
void bios_graphics_off();
// INT 1Ch AH=02h: call `handler` once, count x 10 ms from now.
void bios_timer_arm(std::uint16_t count, FarPtr handler);

}  // namespace platform
