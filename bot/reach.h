#pragma once
// The breadth-first search over the field from the enemy drops, made once a
// plan, into storage kept from one plan to the next.
#include <cstdint>
#include <vector>

#include "bot/flight.h"

namespace bot {

// Steps along open pixels of the field (four ways) from each pixel to the
// nearest enemy drop; -1 where none leads and off the field. Off the field
// `road` is written only when it is not yet the screen's size: hand it the
// same storage each time, or an empty one.
void fill_road(const Field& f, int own, std::vector<std::int32_t>& road, std::vector<std::int32_t>& queue);

// The same in 16 bits a pixel (half the memory to write and read), with
// kNoShortRoad where none leads: false, and `road` of no use, where the
// road comes to 65,533 steps.
constexpr std::uint16_t kNoShortRoad = 0xFFFF;
bool fill_short_road(const Field& f, int own, std::vector<std::uint16_t>& road, std::vector<std::int32_t>& queue);

}  // namespace bot
