#pragma once
// Whether the game will play a round file or fall back on its built-in
// round, which it does without a word: the page says so. The game's own
// loader decides; this only puts the answer in words.
#include <cstdint>
#include <string>
#include <vector>

namespace host::web {

// Empty when the game takes the file, else why not, in a few words. Resets
// the machine to read the file through it; a round the game takes is left
// in force, as the game is about to load it anyway.
std::string round_file_problem(const std::vector<std::uint8_t>& bytes);

}  // namespace host::web
