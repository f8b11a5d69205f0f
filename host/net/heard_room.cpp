/*
 * Folds the lines of a peer's connection into the latest known facts and prints those as text.
 * heard takes what the relay says and sent takes what this peer says; both overwrite plain fields,
 * so text can be asked for at any time and leaves out what is still unknown.
 */
#include "host/net/heard_room.h"

#include <algorithm>

#include "host/input/limits.h"

namespace host::net {

void HeardRoom::heard(std::string_view line, std::uint64_t wall_ms) {
    const ReadResult r = read_line(line);
    if (!r.ok()) return;
    const Message& m = r.message;
    switch (m.kind) {
        case Kind::key:
        // The maximum keeps the covered moment from moving back when a line carries an earlier
        // time.
        case Kind::lead: covered_ms_ = std::max(covered_ms_, m.ms); return;
        case Kind::held: covered_ms_ = std::max(covered_ms_, m.ms); return;
        case Kind::room:
            code_ = m.code;
            seats_ = m.seats;
            seats_known_ = true;
            return;
        case Kind::seats:
            seats_ = m.seats;
            seats_known_ = true;
            return;
        case Kind::you: me_ = m.number; return;
        case Kind::begin: begun_ = true; return;
        case Kind::pong: {
            // The ping carried the sender's clock, kept within a key time's range.
            const std::uint64_t now = wall_ms % input::kMaxMs;
            // A ping stamped 1200 and answered at 1250 gives 50. When the clock has wrapped past
            // kMaxMs in between, now is the smaller one and the previous round trip stays.
            if (now >= m.number) rtt_ms_ = static_cast<std::int64_t>(now - m.number);
            return;
        }
        case Kind::note:
        case Kind::error: note_ = m.text; return;
        case Kind::mismatch:
            // m.ms is cut to whole seconds: 12750 is told as second 12.
            note_ = (m.number == me_ ? std::string("this machine") : "peer " + std::to_string(m.number)) +
                    " differs from the room from virtual second " + std::to_string(m.ms / 1000);
            return;
        default: return;
    }
}

void HeardRoom::sent(std::string_view line) {
    if (line.rfind("# open ", 0) == 0) me_ = 1;
}

std::string HeardRoom::text() const {
    std::string s;
    if (!code_.empty()) s += "room " + code_ + "\n";
    if (!address_.empty()) s += "at " + address_ + "\n";
    if (me_ != 0) s += "you " + std::to_string(me_) + "\n";
    if (begun_) s += "begun\n";
    if (seats_known_) {
        for (int i = 0; i < kSeats; ++i) {
            const SeatOwner& o = seats_[static_cast<std::size_t>(i)];
            // Absent seats are skipped but still counted, so the numbers stay those of the seats,
            // from 1.
            if (o.kind == SeatOwner::absent) continue;
            s += "seat " + std::to_string(i + 1) + " ";
            s += o.kind == SeatOwner::peer ? std::to_string(o.id) : o.kind == SeatOwner::computer ? "computer" : "open";
            s += "\n";
        }
    }
    if (rtt_ms_ >= 0) s += "rtt " + std::to_string(rtt_ms_) + "\n";
    // Reaching kMaxMs marks a finished log, so it is tested before the plain number is printed.
    if (covered_ms_ >= input::kMaxMs) {
        s += "log complete\n";
    } else if (covered_ms_ > 0) {
        s += "log " + std::to_string(covered_ms_) + "\n";
    }
    if (!note_.empty()) s += "note " + note_ + "\n";
    return s;
}

}  // namespace host::net
