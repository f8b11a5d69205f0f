#pragma once
// I/O port access, as the compiler's inp/outp gave it.
#include <cstdint>

namespace platform {

std::uint8_t inp(std::uint16_t port);
void outp(std::uint16_t port, std::uint8_t value);

}  // namespace platform
