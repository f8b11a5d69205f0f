/*
 * Brings this machine into a room and waits there until the match begins. The free meet either
 * starts a relay on its own thread and connects to it as peer 1, or connects to another's relay,
 * compares agreements and claims seats; both ways then go through wait_for_begin. Lines heard
 * before the beginning gather in one list, which settles the final seats, and those after it
 * become the peer's backlog. Meeting holds the link, the relay and the settings, hands them on
 * through peer, and closes the link before the relay.
 */
#include "host/net/lobby.h"

#include <ctime>

#include "bot/seats.h"
#include "host/input/excerpt.h"
#include "host/input/key_script_file.h"
#include "host/input/limits.h"
#include "host/run/game_switches.h"
#include "host/run/version.h"

namespace host::net {

namespace {

using Notes = std::function<void(const std::string&)>;

constexpr int kConnectMs = 5000;
// A room says what it is within this long of being asked.
constexpr std::uint64_t kAnswerMs = 10'000;

// The bytes of a file as the game would open it; empty when there is none.
std::string file_bytes(pc98::FileStore& files, const std::string& name) {
    // Stays empty for a missing file and for an empty one alike; local_agreement treats both as no
    // round.
    std::string bytes;
    const int h = files.open(name);
    if (h < 0) return bytes;
    std::uint8_t buf[4096];
    // A font or a round is small; the bound keeps a odd file from taking long.
    while (bytes.size() < 64u * 1024 * 1024) {
        const std::size_t n = files.read(h, buf, sizeof buf);
        if (n == 0) break;
        bytes.append(reinterpret_cast<const char*>(buf), n);
    }
    files.close(h);
    return bytes;
}

// The words without a leading "--", skipping the program name in args[0]. Their order is kept, and
// it matters: disagreement compares the lists element by element.
std::vector<std::string> game_switches(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i].rfind("--", 0) != 0) out.push_back(args[i]);
    }
    return out;
}

// The words with a leading "--" that a joining machine keeps for its run. The test for "--host"
// has no "=", so it drops the bare option as well as "--host=ADDR:PORT".
std::vector<std::string> host_options_of(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0) continue;
        // What the room decides, or what this machine's peer does instead.
        if (a.rfind("--host", 0) == 0 || a.rfind("--join=", 0) == 0 || a.rfind("--seats=", 0) == 0 ||
            a.rfind("--input=", 0) == 0 || a.rfind("--seed=", 0) == 0 || a.rfind("--cpu=", 0) == 0) {
            continue;
        }
        out.push_back(a);
    }
    return out;
}

std::string joined(const std::vector<std::string>& words) {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
    return s.empty() ? "(none)" : s;
}

// Seat numbers 1-4, comma-separated, ascending.
bool parse_seats(const std::string& text, std::vector<int>& seats) {
    // Borrows the protocol's own parser by dressing the text as a take line, so the option obeys
    // the same rules as the message. `seats` is left alone on failure.
    const ReadResult r = read_line("# take " + text);
    if (!r.ok()) return false;
    seats = r.message.taken;
    return true;
}

// Waits for a line of the kind, keeping every line that came before it;
// `pending` holds what came after it, for the next wait.
std::optional<Message> await(WsLink& link, Kind kind, std::vector<std::string>& before, std::string& why,
                             std::vector<std::string>& pending) {
    const std::uint64_t until = link.wall_ms() + kAnswerMs;
    for (;;) {
        // The state is kept until the lines are handled: an answer or an error that arrived just
        // before the connection closed is still read, and is reported in place of the closing.
        const bool open = link.poll(pending);
        while (!pending.empty()) {
            const std::string line = pending.front();
            pending.erase(pending.begin());
            const ReadResult r = read_line(line);
            if (!r.ok()) {
                why = "the relay sent a malformed line: " + r.error;
                return std::nullopt;
            }
            // An error from the relay ends the wait whatever kind was asked for, and its text
            // becomes the reason.
            if (r.message.kind == Kind::error) {
                why = r.message.text;
                return std::nullopt;
            }
            if (r.message.kind == kind) return r.message;
            before.push_back(line);
        }
        if (!open) {
            why = link.closed_reason();
            return std::nullopt;
        }
        // Tested after the lines are read, so an answer already here is taken even when the time
        // is up.
        if (link.wall_ms() >= until) break;
        link.wait(20);
    }
    why = "no answer from the relay";
    return std::nullopt;
}

