#include "host/net/peer.h"

#include <algorithm>

#include "host/input/limits.h"
#include "host/net/state_hash.h"
#include "host/run/frontend.h"
#include "src/match/match_state.h"

namespace host::net {

namespace {

std::uint64_t floor_ms(pc98::Nanos t) { return t / pc98::kMilli; }
std::uint64_t ceil_ms(pc98::Nanos t) { return (t + pc98::kMilli - 1) / pc98::kMilli; }

}  // namespace

void fold_seats(RoomView& view, const SeatMap& seats) {
    for (std::size_t i = 0; i < seats.size(); ++i) {
        RoomView::Seat& v = view.seats[i];
        switch (seats[i].kind) {
            case SeatOwner::absent: v = {RoomView::Seat::absent, 0}; break;
            case SeatOwner::open: v = {RoomView::Seat::open, 0}; break;
            case SeatOwner::computer: v = {RoomView::Seat::computer, 0}; break;
            case SeatOwner::peer: v = {RoomView::Seat::taken, seats[i].id}; break;
        }
    }
}

void fold_peers(RoomView& view, const std::vector<PeerTrip>& peers) {
    view.peers.clear();
    for (const PeerTrip& p : peers) view.peers.push_back({p.id, p.round_trip_ms});
}

NetPeer::NetPeer(Link& link, PeerSettings settings) : link_(link), settings_(std::move(settings)) {
    // The host leads from the start: the set-up takes no keys.
    leading_ = settings_.host;
}

void NetPeer::note(const std::string& line) const {
    if (settings_.notes) settings_.notes(line);
}

void NetPeer::show_room() {
    if (!settings_.frontend || settings_.room == shown_) return;
    shown_ = settings_.room;
    settings_.frontend->show_room(shown_);
}

void NetPeer::lost(const std::string& why) {
    note("gloobix: " + why);
    throw WindowClosed{kWindowClosedStatus};
}

bool NetPeer::mine(int seat) const {
    if (settings_.watch || seat < 1 || seat > kSeats) return false;
    const SeatOwner& s = settings_.seats[static_cast<std::size_t>(seat - 1)];
    if (s.kind == SeatOwner::peer) return s.id == settings_.me;
    return settings_.host;
}

void NetPeer::send(const Message& m, bool may_wait) {
    // Within the relay's rate: a fast machine (headless, say) waits for it
    // rather than being closed.
    for (int i = 0; i < 10000 && !rate_.allow(link_.wall_ms()); ++i) {
        if (!may_wait) return;
        link_.wait(2);
    }
    if (m.kind == Kind::key || m.kind == Kind::held || m.kind == Kind::lead) {
        last_sent_ = std::max(last_sent_, m.ms);
    }
    link_.send(write_line(m));
}

void NetPeer::attach(const input::SourceHookup& run) {
    machine_ = &run.machine;
    feed_ = &run.feed;
    poll_stop_ = run.poll_stop;
    seed_ = run.seed;
    last_heard_wall_ = link_.wall_ms();
    feed_->set_gate([this](input::KeyEvent& ev) { return gate(ev); });
    for (const std::string& line : settings_.backlog) {
        const ReadResult r = read_line(line);
        if (r.ok()) handle(r.message);
    }
    settings_.backlog.clear();
    feed_->schedule(settings_.script);
    machine_->add_frame_listener([this](pc98::Machine& m) { frame(m); });
    settings_.room.begun = true;
    show_room();
    schedule_hash(1);
    schedule_hold();
}

bool NetPeer::gate(input::KeyEvent& ev) {
    // A key made before this machine reached the moment the lead came to
    // it belongs to the turn before, which another machine played.
    if (!leading_ || ev.ms < lead_from_) return false;
    ev.ms = std::max(ev.ms, last_sent_);
    Message m;
    m.kind = Kind::key;
    m.ms = ev.ms;
    m.key = ev;
    send(m, true);
    return true;
}

void NetPeer::service() {
    std::vector<std::string> lines;
    const bool open = link_.poll(lines);
    if (!lines.empty()) last_heard_wall_ = link_.wall_ms();
    for (const std::string& line : lines) {
        const ReadResult r = read_line(line);
        if (!r.ok()) lost("the relay sent a malformed line: " + r.error);
        handle(r.message);
    }
    if (!open && !complete_) lost("the connection to the room is gone: " + link_.closed_reason());
    const std::uint64_t wall = link_.wall_ms();
    if (wall >= last_ping_wall_ + 1000) {
        last_ping_wall_ = wall;
        Message ping;
        ping.kind = Kind::ping;
        ping.number = wall % input::kMaxMs;
        ping.round_trip_ms = rtt_ms_;
        send(ping, false);
    }
    show_room();
}

void NetPeer::handle(const Message& m) {
    switch (m.kind) {
        case Kind::key:
            if (!leading_) feed_->deliver(m.key);
            limit_ = std::max(limit_, m.ms);
            return;
        case Kind::held:
            limit_ = std::max(limit_, m.ms);
            if (m.ms >= input::kMaxMs) complete_ = true;
            return;
        case Kind::lead:
            limit_ = std::max(limit_, m.ms);
            lead_seat_ = m.seat;
            if (mine(m.seat)) {
                leading_ = true;
                lead_from_ = m.ms;
                last_sent_ = std::max(last_sent_, m.ms);
                check_turn_ = true;
            } else {
                leading_ = false;
            }
            return;
        case Kind::seats: {
            std::vector<int> taken_over;
            for (int s = 1; s <= kSeats; ++s) {
                const SeatOwner& was = settings_.seats[static_cast<std::size_t>(s - 1)];
                const SeatOwner& now = m.seats[static_cast<std::size_t>(s - 1)];
                if (was.kind == SeatOwner::peer && now.kind == SeatOwner::computer) taken_over.push_back(s);
            }
            settings_.seats = m.seats;
            fold_seats(settings_.room, m.seats);
            if (settings_.host && !taken_over.empty()) {
                bot::Settings b;
                for (int s : taken_over) b.seats.level[static_cast<std::size_t>(s - 1)] = bot::Level::normal;
                b.seed = seed_;
                b.press_closing_key = settings_.press_closing_key;
                b.poll_stop = poll_stop_;
                stand_ins_.push_back(bot::start_computer_players(*machine_, *feed_, b));
            }
            return;
        }
        case Kind::mismatch: {
            const std::string who =
                m.number == settings_.me ? "this machine's" : "peer " + std::to_string(m.number) + "'s";
            note("gloobix: " + who + " match differs from the room's from virtual second " +
                 std::to_string(m.ms / 1000) + " on");
            return;
        }
        case Kind::note: note("gloobix: " + m.text); return;
        case Kind::error:
            if (!complete_) lost("the room closed the connection: " + m.text);
            return;
        case Kind::pong: {
            const std::uint64_t wall = link_.wall_ms() % input::kMaxMs;
            if (wall >= m.number) rtt_ms_ = wall - m.number;
            fold_peers(settings_.room, m.peers);
            return;
        }
        default: return;
    }
}

void NetPeer::frame(pc98::Machine& m) {
    service();
    const pc98::Nanos now = m.clock.now();
    // The seat that aims now; a change of it is a turn change.
    const int aiming = gloobix::match.pulse_active ? gloobix::match.current_player + 1 : 0;
    // A machine that got the lead before it reached the moment of the lead
    // replays turns others played: it leads from that moment on.
    const bool leads_here = leading_ && floor_ms(now) >= lead_from_;
    if (aiming != 0 && aiming != last_aiming_) {
        last_aiming_ = aiming;
        if (leads_here && !mine(aiming)) {
            // The next whole millisecond, so nothing this machine has run
            // lies at or after it.
            Message lead;
            lead.kind = Kind::lead;
            lead.seat = aiming;
            lead.ms = std::max(floor_ms(now) + 1, last_sent_);
            send(lead, true);
            leading_ = false;
            lead_seat_ = aiming;
            limit_ = std::max(limit_, lead.ms);
            schedule_hold();
            return;
        }
    }
    if (!leads_here) return;
    if (check_turn_ && aiming != 0) {
        check_turn_ = false;
        if (aiming != lead_seat_) {
            note("gloobix: the lead came to seat " + std::to_string(lead_seat_) + " but seat " +
                 std::to_string(aiming) + " aims on this machine");
        }
    }
    const std::uint64_t held = std::max(ceil_ms(now), last_sent_);
    if (held > held_sent_) {
        if (!rate_.allow(link_.wall_ms())) return;
        held_sent_ = held;
        last_sent_ = held;
        link_.send("# held " + std::to_string(held));
    }
}

// The last moment a follower may reach while the log covers every key
// before `limit_`: the whole millisecond before it. Past that moment a key
// made here would fall at `limit_` or later, where the lead may pass to
// this machine, and whether the key counts must not hang on when the lead
// line arrives.
pc98::Nanos NetPeer::hold_point() const { return limit_ == 0 ? 0 : (limit_ - 1) * pc98::kMilli; }

void NetPeer::schedule_hold() {
    if (leading_ || hold_scheduled_ || complete_) return;
    hold_scheduled_ = true;
    const pc98::Nanos at = std::max(machine_->clock.now(), hold_point());
    machine_->clock.schedule(at, pc98::EventKind::observer, [this] { hold(); });
}

void NetPeer::hold() {
    hold_scheduled_ = false;
    const pc98::Nanos now = machine_->clock.now();
    // Bounded by the room's silence: a room that says nothing for long is gone.
    while (!leading_ && !complete_ && now >= hold_point()) {
        service();
        if (leading_ || complete_ || now < hold_point()) break;
        if (link_.wall_ms() > last_heard_wall_ + kSilenceMs) {
            lost("nothing from the room for " + std::to_string(kSilenceMs / 1000) + " s");
        }
        // The front end stays live meanwhile: its window is shown, moved,
        // closed (which ends the run as at any other moment).
        if (settings_.frontend) {
            settings_.frontend->held();
        } else if (poll_stop_) {
            poll_stop_();
        }
        link_.wait(5);
    }
    schedule_hold();
}

void NetPeer::schedule_hash(std::uint64_t second) {
    machine_->clock.schedule(second * 1000 * pc98::kMilli, pc98::EventKind::observer, [this, second] {
        Message h;
        h.kind = Kind::hash;
        h.ms = second * 1000;
        h.number = state_hash(*machine_);
        send(h, true);
        if (second * 1000 < input::kMaxMs) schedule_hash(second + 1);
    });
}

std::string NetPeer::finish() {
    if (leading_) {
        // Nothing more will be logged: the others may run to their end.
        Message held;
        held.kind = Kind::held;
        held.ms = input::kMaxMs;
        send(held, true);
    }
    link_.flush(5000);
    if (settings_.report && machine_) {
        const double seconds = static_cast<double>(machine_->clock.now()) / 1e9;
        const auto per_second = [seconds](std::uint64_t bytes) {
            return std::to_string(seconds > 0 ? static_cast<std::uint64_t>(static_cast<double>(bytes) / seconds) : 0);
        };
        note("gloobix: lines of the shared match: " + std::to_string(link_.bytes_sent()) + " bytes sent, " +
             std::to_string(link_.bytes_received()) + " received; " + per_second(link_.bytes_sent()) + " and " +
             per_second(link_.bytes_received()) + " a second of machine time");
    }
    return "";
}

}  // namespace host::net
