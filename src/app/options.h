#pragma once
// The command-line switches /P, /D and /R and the settings they set.
#include <cstdint>

namespace gloobix {

constexpr int kRoundNameSize = 80;

extern std::uint8_t player_count;        // 2-4, default 2
extern std::uint8_t drops_per_player;    // 1-16, default 3
extern char round_name[kRoundNameSize];  // at most 79 characters, default empty

void parse_options(int argc, char** argv);

}  // namespace gloobix
