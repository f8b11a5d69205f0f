/*
 * Renders a match's figures as lines of names and values separated by spaces, and hands the
 * finished text to the file writer in one call.
 */
#include "bot/stats.h"

#include <sstream>

#include "files/atomic_file.h"

namespace bot {

std::string format_stats(const MatchStats& st, const Seats& seats) {
    std::ostringstream out;
    out << "winner " << st.winner << "\n";
    out << "turns " << st.turns << "\n";
    for (int k = 0; k < 4; ++k) {
        const Level l = seats.level[static_cast<std::size_t>(k)];
        // A seat the computer does not play gets no line, so the seats' turns may add up to less
        // than the match's.
        if (l == Level::none) continue;
        const SeatStats& s = st.seat[static_cast<std::size_t>(k)];
        out << "player " << k + 1 << " level " << level_name(l) << " turns " << s.turns << " breaking_shots "
            << s.breaking_shots << " broken " << s.broken << " free_turns " << s.free_turns << " free_breaks "
            << s.free_breaks << " gauge_shots " << s.gauge_shots << " gauge_abs_error " << s.gauge_abs_error << "\n";
    }
    return out.str();
}

std::string write_stats_file(const std::string& path, const MatchStats& st, const Seats& seats) {
    const files::Written w = files::write_whole(path, format_stats(st, seats));
    // An empty result means success, so a failure that carries no reason needs words of its own.
    return w.ok() ? "" : w.reason.empty() ? "cannot be written" : w.reason;
}

}  // namespace bot
