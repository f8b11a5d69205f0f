#pragma once
// The computer's seats played turn by turn: watch for a lit turn marker,
// think, choose the drop, aim, fire, stop the gauge, watch the flight. It
// reads the screen through a View once a frame and presses keys through a
// KeyPort; the plan comes from the planner.
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "bot/aim_tracker.h"
#include "bot/flight.h"
#include "bot/gauge_timer.h"
#include "bot/generator.h"
#include "bot/planner.h"
#include "bot/seats.h"
#include "bot/slips.h"
#include "bot/stats.h"
#include "bot/view.h"
#include "host/input/key_script.h"
#include "machine/clock.h"

namespace bot {

// Where the players' keys go.
class KeyPort {
public:
    virtual ~KeyPort() = default;
    // The event at the next whole millisecond of virtual time.
    virtual void send_soon(host::input::KeyEvent::Kind kind, std::uint8_t key) = 0;
    // send_soon once virtual time reaches `at`.
    virtual void send_soon_at(pc98::Nanos at, host::input::KeyEvent::Kind kind, std::uint8_t key) = 0;
};

// Drops whose flights a plan traces in one frame: a few milliseconds' work.
constexpr std::size_t kPlanDropsPerFrame = 5;

struct TurnSettings {
    Seats seats;
    std::uint16_t seed = 0;
    bool press_closing_key = false;
    std::function<void()> poll;  // handed to the planner
};

class TurnPlayer {
public:
    TurnPlayer(const TurnSettings& s, KeyPort& keys);
    // One frame's look at the screen, at virtual time `now`.
    void frame(pc98::Nanos now, View& v);
    const MatchStats& stats() const { return stats_; }
    // Finishes a plan still being made, so that the figures hold it.
    void settle();

private:
    enum class Phase { idle, think, select, aim, pause, fire, gauge, stopping, flight };

    void begin_turn(int player, View& v);
    // Takes the plan a step further, or to its end.
    void make_plan(bool finish, const std::function<void()>& poll);
    void act(View& v);
    void press(std::uint8_t key, int hold_ms, pc98::Nanos settle);
    void turn_one_degree(std::uint8_t key);
    void send_at(std::uint64_t ms, host::input::KeyEvent::Kind kind, std::uint8_t key);
    void aim_step(View& v);
    void gauge_step(View& v);
    void end_turn(View& v);
    // The field as this seat's flights meet it, kept from one call to the
    // next: only the rows changed since and those it marked are copied again.
    const Field& flight_view(View& v);
    int count_enemies(View& v, int own) const;
    Level level() const { return settings_.seats.of(player_); }
    SeatStats& seat_stats() { return stats_.of(player_); }
    // What the seat's hand makes of the plan: the angle it aims at, the power it stops the gauge at.
    int aimed_angle() const { return normalise_angle(target_angle_ + slip_.aim); }
    int aimed_power() const { return slipped_power(target_power_, slip_.gauge); }

    TurnSettings settings_;
    KeyPort& keys_;
    XorShift rng_;                      // shared by the seats' plans and pauses
    std::array<XorShift, 4> slip_rng_;  // each seat's own, for its slips alone

    Phase phase_ = Phase::idle;
    int player_ = 0;  // the seat whose turn is being played
    pc98::Nanos now_ = 0;
    pc98::Nanos busy_until_ = 0;
    pc98::Nanos deadline_ = 0;
    pc98::Nanos turn_started_ = 0;
    std::optional<Screen> clean_;  // the last picture without a marker or highlight
    std::uint64_t clean_version_ = 0;
    const View* clean_from_ = nullptr;  // the view clean_ was copied from

    Field flight_;
    std::uint64_t flight_version_ = 0;
    const View* flight_from_ = nullptr;               // the view flight_ was copied from
    std::bitset<pc98::kScreenHeight> flight_marked_;  // rows where it differs from the view's field

    // The turn's plan, made over the frames of the thinking time from the
    // field as the turn began (flight_): a field of many drops is a lot to trace.
    bool planning_ = false;
    Point drop_;
    int target_angle_ = 90;
    int target_power_ = 1;
    Slip slip_;
    int enemies_before_ = 0;
    bool free_line_ = false;
    std::vector<Point> seen_selected_;

    AimTracker aim_;
    GaugeTimer gauge_;
    bool growing_target_ = true;
    int stopped_len_ = -1, stable_frames_ = 0;
    bool closing_sent_ = false;
    MatchStats stats_;
    PlanMemory memory_;
};

}  // namespace bot
