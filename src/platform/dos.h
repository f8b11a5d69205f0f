#pragma once
// MS-DOS services the game calls through INT 21h.
#include <cstdint>

#include "machine/vectors.h"

namespace platform {

using FarPtr = pc98::FarPtr;
using InterruptHandler = pc98::Routine;

void dos_direct_out(std::uint8_t byte);                    // 06h, DL = byte
std::uint8_t dos_direct_in();                              // 06h, DL = FFh: a waiting character or 0
std::uint8_t dos_getch_raw();                              // 07h: wait, no echo, no break check
std::uint8_t dos_getch();                                  // 08h: wait, no echo
std::uint8_t dos_getche();                                 // 01h: wait, echo
std::uint8_t dos_input_status();                           // 0Bh: FFh when a character waits
void dos_flush_input();                                    // 0Ch, AL = 0
FarPtr dos_get_vector(std::uint8_t vector);                // 35h
void dos_set_vector(std::uint8_t vector, FarPtr handler);  // 25h
// The far address by which a routine of the program is known.
FarPtr far_address(InterruptHandler routine);
[[noreturn]] void dos_exit(std::uint8_t status);  // 4Ch

}  // namespace platform
