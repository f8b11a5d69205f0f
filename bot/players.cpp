#include "bot/players.h"

#include "bot/stats.h"
#include "bot/turn.h"
#include "bot/view.h"
#include "host/input/key_feed.h"

namespace bot {

namespace {

using host::input::key_feed;
using host::input::KeyEvent;

class MachineKeys : public KeyPort {
public:
    explicit MachineKeys(pc98::Machine& m) : m_(m) {}
    void send_soon(KeyEvent::Kind kind, std::uint8_t key) override { key_feed().send_soon(kind, key); }
    void send_soon_at(pc98::Nanos at, KeyEvent::Kind kind, std::uint8_t key) override {
        m_.clock.schedule(at, pc98::EventKind::observer, [kind, key] { key_feed().send_soon(kind, key); });
    }

private:
    pc98::Machine& m_;
};

class Players : public ComputerPlayers {
public:
    Players(pc98::Machine& m, const Settings& s)
        : m_(m),
          settings_(s),
          keys_(m),
          turns_(TurnSettings{s.seats, s.seed, s.press_closing_key, s.poll_stop}, keys_) {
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

}  // namespace

std::unique_ptr<ComputerPlayers> start_computer_players(pc98::Machine& m, const Settings& settings) {
    return std::make_unique<Players>(m, settings);
}

}  // namespace bot
