#pragma once
// Which seats the computer plays, and how well: the --cpu list.
#include <array>
#include <string>

namespace bot {

// From the strongest down: full makes no mistakes, normal and easy a
// person's (see slips.h), random fires anywhere.
enum class Level { none, full, normal, easy, random };

// A seat named without a level: a match a person can win.
constexpr Level kDefaultLevel = Level::normal;

struct Seats {
    std::array<Level, 4> level{};  // index = player number - 1
    bool any() const;
    Level of(int player) const { return level[static_cast<std::size_t>(player - 1)]; }
};

// The level's name as the list and the figures write it ("" for none).
const char* level_name(Level l);

struct SeatListResult {
    Seats seats;
    std::string error;  // why the list is malformed; empty when it is fine
};

// "all", or player numbers 1-4 separated by commas, each optionally with a
// level ("2:easy"); "all:easy" gives every seat that level, and a seat
// without one plays kDefaultLevel.
SeatListResult parse_seat_list(const std::string& list);

}  // namespace bot
