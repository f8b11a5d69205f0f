#pragma once
// The words for a round file the game will not take. The game then plays its
// built-in field without a word, so the host says why, in the same words
// wherever the run is shown: the terminal and the web page.
#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// Why the game will not take a round file that begins with `head` (`n`
// bytes; what lies past a round file's size is not looked at), in a few
// words that follow the file's name; empty when it takes it.
std::string round_refusal(const std::uint8_t* head, std::size_t n);

// The host's line for a round file the game found as `name` and will not
// take, or an empty string when it takes it.
std::string refused_round_note(const std::string& name, const std::uint8_t* head, std::size_t n);

}  // namespace host
