/*
 * Checks a match set-up and turns it into text: switches for the command line, a table for the
 * page's form. Seats are read and written through the same words, so seat_from_word undoes
 * seat_word for each of kSeatChoices. args and any_computer index seats by players, so clamp has
 * to come first for values from outside.
 */
#include "host/run/match_setup.h"

#include <algorithm>

namespace host {

std::string seat_word(bot::Level l) { return l == bot::Level::none ? "person" : bot::level_name(l); }

// Leaves l untouched when no word matches.
bool seat_from_word(const std::string& word, bot::Level& l) {
    for (const bot::Level c : kSeatChoices) {
        if (word == seat_word(c)) {
            l = c;
            return true;
        }
    }
    return false;
}

void MatchSetup::clamp() {
    players = std::clamp(players, kFewestPlayers, kMostPlayers);
    drops = std::clamp(drops, kFewestDrops, kMostDrops);
    // An unlisted level becomes a computer at the default level, not a person.
    for (bot::Level& s : seats) {
        if (std::find(kSeatChoices.begin(), kSeatChoices.end(), s) == kSeatChoices.end()) s = kComputerChoice;
    }
}

bool MatchSetup::any_computer() const {
    for (int p = 0; p < players; ++p) {
        if (seats[static_cast<std::size_t>(p)] != bot::Level::none) return true;
    }
    return false;
}

std::vector<std::string> MatchSetup::args() const {
    std::vector<std::string> a = {"/P" + std::to_string(players), "/D" + std::to_string(drops)};
    if (!round.empty()) a.push_back("/R" + round);
    std::string cpu;
    // Seats are numbered from 1 here: a person, then easy, then full gives --cpu=2:easy,3:full.
    for (int p = 1; p <= players; ++p) {
        const bot::Level l = seats[static_cast<std::size_t>(p - 1)];
        if (l == bot::Level::none) continue;
        cpu += (cpu.empty() ? "" : ",") + std::to_string(p) + ":" + bot::level_name(l);
    }
    if (!cpu.empty()) a.push_back("--cpu=" + cpu);
    return a;
}

std::string choices_text() {
    std::string t = "players " + std::to_string(kFewestPlayers) + " " + std::to_string(kMostPlayers) + " " +
                    std::to_string(MatchSetup{}.players) + "\n";
    t += "drops " + std::to_string(kFewestDrops) + " " + std::to_string(kMostDrops) + " " +
         std::to_string(MatchSetup{}.drops) + "\n";
    for (const bot::Level c : kSeatChoices) t += "seat " + seat_word(c) + "\n";
    t += "computer " + seat_word(kComputerChoice) + "\n";
    return t;
}

}  // namespace host
