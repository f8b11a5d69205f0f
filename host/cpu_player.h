#pragma once
// Computer players: an input source that watches the shown page at every
// frame and plays a seat through the keypad, as a person would. The game
// does not know it is there.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "machine/machine.h"

namespace host {

enum class CpuLevel { none, full, random };

struct CpuSeats {
    std::array<CpuLevel, 4> level{};  // index = player number - 1
    bool any() const;
};

struct CpuListResult {
    CpuSeats seats;
    std::string error;  // why the list is malformed; empty when it is fine
};

// "all", or player numbers 1-4 separated by commas, each optionally with a
// level ("2:random"); "all:random" gives every seat that level.
CpuListResult parse_cpu_list(const std::string& list);

struct CpuSettings {
    CpuSeats seats;
    std::uint16_t seed = 0;          // the run's seed: the players' own generator starts from it
    bool press_closing_key = false;  // press a key for the closing wait once a winner is shown
    std::string stats_file;          // where to write the players' figures at the end; empty: nowhere
};

class CpuPlayers {
public:
    virtual ~CpuPlayers() = default;
    // Writes the figures to the stats file, if one was named; false when it cannot be written.
    virtual bool write_stats() = 0;
};

// Hooks the players onto the machine's frames; call after the machine's reset.
std::unique_ptr<CpuPlayers> start_cpu_players(pc98::Machine& m, const CpuSettings& settings);

}  // namespace host
