#pragma once
// Breadth-first searches over the field from the enemy drops, made once a
// plan, into storage kept from one plan to the next.
#include <cstdint>
#include <vector>

#include "bot/flight.h"

namespace bot {

// By pixel, the fewest moves from an enemy drop (not of colour `own`): a
// move takes a drop at most one pixel along each axis, and never into a
// wall unless a pixel of the in-between colours stands beside it. Off the
// screen nothing stands; a flight that leaves it may come back at any other
// edge, so every edge pixel is two moves from the first one reached. No
// shot goes further than kReachHorizon moves: pixels none reaches within
// fewer hold kReachHorizon, a bound from below all the same. `queue` is
// scratch.
constexpr std::uint8_t kReachHorizon = 255;
void fill_reach(const Field& f, int own, std::vector<std::uint8_t>& reach, std::vector<std::int32_t>& queue);

// Steps along open pixels of the field (four ways) from each pixel to the
// nearest enemy drop; -1 where none leads and off the field.
void fill_road(const Field& f, int own, std::vector<std::int32_t>& road, std::vector<std::int32_t>& queue);

}  // namespace bot
