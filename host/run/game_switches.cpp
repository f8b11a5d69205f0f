/*
 * Runs the game's own parser on a copy of the command line, collects what it set in the game's
 * globals, then restores those globals.
 */
#include "host/run/game_switches.h"

#include <cstring>

#include "src/app/options.h"

namespace host {

GameSwitches read_game_switches(const std::vector<std::string>& args) {
    const std::uint8_t players = gloobix::player_count;
    const std::uint8_t drops = gloobix::drops_per_player;
    char round[gloobix::kRoundNameSize];
    std::memcpy(round, gloobix::round_name, sizeof round);
    // The parser takes char* while args is const; these strings must outlive the argv pointers
    // into them.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    gloobix::parse_options(static_cast<int>(copy.size()), argv.data());
    GameSwitches s;
    s.players = gloobix::player_count;
    s.round_file = gloobix::round_name;
    gloobix::player_count = players;
    gloobix::drops_per_player = drops;
    std::memcpy(gloobix::round_name, round, sizeof round);
    return s;
}

}  // namespace host
