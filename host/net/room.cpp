#include "host/net/room.h"

#include <algorithm>

#include "host/input/limits.h"

namespace host::net {

namespace {

constexpr std::uint32_t kHost = 1;
constexpr std::size_t kMaxHashes = 24 * 60 * 60;

std::string seat_name(int seat) { return "seat " + std::to_string(seat); }

std::string peer_name(std::uint32_t id) { return id == kHost ? "the host" : "peer " + std::to_string(id); }

}  // namespace

Room::Room(std::string code, const Message& open) : code_(std::move(code)), agreement_(open.agreement) {
    seats_ = open.seats;
    // The host's seats are its own, whatever number it wrote for itself.
    for (SeatOwner& s : seats_) {
        if (s.kind == SeatOwner::peer) s.id = kHost;
    }
    peers_[kHost].role = Role::player;
}

std::string Room::room_line() const {
    Message m;
    m.kind = Kind::room;
    m.code = code_;
    m.seats = seats_;
    m.agreement = agreement_;
    return write_line(m);
}

bool Room::seated(std::uint32_t peer) const {
    auto it = peers_.find(peer);
    return it != peers_.end() && it->second.role != Role::joining;
}

// The answer to a ping also tells who is in the room and their round
// trips, so seeing them costs no line of its own.
std::string Room::pong_line(std::uint64_t number) const {
    Message m;
    m.kind = Kind::pong;
    m.number = number;
    for (const auto& [id, p] : peers_) {
        if (p.role != Role::joining) m.peers.push_back({id, p.round_trip_ms});
    }
    return write_line(m);
}

void Room::broadcast(const SharedLine& line, Effects& out, std::uint32_t except) const {
    for (const auto& [id, p] : peers_) {
        if (p.role != Role::joining && id != except) out.sends.push_back({id, line});
    }
}

void Room::send_seats(Effects& out) const {
    Message m;
    m.kind = Kind::seats;
    m.seats = seats_;
    broadcast(write_line(m), out);
}

std::uint32_t Room::join(Effects& out) {
    if (peers_.size() >= kMaxPeers) return 0;
    const std::uint32_t id = next_id_++;
    peers_[id].role = Role::joining;
    out.sends.push_back({id, room_line()});
    return id;
}

std::uint32_t Room::owner_of(int seat) const {
    const SeatOwner& s = seats_[static_cast<std::size_t>(seat - 1)];
    return s.kind == SeatOwner::peer ? s.id : kHost;
}

void Room::close(std::uint32_t peer, const std::string& reason, std::uint64_t now_ms, Effects& out) {
    out.closes.push_back({peer, reason});
    leave(peer, now_ms, out);
}

void Room::append(const Message& m, Effects& out, std::uint32_t from) {
    const SharedLine line = write_line(m);
    // Between two key events only the latest hold matters to anyone who
    // joins later, so the log keeps that one.
    if (m.kind == Kind::held && last_is_held_) {
        log_bytes_ -= log_.back().text().size();
        log_.back() = line;
    } else {
        log_.push_back(line);
    }
    log_bytes_ += line.text().size();
    last_is_held_ = m.kind == Kind::held;
    if (m.kind != Kind::seed) last_ms_ = std::max(last_ms_, m.ms);
    // The sender has it already.
    broadcast(line, out, from);
}

void Room::begin(Effects& out) {
    begun_ = true;
    for (SeatOwner& s : seats_) {
        if (s.kind == SeatOwner::open) s.kind = SeatOwner::computer;
    }
    send_seats(out);
    broadcast("# begin", out);
    Message seed;
    seed.kind = Kind::seed;
    seed.number = agreement_.seed;
    append(seed, out);
}

void Room::take(std::uint32_t from, const Message& m, std::uint64_t now_ms, Effects& out) {
    std::vector<std::uint32_t> back_from;  // players who dropped out and come back now
    for (int seat : m.taken) {
        const auto i = static_cast<std::size_t>(seat - 1);
        const SeatOwner& s = seats_[i];
        // A seat a computer took over from a player who dropped out may be
        // taken back, and so may one whose player is still awaited; the
        // host's own computer seats may not.
        const bool awaited = s.kind == SeatOwner::peer &&
                             std::any_of(holds_.begin(), holds_.end(), [&](const Hold& h) { return h.peer == s.id; });
        if (awaited) back_from.push_back(s.id);
        if (s.kind != SeatOwner::open && !awaited && !(s.kind == SeatOwner::computer && reclaimable_[i])) {
            close(from, seat_name(seat) + " is not offered", now_ms, out);
            return;
        }
    }
    Peer& p = peers_[from];
    p.role = Role::player;
    for (int seat : m.taken) {
        seats_[static_cast<std::size_t>(seat - 1)] = SeatOwner{SeatOwner::peer, from};
        reclaimable_[static_cast<std::size_t>(seat - 1)] = false;
    }
    out.sends.push_back({from, "# you " + std::to_string(from)});
    if (begun_) {
        // Catching up: the log so far, then the seats as they are now, so
        // the lead lines of the past are read as somebody else's.
        out.sends.push_back({from, "# begin"});
        for (const SharedLine& line : log_) out.sends.push_back({from, line});
    }
    send_seats(out);
    for (std::uint32_t gone : back_from) {
        std::erase_if(holds_, [gone](const Hold& h) { return h.peer == gone; });
        if (leader_ != gone) continue;
        // It led when it dropped out: it leads again from the last moment
        // logged, once it has caught up.
        leader_ = from;
        Message lead;
        lead.kind = Kind::lead;
        lead.seat = lead_seat_;
        lead.ms = last_ms_;
        append(lead, out);
    }
    Message note;
    note.kind = Kind::note;
    note.text = peer_name(from) + " plays " + (m.taken.size() > 1 ? "seats" : "seat");
    for (int seat : m.taken) note.text += " " + std::to_string(seat);
    broadcast(write_line(note), out);
    const bool full =
        std::none_of(seats_.begin(), seats_.end(), [](const SeatOwner& s) { return s.kind == SeatOwner::open; });
    if (!begun_ && full) begin(out);
}

void Room::hash(std::uint32_t from, const Message& m, std::uint64_t now_ms, Effects& out) {
    Peer& p = peers_[from];
    if (p.diverged) return;
    const auto [it, first] = hashes_.try_emplace(m.ms, m.number);
    if (first && hashes_.size() > kMaxHashes) hashes_.erase(hashes_.begin());
    if (!first && it->second != m.number) {
        // Said once, to everyone: after the first second that differs every
        // later one will too. The peer cannot play on in this room; the
        // room goes on as when a player drops out.
        p.diverged = true;
        Message mm;
        mm.kind = Kind::mismatch;
        mm.ms = m.ms;
        mm.number = from;
        broadcast(write_line(mm), out);
        close(from, "its match differs from the room's from virtual second " + std::to_string(m.ms / 1000), now_ms,
              out);
    }
}

void Room::log_line(std::uint32_t from, const Message& m, std::uint64_t now_ms, Effects& out) {
    if (!begun_) {
        close(from, "a log line before the match began", now_ms, out);
        return;
    }
    if (m.kind == Kind::seed) {
        close(from, "the seed is the room's, written once", now_ms, out);
        return;
    }
    if (from != leader_) {
        close(from, "a log line from a peer that does not lead (the lead is with " + peer_name(leader_) + ")", now_ms,
              out);
        return;
    }
    if (m.ms < last_ms_) {
        close(from, "time goes backwards (" + std::to_string(m.ms) + " after " + std::to_string(last_ms_) + ")", now_ms,
              out);
        return;
    }
    if (m.kind == Kind::lead && seats_[static_cast<std::size_t>(m.seat - 1)].kind == SeatOwner::absent) {
        close(from, "the lead passed to " + seat_name(m.seat) + ", which does not play", now_ms, out);
        return;
    }
    if (log_bytes_ + kMaxLineBytes > kMaxLogBytes) {
        close(from, "the room's log is full", now_ms, out);
        return;
    }
    append(m, out, from);
    if (m.kind == Kind::lead) {
        lead_seat_ = m.seat;
        leader_ = owner_of(m.seat);
    }
}

void Room::receive(std::uint32_t from, const Message& m, std::uint64_t now_ms, Effects& out) {
    auto found = peers_.find(from);
    if (found == peers_.end()) return;
    const Role role = found->second.role;
    if (role == Role::joining) {
        if (m.kind == Kind::take) {
            take(from, m, now_ms, out);
        } else if (m.kind == Kind::watch) {
            found->second.role = Role::watcher;
            out.sends.push_back({from, "# you " + std::to_string(from)});
            if (begun_) {
                out.sends.push_back({from, "# begin"});
                for (const SharedLine& line : log_) out.sends.push_back({from, line});
            }
            send_seats(out);
        } else if (m.kind == Kind::error) {
            leave(from, now_ms, out);
        } else {
            close(from, "expected '# take S' or '# watch' after joining", now_ms, out);
        }
        return;
    }
    if (is_log_line(m.kind)) {
        if (role == Role::watcher) {
            close(from, "a watcher sends no log lines", now_ms, out);
        } else {
            log_line(from, m, now_ms, out);
        }
        return;
    }
    switch (m.kind) {
        case Kind::hash: {
            Peer& p = found->second;
            if (!begun_) return close(from, "a hash before the match began", now_ms, out);
            if (p.hashed && m.ms <= p.last_hash_ms) return close(from, "hashes must come in time order", now_ms, out);
            p.hashed = true;
            p.last_hash_ms = m.ms;
            hash(from, m, now_ms, out);
            return;
        }
        case Kind::ping:
            if (m.round_trip_ms) found->second.round_trip_ms = m.round_trip_ms;
            out.sends.push_back({from, pong_line(m.number)});
            return;
        case Kind::pong: return;
        case Kind::start:
            if (from != kHost) return close(from, "only the host starts the match", now_ms, out);
            if (!begun_) begin(out);
            return;
        case Kind::error: leave(from, now_ms, out); return;
        case Kind::note: return close(from, "notes come from the relay", now_ms, out);
        default: return close(from, "a line the relay does not take from a peer in a room", now_ms, out);
    }
}

void Room::leave(std::uint32_t peer, std::uint64_t now_ms, Effects& out) {
    auto found = peers_.find(peer);
    if (found == peers_.end()) return;
    peers_.erase(found);
    if (peer == kHost && last_ms_ >= input::kMaxMs) {
        // Its match is over and the log complete: the others finish from it.
        return;
    }
    if (peer == kHost) {
        // The computer seats and the host's own are gone with it.
        for (const auto& [id, p] : peers_) out.closes.push_back({id, "the host left the room"});
        peers_.clear();
        return;
    }
    bool had_seats = false;
    for (const SeatOwner& s : seats_) had_seats = had_seats || (s.kind == SeatOwner::peer && s.id == peer);
    if (!had_seats) return;
    Message note;
    note.kind = Kind::note;
    if (begun_) {
        holds_.push_back({peer, now_ms + kGraceMs});
        note.text = peer_name(peer) + " left; the match holds for " + std::to_string(kGraceMs / 1000) +
                    " s, then a computer player takes over";
    } else {
        for (SeatOwner& s : seats_) {
            if (s.kind == SeatOwner::peer && s.id == peer) s = SeatOwner{SeatOwner::open, 0};
        }
        send_seats(out);
        note.text = peer_name(peer) + " left before the match began";
    }
    broadcast(write_line(note), out);
}

void Room::tick(std::uint64_t now_ms, Effects& out) {
    for (std::size_t i = 0; i < holds_.size();) {
        if (holds_[i].until_ms > now_ms) {
            ++i;
            continue;
        }
        const std::uint32_t gone = holds_[i].peer;
        holds_.erase(holds_.begin() + static_cast<std::ptrdiff_t>(i));
        for (std::size_t s = 0; s < seats_.size(); ++s) {
            if (seats_[s].kind == SeatOwner::peer && seats_[s].id == gone) {
                seats_[s] = SeatOwner{SeatOwner::computer, 0};
                reclaimable_[s] = true;
            }
        }
        send_seats(out);
        Message note;
        note.kind = Kind::note;
        note.text = "a computer player takes over from " + peer_name(gone);
        broadcast(write_line(note), out);
        if (leader_ == gone) {
            // The match goes on from the last moment logged, led by the host
            // whose computer player now plays the seat.
            Message lead;
            lead.kind = Kind::lead;
            lead.seat = lead_seat_ ? lead_seat_ : 1;
            lead.ms = last_ms_;
            append(lead, out);
            leader_ = kHost;
        }
    }
}

}  // namespace host::net
