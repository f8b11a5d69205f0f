/*
 * Turns the text of a player list into a level for each seat, and a level into the name that text
 * uses. Parsing runs left to right and stops at the first fault, leaving the seats already filled
 * in the result, so a caller must look at the error before the seats. Level names are matched
 * through level_name, which keeps reading and writing to one spelling.
 */
#include "bot/seats.h"

#include <algorithm>
#include <iterator>

#include "host/input/excerpt.h"

namespace bot {

bool Seats::any() const {
    return std::any_of(level.begin(), level.end(), [](Level l) { return l != Level::none; });
}

const char* level_name(Level l) {
    switch (l) {
        case Level::full: return "full";
        case Level::normal: return "normal";
        case Level::easy: return "easy";
        case Level::random: return "random";
        case Level::none: break;
    }
    return "";
}

SeatListResult parse_seat_list(const std::string& list) {
    SeatListResult r;
    if (list.empty()) {
        r.error = "needs a list of players, e.g. 2,4 or all";
        return r;
    }
    std::size_t pos = 0;
    while (true) {
        const std::size_t comma = list.find(',', pos);
        // After a trailing comma, as in "2,", pos equals the list's size, which substr accepts:
        // the entry comes out empty and is refused below.
        const std::string entry = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        const std::size_t colon = entry.find(':');
        const std::string who = entry.substr(0, colon);
        Level level = kDefaultLevel;
        if (colon != std::string::npos) {
            const std::string name = entry.substr(colon + 1);
            // Level::none is left out, or its empty name would match "2:".
            const Level named[] = {Level::full, Level::normal, Level::easy, Level::random};
            const auto* found =
                std::find_if(std::begin(named), std::end(named), [&](Level l) { return name == level_name(l); });
            if (found == std::end(named)) {
                r.error =
                    "unknown level \"" + host::input::excerpt(name) + "\" (expected full, normal, easy or random)";
                return r;
            }
            level = *found;
        }
        if (who == "all") {
            // The entry equals the whole list only when there is no comma.
            if (list != entry) {
                r.error = "\"all\" stands alone";
                return r;
            }
            r.seats.level.fill(level);
            return r;
        }
        if (who.size() != 1 || who[0] < '1' || who[0] > '4') {
            r.error = who.empty() ? "an empty entry in the list"
                                  : "\"" + host::input::excerpt(who) + "\" is not a player from 1 to 4";
            return r;
        }
        Level& seat = r.seats.level[static_cast<std::size_t>(who[0] - '1')];
        // No entry can set none, so anything else here means an earlier entry took the seat.
        if (seat != Level::none) {
            r.error = "player " + who + " is listed twice";
            return r;
        }
        seat = level;
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return r;
}

}  // namespace bot