// Until the match begins: the room's seats and peers as they change, a
// ping a second so everyone's round trip is known, and the room shown on
// the front end, whose person may start a host's match at once. A host
// starts with the seats as they are after kSeatWaitMs; a peer gives up.
// Lines before the beginning are kept in `before`, those after it in
// `pending`; notes are said as they come.
std::string wait_for_begin(WsLink& link, RoomView& view, Frontend* shown, const Notes& notes,
                           std::vector<std::string>& before, std::vector<std::string>& pending) {
    const std::uint64_t until = link.wall_ms() + kSeatWaitMs;
    std::uint64_t last_ping = 0;
    bool pinged = false, started = false;
    std::optional<std::uint64_t> round_trip;
    for (;;) {
        const bool open = link.poll(pending);
        while (!pending.empty()) {
            const std::string line = pending.front();
            pending.erase(pending.begin());
            const ReadResult r = read_line(line);
            if (!r.ok()) return "the relay sent a malformed line: " + r.error;
            const Message& m = r.message;
            if (m.kind == Kind::error) return m.text;
            if (m.kind == Kind::begin) {
                // Returning at once leaves the lines behind this one in `pending`, where meet
                // picks them up as the start of the log.
                view.begun = true;
                return "";
            }
            // Said now and not put in `before`; meet says the notes it finds there, and this one
            // would be heard twice.
            if (m.kind == Kind::note) {
                notes("gloobix: " + m.text);
                continue;
            }
            if (m.kind == Kind::seats) fold_seats(view, m.seats);
            if (m.kind == Kind::pong) {
                const std::uint64_t wall = link.wall_ms() % input::kMaxMs;
                // Both clocks are taken modulo kMaxMs. If the wrap fell between ping and pong, the
                // subtraction would underflow, so that sample is dropped.
                if (wall >= m.number) round_trip = wall - m.number;
                fold_peers(view, m.peers);
            }
            // Seat lines are kept as well as folded into the view, since meet takes the final
            // seats from this list.
            before.push_back(line);
        }
        if (!open) return link.closed_reason();
        const std::uint64_t wall = link.wall_ms();
        // `pinged` lets the first ping go out at once, whatever the clock reads.
        if (!pinged || wall >= last_ping + 1000) {
            pinged = true;
            last_ping = wall;
            Message ping;
            ping.kind = Kind::ping;
            ping.number = wall % input::kMaxMs;
            // Carries the result of the latest pong, so the first ping has none to tell.
            ping.round_trip_ms = round_trip;
            link.send(write_line(ping));
        }
        // Without a front end nobody can start early, and the host's match waits for the deadline.
        const WaitMove move = shown ? shown->show_waiting(view) : WaitMove::wait;
        // `started` keeps the request to a single line. The loop goes on afterwards, because the
        // match begins with the relay's begin line and not with this request.
        if (view.hosting() && !started && (move == WaitMove::start || wall >= until)) {
            started = true;
            link.send("# start");
        }
        if (!view.hosting() && wall >= until) return "the match did not begin";
        link.wait(20);
    }
}

std::string load_script(const HostOptions& o, input::KeyScript& script) {
    return o.input.empty() ? "" : input::read_key_script_file(o.input, script);
}

