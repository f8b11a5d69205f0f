#pragma once
// 256-scaled sine and cosine by whole degree.
#include <cstdint>

namespace gloobix {

extern const std::int16_t sin_table[360];
extern const std::int16_t cos_table[360];

// The table entry for 0-359; 360 for any other angle.
std::int16_t sin_deg(std::int16_t angle);
std::int16_t cos_deg(std::int16_t angle);

}  // namespace gloobix
