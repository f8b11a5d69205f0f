#pragma once
// Whether the computer players can read the match screen when the game
// draws it in a given font. They tell whose turn it is by the lit turn
// marker, which seats play by the names in the panel, and the end by the
// winner's lines; a font that draws those blank, or draws the marker as it
// draws its blank, leaves them nothing to go by, and the match would wait
// for them until the run's limit.
#include <cstdint>
#include <string>
#include <vector>

namespace bot {

// Empty when they can, or why not in a few words ("its turn marker @ looks
// as its blank"). A file the game itself will not load as a font gets an
// empty answer: the game then ends with its own farewell.
std::string unreadable_font(const std::vector<std::uint8_t>& file);

}  // namespace bot
