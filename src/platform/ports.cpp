/*
 * Forwards port reads, writes and waits to the one machine object, so wait_port holds no loop
 * here.
 */
#include "src/platform/ports.h"

#include "machine/machine.h"

namespace platform {

std::uint8_t inp(std::uint16_t port) { return pc98::machine().in(port); }
void outp(std::uint16_t port, std::uint8_t value) { pc98::machine().out(port, value); }
void wait_port(std::uint16_t port, std::uint8_t mask, std::uint8_t want) {
    pc98::machine().wait_port(port, mask, want);
}

}  // namespace platform
