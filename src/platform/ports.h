#pragma once
// I/O port access, as the compiler's inp/outp gave it.
#include <cstdint>

namespace platform {

std::uint8_t inp(std::uint16_t port);
void outp(std::uint16_t port, std::uint8_t value);

// The poll loop `while ((inp(port) & mask) != want) {}`: it returns at the
// moment the loop would, having cost what the loop's reads cost, with every
// interrupt served where the loop would have served it; only the reads that
// could not have ended the loop or met an interrupt are not made one by one.
void wait_port(std::uint16_t port, std::uint8_t mask, std::uint8_t want);

}  // namespace platform
