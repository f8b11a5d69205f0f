/*
 * Each wrapper fills a fresh register set, raises INT 18h or INT 1Ch on the machine, and takes any
 * answer from the registers left behind.
 */
#include "src/platform/bios.h"

#include "machine/machine.h"

namespace platform {

namespace {
pc98::Regs call18(std::uint8_t ah, std::uint8_t al = 0, std::uint16_t cx = 0) {
    pc98::Regs r;
    r.set_ah(ah);
    r.set_al(al);
    r.cx = cx;
    pc98::machine().int18(r);
    return r;
}
}  // namespace

std::uint8_t bios_key_sense(std::uint8_t group) { return call18(0x04, group).ah(); }
// The mode goes in CH, the high byte of CX: C0h becomes CX = C000h.
void bios_graphics_mode(std::uint8_t mode) { call18(0x42, 0, static_cast<std::uint16_t>(mode << 8)); }
void bios_graphics_on() { call18(0x40); }
void bios_graphics_off() { call18(0x41); }

void bios_timer_arm(std::uint16_t count, FarPtr handler) {
    pc98::Regs r;
    r.set_ah(0x02);
    r.cx = count;
    r.bx = handler.offset;
    r.es = handler.segment;
    pc98::machine().int1c(r);
}

}  // namespace platform
