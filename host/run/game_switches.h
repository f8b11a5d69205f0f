#pragma once
// What the game will make of its switches (/P, /D, /R), read with its own
// parser before it runs.
#include <string>
#include <vector>

namespace host {

struct GameSwitches {
    int players = 2;
    std::string round_file;  // the file /R names, as the game opens it; empty for the built-in round
};

// `args` is the whole command line, program name first. The game's settings
// are put back afterwards, so the game reads them fresh.
GameSwitches read_game_switches(const std::vector<std::string>& args);

}  // namespace host
