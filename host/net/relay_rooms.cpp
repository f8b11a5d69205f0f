/*
 * Sorts a relay's connections into rooms and passes their lines on. A Room knows its peers only by
 * number and answers with Effects; carry_out turns these into sends and closes for connections,
 * which the caller gets in ConnEffects. conns_ leads from a connection to its room and peer, and
 * the peers of an Entry lead back, so both have to change together. A connection's first line must
 * open or join a room, later ones go to that room, and tick() enforces the time limits.
 */
#include "host/net/relay_rooms.h"

#include <algorithm>

namespace host::net {

// Each line costs one token, and time earns them back up to burst_. Fractions are kept: at 10 a
// second, 250 ms earn 2.5 tokens, enough for two lines with half a token left. A clock that steps
// back earns nothing.
bool LineRate::allow(std::uint64_t now_ms) {
    if (!started_) {
        started_ = true;
        last_ms_ = now_ms;
    }
    if (now_ms > last_ms_) {
        tokens_ = std::min(burst_, tokens_ + static_cast<double>(now_ms - last_ms_) * per_second_ / 1000.0);
        last_ms_ = now_ms;
    }
    if (tokens_ < 1) return false;
    tokens_ -= 1;
    return true;
}

RelayRooms::RelayRooms(std::uint64_t code_seed) : codes_(code_seed) {}

const Room* RelayRooms::room(const std::string& code) const {
    auto it = rooms_.find(code);
    return it == rooms_.end() ? nullptr : &it->second.room;
}

std::string RelayRooms::new_code() {
    // No 0/O or 1/I: a code is read aloud and typed from a chat.
    static const char letters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    for (;;) {
        std::string code;
        // The -1 leaves out the string's closing zero byte, so the index stays within the 32
        // letters.
        for (int i = 0; i < 6; ++i) code += letters[codes_() % (sizeof letters - 1)];
        if (!rooms_.count(code)) return code;
    }
}

// Sends go before closes, so a peer about to be closed still gets its last lines. The room and
// connection entries may be gone on return; callers must look them up again.
void RelayRooms::carry_out(const std::string& code, const Effects& fx, ConnEffects& out) {
    auto room = rooms_.find(code);
    if (room == rooms_.end()) return;
    auto& peers = room->second.peers;
    for (const auto& s : fx.sends) {
        auto it = peers.find(s.to);
        if (it != peers.end()) out.sends.push_back({it->second, s.line});
    }
    for (const auto& c : fx.closes) {
        auto it = peers.find(c.peer);
        if (it == peers.end()) continue;
        out.closes.push_back({it->second, c.reason});
        // Needs it->second, so it has to run before the peer's own entry is erased.
        conns_.erase(it->second);
        peers.erase(it);
    }
    if (room->second.room.empty()) {
        for (const auto& [peer, conn] : peers) conns_.erase(conn);
        rooms_.erase(room);
    }
}

void RelayRooms::first_line(std::uint64_t conn, Conn& c, const Message& m, ConnEffects& out) {
    if (m.kind == Kind::open) {
        if (rooms_.size() >= kMaxRooms) {
            out.closes.push_back({conn, "the relay holds as many rooms as it can"});
            conns_.erase(conn);
            return;
        }
        const std::string code = new_code();
        Entry& e = rooms_.emplace(code, Entry{Room(code, m), {}}).first->second;
        e.peers[1] = conn;
        c.room = code;
        c.peer = 1;
        c.seated = true;
        out.sends.push_back({conn, "# you 1"});
        Message room;
        room.kind = Kind::room;
        room.code = code;
        room.seats = e.room.seats();
        room.agreement = m.agreement;
        out.sends.push_back({conn, write_line(room)});
        return;
    }
    if (m.kind == Kind::join) {
        auto it = rooms_.find(m.code);
        if (it == rooms_.end()) {
            out.closes.push_back({conn, "no room " + m.code + " here"});
            conns_.erase(conn);
            return;
        }
        Effects fx;
        const std::uint32_t peer = it->second.room.join(fx);
        if (peer == 0) {
            out.closes.push_back({conn, "room " + m.code + " is full"});
            conns_.erase(conn);
            return;
        }
        // The peer must be listed before carry_out runs, which skips sends to numbers it cannot
        // find, the newcomer's own among them.
        it->second.peers[peer] = conn;
        c.room = m.code;
        c.peer = peer;
        carry_out(m.code, fx, out);
        return;
    }
    out.closes.push_back({conn, "expected '# open ...' or '# join CODE' first"});
    conns_.erase(conn);
}

// Ends the connection's entry, so `c` must not be used afterwards. That is why the room code is
// copied before carry_out.
void RelayRooms::refuse(std::uint64_t conn, Conn& c, const std::string& why, std::uint64_t now_ms, ConnEffects& out) {
    if (c.room.empty()) {
        out.closes.push_back({conn, why});
        conns_.erase(conn);
        return;
    }
    // The room lets the others know and goes on.
    const std::string code = c.room;
    Effects fx;
    fx.closes.push_back({c.peer, why});
    auto room = rooms_.find(code);
    if (room != rooms_.end()) room->second.room.leave(c.peer, now_ms, fx);
    carry_out(code, fx, out);
}

void RelayRooms::connected(std::uint64_t conn, std::uint64_t now_ms) { conns_[conn].since_ms = now_ms; }

void RelayRooms::received(std::uint64_t conn, std::string_view line, std::uint64_t now_ms, ConnEffects& out) {
    auto [found, fresh] = conns_.try_emplace(conn);
    Conn& c = found->second;
    if (fresh) c.since_ms = now_ms;
    if (!c.rate.allow(now_ms))
        return refuse(conn, c, "more than " + std::to_string(static_cast<int>(kLinesPerSecond)) + " lines a second",
                      now_ms, out);
    const ReadResult r = read_line(line);
    if (!r.ok()) return refuse(conn, c, "a malformed line: " + r.error, now_ms, out);
    if (c.room.empty()) return first_line(conn, c, r.message, out);
    const std::string code = c.room;
    auto room = rooms_.find(code);
    if (room == rooms_.end()) return;
    Effects fx;
    const std::uint32_t peer = c.peer;
    room->second.room.receive(peer, r.message, now_ms, fx);
    // `c` may be gone now, with its room.
    carry_out(code, fx, out);
    auto still = conns_.find(conn);
    // Once set, `seated` stays set, and tick() no longer times the connection out. The room is
    // looked up anew because carry_out may have removed it.
    if (still != conns_.end() && !still->second.seated) {
        auto r2 = rooms_.find(code);
        still->second.seated = r2 != rooms_.end() && r2->second.room.seated(peer);
    }
}

void RelayRooms::disconnected(std::uint64_t conn, std::uint64_t now_ms, ConnEffects& out) {
    auto it = conns_.find(conn);
    if (it == conns_.end()) return;
    const std::string code = it->second.room;
    const std::uint32_t peer = it->second.peer;
    conns_.erase(it);
    if (code.empty()) return;
    auto room = rooms_.find(code);
    if (room == rooms_.end()) return;
    // Taken out before leave(), so that nothing the room says in answer is addressed to the
    // connection that has gone.
    room->second.peers.erase(peer);
    Effects fx;
    room->second.room.leave(peer, now_ms, fx);
    carry_out(code, fx, out);
}

void RelayRooms::tick(std::uint64_t now_ms, ConnEffects& out) {
    // Collected first, because refuse() erases from conns_ and would upset the loop over it. One
    // refusal can also end a room and take other late connections along, hence the second lookup.
    std::vector<std::uint64_t> late;
    for (const auto& [conn, c] : conns_) {
        if (!c.seated && now_ms >= c.since_ms + kJoinMs) late.push_back(conn);
    }
    for (std::uint64_t conn : late) {
        auto it = conns_.find(conn);
        if (it == conns_.end()) continue;
        refuse(conn, it->second,
               std::string(it->second.room.empty() ? "no room joined" : "no seat taken") + " within " +
                   std::to_string(kJoinMs / 1000) + " s",
               now_ms, out);
    }
    // The codes are copied for the same reason: carry_out may erase a room while the loop runs.
    std::vector<std::string> codes;
    codes.reserve(rooms_.size());
    for (const auto& [code, e] : rooms_) codes.push_back(code);
    for (const std::string& code : codes) {
        auto it = rooms_.find(code);
        if (it == rooms_.end()) continue;
        Effects fx;
        it->second.room.tick(now_ms, fx);
        carry_out(code, fx, out);
    }
}

}  // namespace host::net
