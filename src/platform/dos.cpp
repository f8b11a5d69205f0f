/*
 * Wraps INT 21h: call21 loads AH, AL, DX and DS, raises the interrupt on the machine and returns
 * the registers, from which a wrapper picks its result.
 */
#include "src/platform/dos.h"

#include "machine/machine.h"

namespace platform {

namespace {
pc98::Regs call21(std::uint8_t ah, std::uint8_t al = 0, std::uint16_t dx = 0, std::uint16_t ds = 0) {
    pc98::Regs r;
    r.set_ah(ah);
    r.set_al(al);
    r.dx = dx;
    r.ds = ds;
    pc98::machine().int21(r);
    return r;
}
}  // namespace

// FFh cannot be printed this way: function 06h takes DL = FFh as a request for input, which
// dos_direct_in relies on.
void dos_direct_out(std::uint8_t byte) { call21(0x06, 0, byte); }
std::uint8_t dos_direct_in() { return call21(0x06, 0, 0xFF).al(); }
std::uint8_t dos_getch_raw() { return call21(0x07).al(); }
std::uint8_t dos_getch() { return call21(0x08).al(); }
std::uint8_t dos_getche() { return call21(0x01).al(); }
std::uint8_t dos_input_status() { return call21(0x0B).al(); }
void dos_flush_input() { call21(0x0C, 0x00); }

FarPtr dos_get_vector(std::uint8_t vector) {
    const pc98::Regs r = call21(0x35, vector);
    return FarPtr{r.bx, r.es};
}

// The new vector goes in through DS:DX, while dos_get_vector gets the current one back in ES:BX.
void dos_set_vector(std::uint8_t vector, FarPtr handler) { call21(0x25, vector, handler.offset, handler.segment); }

FarPtr far_address(InterruptHandler routine) { return pc98::machine().vectors.address_of(routine); }

void dos_exit(std::uint8_t status) {
    call21(0x4C, status);
    throw pc98::ProgramExit{status};  // not reached: DOS does not come back
}

}  // namespace platform
