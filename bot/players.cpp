/*
 * Checks the seat options and, when a seat is to be played, hands back a key source that builds
 * the players only once the run attaches it, since the machine, key feed and seed come from there.
 * From then on each frame is read into the view and passed to the turn player, whose keys go out
 * through the feed. Finishing the run settles the turns and writes the figures.
 */
#include "bot/players.h"

#include <utility>

#include "bot/stats.h"
#include "bot/turn.h"
#include "bot/view.h"
#include "host/input/excerpt.h"

namespace bot {

namespace {

using host::input::KeyEvent;
using host::input::KeyFeed;

class MachineKeys : public KeyPort {
public:
    MachineKeys(pc98::Machine& m, KeyFeed& feed) : m_(m), feed_(feed) {}
    void send_soon(KeyEvent::Kind kind, std::uint8_t key) override { feed_.send_soon(kind, key); }
    void send_soon_at(pc98::Nanos at, KeyEvent::Kind kind, std::uint8_t key) override {
        // The key reaches the feed only when the machine's clock comes to `at`; the event holds
        // `this`, so this object must outlive it.
        m_.clock.schedule(at, pc98::EventKind::observer, [this, kind, key] { feed_.send_soon(kind, key); });
    }

private:
    pc98::Machine& m_;
    KeyFeed& feed_;
};

class Players : public ComputerPlayers {
public:
    // `turns_` is handed `keys_`, so `keys_` must stay declared before it.
    Players(pc98::Machine& m, KeyFeed& feed, const Settings& s)
        : m_(m),
          settings_(s),
          keys_(m, feed),
          turns_(TurnSettings{s.seats, s.seed, s.press_closing_key, s.poll_stop}, keys_) {
        // The view is refreshed before the turn player reads it. The listener holds `this`, so the
        // players must live as long as frames are shown.
        m.add_frame_listener([this](pc98::Machine&) {
            view_.look(m_);
            turns_.frame(m_.clock.now(), view_);
        });
    }

    std::string write_stats() override {
        if (settings_.stats_file.empty()) return "";
        turns_.settle();
        return write_stats_file(settings_.stats_file, turns_.stats(), settings_.seats);
    }

private:
    pc98::Machine& m_;
    Settings settings_;
    MachineKeys keys_;
    View view_;
    TurnPlayer turns_;
};

// The players as the run sees them: one more source of keys.
class PlayersSource : public host::input::KeySource {
public:
    PlayersSource(Seats seats, Request request) : seats_(seats), request_(std::move(request)) {}

    void attach(const host::input::SourceHookup& run) override {
        players_ = start_computer_players(
            run.machine, run.feed,
            Settings{seats_, run.seed, request_.press_closing_key, request_.stats_file, run.poll_stop});
    }

    std::string finish() override {
        // A run that ends before attaching has no players and reports no error.
        if (!players_) return "";
        std::string err = players_->write_stats();
        return err.empty() ? "" : "--cpu-stats=" + host::input::excerpt(request_.stats_file, 100) + ": " + err;
    }

private:
    Seats seats_;
    Request request_;
    std::unique_ptr<ComputerPlayers> players_;
};

}  // namespace

std::unique_ptr<ComputerPlayers> start_computer_players(pc98::Machine& m, KeyFeed& feed, const Settings& settings) {
    return std::make_unique<Players>(m, feed, settings);
}

Entry computer_players(const Request& r) {
    Entry entry;
    // Without computer players there are no figures, and a file asked for
    // would silently never come.
    if (r.cpu.empty() && !r.stats_file.empty()) {
        entry.refusal =
            "--cpu-stats=" + host::input::excerpt(r.stats_file, 100) + ": there are no computer players (--cpu=LIST)";
        return entry;
    }
    if (r.cpu.empty()) return entry;
    const std::string option = "--cpu=" + host::input::excerpt(r.cpu);
    const SeatListResult list = parse_seat_list(r.cpu);
    if (!list.error.empty()) {
        entry.refusal = option + ": " + list.error;
        return entry;
    }
    // A list that begins with "all" skips the check below, so it is not refused for seats the
    // match lacks.
    const bool all = r.cpu.rfind("all", 0) == 0;  // every seat that plays
    // With 2 players in the match, seats 3 and 4 are checked, and a list naming seat 4 is refused;
    // with 4 the loop never runs.
    for (int seat = r.players_in_match + 1; seat <= 4 && !all; ++seat) {
        if (list.seats.of(seat) == Level::none) continue;
        entry.refusal = option + ": player " + std::to_string(seat) + " does not play; the match has " +
                        std::to_string(r.players_in_match) + " players (/P" + std::to_string(seat) +
                        " would add the seat)";
        return entry;
    }
    // A valid list that gives no seat a player leaves both fields empty: no source and no refusal.
    if (list.seats.any()) entry.players = std::make_unique<PlayersSource>(list.seats, r);
    return entry;
}

}  // namespace bot
