#pragma once
// Computer players: a key source that watches the shown page at every frame
// and plays a seat through the keypad, as a person would. The game does not
// know it is there.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bot/seats.h"
#include "host/input/key_feed.h"
#include "host/input/key_source.h"
#include "machine/machine.h"

namespace bot {

struct Settings {
    Seats seats;
    std::uint16_t seed = 0;          // the run's seed: the players' own generator starts from it
    bool press_closing_key = false;  // press a key for the closing wait once a winner is shown
    std::string stats_file;          // where to write the players' figures at the end; empty: nowhere
    // The run's stop check, called now and then while a player thinks: it
    // ends the run by throwing, as the front end's pacer does.
    std::function<void()> poll_stop;
};

class ComputerPlayers {
public:
    virtual ~ComputerPlayers() = default;
    // Writes the figures to the stats file, if one was named, whole or not
    // at all; empty, or why it could not be written.
    virtual std::string write_stats() = 0;
};

// Hooks the players onto the machine's frames, their keys going through
// `feed`; call after the machine's reset.
std::unique_ptr<ComputerPlayers> start_computer_players(pc98::Machine& m, host::input::KeyFeed& feed,
                                                        const Settings& settings);

// What the --cpu and --cpu-stats options ask for, read here alone.
struct Request {
    std::string cpu;         // the seat list as given; empty: no computer players
    std::string stats_file;  // --cpu-stats
    int players_in_match = 2;
    bool press_closing_key = false;
};

struct Entry {
    std::unique_ptr<host::input::KeySource> players;  // null when none play
    std::string refusal;                              // the one line refusing the run, or empty
};

// The computer players as a key source (started with the run's seed once
// the run attaches it, their figures written when it finishes), or the line
// that refuses the run: a malformed list, a seat that does not play in the
// match, figures asked for with nobody to make them.
Entry computer_players(const Request& request);

}  // namespace bot