std::string address_text(const std::string& host, int port) {
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace

// What two machines must share to play the same match: build, font, round, seed and switches.
// Files go in as digests, so a difference shows without sending them. A round of 0 stands for no
// round file.
Agreement local_agreement(const std::vector<std::string>& args, pc98::FileStore& files, std::uint16_t seed) {
    Agreement a;
    a.build = GLOOBIX_VERSION;
    a.font = digest(file_bytes(files, "gloob.fnt"));
    const GameSwitches sw = read_game_switches(args);
    const std::string round = sw.round_file.empty() ? "" : file_bytes(files, sw.round_file);
    a.round = round.empty() ? 0 : digest(round);
    a.seed = seed;
    a.args = game_switches(args);
    return a;
}

// Gathers every difference before answering, so a person can mend them in one go; an empty string
// means the two agree. The seed is not compared here, as a joining machine takes the room's seed
// or plays knowingly with its own.
std::string disagreement(const Agreement& room, const Agreement& here) {
    std::vector<std::string> what;
    if (room.build != here.build) what.push_back("the room's build is " + room.build + ", this one " + here.build);
    if (room.font != here.font) what.push_back("the font (gloob.fnt) is not the room's");
    if (room.round != here.round) {
        // 0 here means the file was not found or was empty, which calls for other words than a
        // file with different contents.
        what.push_back(here.round == 0 ? "the room's round file is not here" : "the round file is not the room's");
    }
    if (room.args != here.args)
        what.push_back("the room plays " + joined(room.args) + ", this run asks for " + joined(here.args));
    std::string s;
    for (const std::string& w : what) s += (s.empty() ? "" : "; ") + w;
    return s;
}

Meeting::~Meeting() { close(); }

// Needs a link, so it belongs between a successful meet and close.
std::unique_ptr<input::KeySource> Meeting::peer() { return std::make_unique<NetPeer>(*link, peer_settings); }

std::string Meeting::meet(HostOptions& o, std::vector<std::string>& args, pc98::FileStore& files, const NoteSink& notes,
                          Frontend* shown) {
    // The caller's options and arguments are replaced on success alone; after an error they are as
    // they were. The qualifier is needed because the member's name hides the free function.
    if (std::string err = net::meet(o, args, files, notes, *this, shown); !err.empty()) return err;
    o = run_options;
    args = run_args;
    return "";
}

void Meeting::close() {
    if (link && relay_ && begun_) {
        // The others finish from the log; the host's relay serves them till
        // they are done, within a bound.
        const std::uint64_t until = link->wall_ms() + 60'000;
        std::vector<std::string> ignored;
        // This machine's own link is one of the connections, so more than 1 means somebody else is
        // still there. Polling and dropping the lines keeps them from piling up while it waits.
        while (relay_->connections() > 1 && link->wall_ms() < until) {
            link->poll(ignored);
            ignored.clear();
            link->wait(50);
        }
    }
    if (link) {
        // What was sent last gets up to two seconds to leave before the link is destroyed.
        link->flush(2000);
        link.reset();
    }
    if (relay_) {
        // The others finish from the log they have; a bound on the wait.
        relay_->stop_when_idle(60'000);
        relay_thread_.join();
        relay_.reset();
    }
}

// Returns an empty string once the match has begun, else the reason it did not, led by the option
// at fault. `out` is filled step by step, so after an error it may be half set and its run options
// are not to be used.
std::string meet(const HostOptions& o, const std::vector<std::string>& args, pc98::FileStore& files, const Notes& notes,
                 Meeting& out, Frontend* shown) {
    const bool hosting = o.host_at.has_value();
    if (hosting && !o.join.empty()) return "--host and --join: one or the other";
    if (std::string err = load_script(o, out.script); !err.empty()) return err;
    out.run_options = o;
    // The script was read just above and reaches the peer through peer_settings.script, so the run
    // itself gets no input file.
    out.run_options.input.clear();
    out.peer_settings.notes = notes;
    out.peer_settings.press_closing_key = o.headless;
    out.peer_settings.report = o.report_time;
    std::string why;
    std::vector<std::string> lines;
    std::vector<std::string> after_begin;

    if (hosting) {
        const std::string option = "--host" + (o.host_at->empty() ? "" : "=" + input::excerpt(*o.host_at));
        std::string address = "127.0.0.1";
        int port = kDefaultPort;
        if (!o.host_at->empty() && !split_address(*o.host_at, address, port)) return option + ": expected ADDR:PORT";
        const GameSwitches sw = read_game_switches(args);
        // The host plays seat 1 unless --seats names others, which replace this list.
        std::vector<int> kept = {1};
        if (!o.seats.empty() && !parse_seats(o.seats, kept)) {
            return "--seats=" + input::excerpt(o.seats) + ": expected seat numbers 1-4, e.g. 1,3";
        }
        const bot::SeatListResult cpu = bot::parse_seat_list(o.cpu.empty() ? "" : o.cpu);
        if (!o.cpu.empty() && !cpu.error.empty()) return "--cpu=" + input::excerpt(o.cpu) + ": " + cpu.error;
        Message open;
        open.kind = Kind::open;
        bool offered = false;
        // The order of the cases decides: a seat beyond the players is absent, then --cpu wins
        // over --seats, then the host's own, and the rest are offered. With three players and
        // --seats=1,2, seats 1 and 2 are the host's, 3 is open and 4 is absent; --cpu naming seat
        // 2 would make that one a computer's.
        for (int s = 1; s <= kSeats; ++s) {
            SeatOwner& owner = open.seats[static_cast<std::size_t>(s - 1)];
            const bool keep = std::find(kept.begin(), kept.end(), s) != kept.end();
            if (s > sw.players) {
                if (keep) return "--seats=" + o.seats + ": seat " + std::to_string(s) + " does not play in this match";
                owner = {SeatOwner::absent, 0};
            } else if (!o.cpu.empty() && cpu.seats.of(s) != bot::Level::none) {
                owner = {SeatOwner::computer, 0};
            } else if (keep) {
                owner = {SeatOwner::peer, 1};
            } else {
                owner = {SeatOwner::open, 0};
                offered = true;
            }
        }
        if (!offered) return option + ": no seat is left to offer (see --seats and --cpu)";
        // Chosen before the agreement is built, because the same number goes to the others and
        // into this machine's run options. Without --seed it is the low 16 bits of the clock.
        const std::uint16_t seed = o.seed ? *o.seed : static_cast<std::uint16_t>(std::time(nullptr) & 0xFFFF);
        open.agreement = local_agreement(args, files, seed);
        const std::string open_line = write_line(open);
        // Checked before a relay is started, as the whole agreement has to travel in one protocol
        // line.
        if (open_line.size() > kMaxLineBytes || open.agreement.args.size() > kMaxArgs) {
            return option + ": too many game switches to share";
        }
        out.relay_ = std::make_unique<WsRelay>();
        if (std::string err = out.relay_->listen(address, port); !err.empty()) return option + ": " + err;
        WsRelay* relay = out.relay_.get();
        // The thread works through a plain pointer, so the relay has to outlive it; close joins
        // the thread before it resets relay_.
        out.relay_thread_ = std::thread([relay] { relay->run(); });
        out.link = std::make_unique<WsLink>();
        if (std::string err =
                out.link->connect(address == "0.0.0.0" ? "127.0.0.1" : address, out.relay_->port(), kConnectMs);
            !err.empty()) {
            return option + ": " + err;
        }
        out.link->send(open_line);
        auto room = await(*out.link, Kind::room, lines, why, after_begin);
        if (!room) return option + ": " + why;
        const std::string join = address_text(address, out.relay_->port()) + "/" + room->code;
        notes("gloobix: room " + room->code + " is open; join it with: gloobix --join=" + join);
        notes("gloobix: or in the page: index.html?join=" + join);
        out.peer_settings.me = 1;
        out.peer_settings.host = true;
        // The seats as first opened; a later seats line replaces them before the run starts.
        out.peer_settings.seats = room->seats;
        out.run_options.seed = seed;
        RoomView& view = out.peer_settings.room;
        view.code = room->code;
        view.address = address_text(address, out.relay_->port());
        view.me = 1;
        fold_seats(view, room->seats);
        // Wait for the players; after a bound, computers take the seats left.
        if (std::string err = wait_for_begin(*out.link, view, shown, notes, lines, after_begin); !err.empty()) {
            return option + ": " + err;
        }
    } else {
        const std::string option = "--join=" + input::excerpt(o.join);
        // The code follows the last slash: "HOST:7000/CODE" splits into the address "HOST:7000"
        // and "CODE". The test for no slash comes first below, since the other two cut the text at
        // it.
        const std::size_t slash = o.join.rfind('/');
        std::string address;
        int port = 0;
        if (slash == std::string::npos || !split_address(o.join.substr(0, slash), address, port) ||
            !valid_room_code(o.join.substr(slash + 1))) {
            return option + ": expected HOST:PORT/CODE";
        }
        const std::string code = o.join.substr(slash + 1);
        out.link = std::make_unique<WsLink>();
        if (std::string err = out.link->connect(address, port, kConnectMs); !err.empty()) return option + ": " + err;
        out.link->send("# join " + code);
        auto room = await(*out.link, Kind::room, lines, why, after_begin);
        if (!room) return option + ": " + why;
        // This machine plays the room's switches; any given here must be the same.
        std::vector<std::string> run_args = {args.empty() ? "gloobix" : args[0]};
        // Kept apart from run_args, which gets this machine's host options and the room's
        // switches, so what was typed here can still be compared.
        const std::vector<std::string> mine = game_switches(args);
        for (const std::string& a : host_options_of(args)) run_args.push_back(a);
        for (const std::string& a : room->agreement.args) run_args.push_back(a);
        // Built from the room's switches, so the round file it digests is the one the room names,
        // looked up on this machine.
        Agreement here = local_agreement(run_args, files, room->agreement.seed);
        // With no switches given, the room's stand on both sides and agree. Switches typed here
        // take their place, and any difference from the room's then refuses the join.
        if (!mine.empty()) here.args = mine;
        if (std::string d = disagreement(room->agreement, here); !d.empty()) return option + ": " + d;
        out.run_args = run_args;
        out.run_options.seed = room->agreement.seed;
        if (o.seed && *o.seed != room->agreement.seed) {
            // Said, and played as asked: the room's state hashes will tell.
            notes("gloobix: --seed=" + std::to_string(*o.seed) + " is not the room's seed (" +
                  std::to_string(room->agreement.seed) + "); playing with it as asked");
            out.run_options.seed = o.seed;
        }
        std::vector<int> take;
        if (o.seats == "watch") {
            out.peer_settings.watch = true;
            out.link->send("# watch");
        } else {
            if (!o.seats.empty() && !parse_seats(o.seats, take)) {
                return "--seats=" + input::excerpt(o.seats) + ": expected seat numbers 1-4 or watch";
            }
            // Without --seats it stops at the first open seat: if 1 is a peer's, 2 a computer's
            // and 3 and 4 are open, it takes 3. Seats asked for by number skip the search.
            for (int s = 1; s <= kSeats && take.empty(); ++s) {
                if (room->seats[static_cast<std::size_t>(s - 1)].kind == SeatOwner::open) take.push_back(s);
            }
            if (take.empty()) return option + ": no seat is free in room " + code + " (--seats=watch to watch)";
            Message t;
            t.kind = Kind::take;
            t.taken = take;
            out.link->send(write_line(t));
        }
        if (!o.cpu.empty()) {
            const bot::SeatListResult cpu = bot::parse_seat_list(o.cpu);
            if (!cpu.error.empty()) return "--cpu=" + input::excerpt(o.cpu) + ": " + cpu.error;
            for (int s = 1; s <= kSeats; ++s) {
                // Computers may play only seats claimed just now. A watcher has claimed none, so
                // each seat it lists is refused.
                if (cpu.seats.of(s) != bot::Level::none && std::find(take.begin(), take.end(), s) == take.end()) {
                    return "--cpu=" + input::excerpt(o.cpu) + ": seat " + std::to_string(s) + " is not this machine's";
                }
            }
        }
        auto you = await(*out.link, Kind::you, lines, why, after_begin);
        if (!you) return option + ": " + why;
        // The relay hands out the number; a host needs no such line and is 1 from the start.
        out.peer_settings.me = static_cast<std::uint32_t>(you->number);
        RoomView& view = out.peer_settings.room;
        view.code = code;
        view.address = o.join.substr(0, slash);
        view.me = out.peer_settings.me;
        fold_seats(view, room->seats);
        // Seat changes heard during the two waits above were only set aside, so the view catches
        // up here. wait_for_begin folds in the later ones itself.
        for (const std::string& line : lines) {
            const ReadResult r = read_line(line);
            if (r.ok() && r.message.kind == Kind::seats) fold_seats(view, r.message.seats);
        }
        // The seats as they stand, then the match's beginning.
        if (std::string err = wait_for_begin(*out.link, view, shown, notes, lines, after_begin); !err.empty()) {
            return option + ": " + err;
        }
    }
    // From here on close keeps a host's relay serving until the other peers have gone or its time
    // runs out.
    out.begun_ = true;
    out.peer_settings.frontend = shown;
    // A joining machine has set its own list with the room's switches; a host plays the arguments
    // as given.
    if (out.run_args.empty()) out.run_args = args;
    // The seats said last before the match began are the seats it begins with.
    std::vector<std::string> backlog;
    for (const std::string& line : lines) {
        const ReadResult r = read_line(line);
        if (!r.ok()) continue;
        // Each seats line overwrites the one before, so the last one stands.
        if (r.message.kind == Kind::seats) out.peer_settings.seats = r.message.seats;
        // These came in while await looked for another kind of line.
        if (r.message.kind == Kind::note) notes("gloobix: " + r.message.text);
    }
    // What came with the beginning is the start of the log.
    out.link->poll(after_begin);
    // The begin line itself was consumed by the wait, so the backlog starts with what followed it.
    out.peer_settings.backlog = std::move(after_begin);
    out.peer_settings.script = std::move(out.script);
    if (hosting) {
        // Seats nobody took are played by computers here.
        std::string cpu = o.cpu;
        for (int s = 1; s <= kSeats; ++s) {
            const SeatOwner& owner = out.peer_settings.seats[static_cast<std::size_t>(s - 1)];
            // Seats already in --cpu are left as written, with no second entry. With --cpu=2 and
            // seats 3 and 4 not taken, the list grows from "2" to "2,3,4".
            const bool listed = !o.cpu.empty() && bot::parse_seat_list(o.cpu).seats.of(s) != bot::Level::none;
            if (owner.kind == SeatOwner::computer && !listed) cpu += (cpu.empty() ? "" : ",") + std::to_string(s);
        }
        out.run_options.cpu = cpu;
    }
    return "";
}

}  // namespace host::net
