#pragma once
// The players' figures over a match, and the text of the stats file.
#include <array>
#include <string>

#include "bot/seats.h"

namespace bot {

struct SeatStats {
    long turns = 0, breaking_shots = 0, broken = 0, free_turns = 0, free_breaks = 0;
    long gauge_shots = 0, gauge_abs_error = 0;
};

struct MatchStats {
    int winner = 0;  // 0: none seen, -1: more than one colour left
    long turns = 0;  // every player's turns, computer or not
    std::array<SeatStats, 4> seat{};
    SeatStats& of(int player) { return seat[static_cast<std::size_t>(player - 1)]; }
};

// One line for the match, one for each computer seat.
std::string format_stats(const MatchStats& st, const Seats& seats);
// Written whole or not at all; empty, or why it could not be written.
std::string write_stats_file(const std::string& path, const MatchStats& st, const Seats& seats);

}  // namespace bot
