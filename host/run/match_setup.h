#pragma once
// A match as a person sets it up: players, drops, the round and who plays
// each seat. The one table of choices behind the window's set-up screen,
// the page's form and the switches: what each may be, what it starts at,
// and the command line it makes.
#include <array>
#include <string>
#include <vector>

#include "bot/seats.h"

namespace host {

inline constexpr int kFewestPlayers = 2, kMostPlayers = 4;
inline constexpr int kFewestDrops = 1, kMostDrops = 16;

// What a seat can be set to, in the order a person steps through them:
// a person (Level::none), then the computer from the weakest up.
inline constexpr std::array<bot::Level, 4> kSeatChoices = {bot::Level::none, bot::Level::easy, bot::Level::normal,
                                                           bot::Level::full};
// What a computer seat starts at when a person makes it one.
inline constexpr bot::Level kComputerChoice = bot::kDefaultLevel;

// A seat's choice in words: "person" or the level's name.
std::string seat_word(bot::Level l);
// The same read back; false when `word` names no choice.
bool seat_from_word(const std::string& word, bot::Level& l);

struct MatchSetup {
    int players = 2;
    int drops = 3;
    // Empty: the built-in round; a bare name is an installed round
    // ("maze"), anything else the path of a round file.
    std::string round;
    std::array<bot::Level, 4> seats{};  // none: a person

    // Every value within its choices (a remembered set-up may be stale).
    void clamp();
    // The switches and host options that play it: /Pn /Dn [/Rround] [--cpu=...].
    std::vector<std::string> args() const;
    bool any_computer() const;
};

// The table as text for the page's form: one choice a line,
// "players 2 4 2", "drops 1 16 3", "seat person", "seat easy", ...,
// "computer normal".
std::string choices_text();

}  // namespace host
