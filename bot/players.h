#pragma once
// Computer players: an input source that watches the shown page at every
// frame and plays a seat through the keypad, as a person would. The game
// does not know it is there.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "machine/machine.h"

namespace bot {

enum class Level { none, full, random };

struct Seats {
    std::array<Level, 4> level{};  // index = player number - 1
    bool any() const;
};

struct SeatListResult {
    Seats seats;
    std::string error;  // why the list is malformed; empty when it is fine
};

// "all", or player numbers 1-4 separated by commas, each optionally with a
// level ("2:random"); "all:random" gives every seat that level.
SeatListResult parse_seat_list(const std::string& list);

struct Settings {
    Seats seats;
    std::uint16_t seed = 0;          // the run's seed: the players' own generator starts from it
    bool press_closing_key = false;  // press a key for the closing wait once a winner is shown
    std::string stats_file;          // where to write the players' figures at the end; empty: nowhere
};

class ComputerPlayers {
public:
    virtual ~ComputerPlayers() = default;
    // Writes the figures to the stats file, if one was named, whole or not
    // at all; empty, or why it could not be written.
    virtual std::string write_stats() = 0;
};

// Hooks the players onto the machine's frames; call after the machine's reset.
std::unique_ptr<ComputerPlayers> start_computer_players(pc98::Machine& m, const Settings& settings);

}  // namespace bot
