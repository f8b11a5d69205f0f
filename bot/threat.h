#pragma once
// What the field holds for one side: where its drops and the enemy's stand,
// how far the open road leads to the enemy, and where the enemy's lines run.
#include <cstdint>
#include <functional>
#include <vector>

#include "bot/flight.h"

namespace bot {

std::size_t index_of(Point p);
bool on_screen(Point p);

// The drops of colour `own`, and those of every other player, row by row.
std::vector<Point> own_drops(const Field& f, int own);
std::vector<Point> enemy_drops(const Field& f, int own);

// Steps along open pixels (four ways) from each pixel to the nearest enemy
// drop; -1 where none leads.
std::vector<int> road_distance(const Field& f, int own);

// How many (enemy drop, angle) flights pass over each pixel: the danger of
// standing there.
// `poll` is called once for each enemy drop.
std::vector<std::uint16_t> threat_map(const Field& f, int own, const std::function<void()>& poll = {});

}  // namespace bot
