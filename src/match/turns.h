/*
 * Declares two match calls, each handing back a signed 16-bit value.
 */
#pragma once
#include <cstdint>

namespace gloobix {

std::int16_t play_match();
std::int16_t show_winner(std::uint8_t winner);

}  // namespace gloobix
