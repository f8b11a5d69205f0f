#pragma once
// The breadth-first search over the field from the enemy drops, made once a
// plan, into storage kept from one plan to the next.
#include <cstdint>
#include <span>
#include <utility>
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

// The steps a spot counts as away where no road leads to it, or off the screen.
constexpr long kNoRoad = 100000;

// A spot to be ranked by how near the enemy it is.
struct RoadSpot {
    Point at;
    std::uint32_t danger;  // at most 65,535
};
// What ranking keeps from one call to the next.
struct RoadMemory {
    std::vector<std::uint16_t> road;
    std::vector<std::int32_t> long_road, queue, met;
    std::vector<std::uint32_t> first;          // by pixel of the field, the first spot standing there (where marked)
    std::vector<std::uint32_t> next, pending;  // by spot
    std::vector<std::int32_t> worth;
    std::vector<std::int32_t> enemy_x, enemy_y;  // over a field with no walls
};
// The `best` of `spots` by worth, danger * 4096 less the steps along the
// open road to the nearest enemy drop (kNoRoad where none leads), into
// `order` first, as (-worth, index) pairs: best first, the earlier of equals
// first; the rest of `order` holds the others in no order (with a worth
// below every one of the best, not always their own). `steps` gets the road's
// steps to each of the best. The road is searched only as far as the best
// need: its further pixels could not be among them; over a field with no
// walls it is the city-block distance to the nearest enemy drop.
void rank_by_road(const Field& f, int own, std::span<const RoadSpot> spots, std::size_t best, RoadMemory& mem,
                  std::vector<std::pair<long, std::uint32_t>>& order, std::vector<long>& steps);

}  // namespace bot
