// The --cpu list: any text is a list of seats or an error, and a list that
// is accepted reads the same when written back in its plainest form.
#include <cstdlib>
#include <string>

#include "bot/players.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bot::SeatListResult r = bot::parse_seat_list(text);
    if (!r.error.empty()) {
        // One short line that a terminal shows as it is, whatever was given.
        if (r.error.size() > 120) std::abort();
        for (char c : r.error) {
            if (c < 0x20 || c > 0x7E) std::abort();
        }
        return 0;
    }
    std::string plain;
    for (std::size_t k = 0; k < r.seats.level.size(); ++k) {
        const bot::Level l = r.seats.level[k];
        if (l == bot::Level::none) continue;
        plain += (plain.empty() ? "" : ",") + std::to_string(k + 1) + (l == bot::Level::random ? ":random" : ":full");
    }
    if (plain.empty()) std::abort();  // an accepted list names at least one seat
    const bot::SeatListResult again = bot::parse_seat_list(plain);
    if (!again.error.empty() || again.seats.level != r.seats.level) std::abort();
    return 0;
}
