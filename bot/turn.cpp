#include "bot/turn.h"

#include <algorithm>
#include <cmath>

#include "bot/planner.h"

namespace bot {

namespace {

using host::input::KeyEvent;
using pc98::kMilli;
using pc98::Nanos;

constexpr Nanos kFrame = pc98::kFrameTime;
// The aiming loop senses the keys a little more than every 5 ms: a key held
// for 5n ms turns the aim n degrees, now and then one fewer.
constexpr int kAimPassMs = 5;
// After a change of drop the game waits 50 ms and then for a retrace.
constexpr Nanos kSelectSettle = 80 * kMilli;
// Turns that drag on this long are cut short by firing as things stand.
constexpr Nanos kTurnBudget = 60ull * 1000 * kMilli;

}  // namespace

TurnPlayer::TurnPlayer(const TurnSettings& s, KeyPort& keys)
    : settings_(s),
      keys_(keys),
      rng_(0x6A09E667u ^ (std::uint32_t{s.seed} * 2654435761u)),
      slip_rng_{slip_generator(s.seed, 1), slip_generator(s.seed, 2), slip_generator(s.seed, 3),
                slip_generator(s.seed, 4)} {}

int TurnPlayer::count_enemies(View& v, int own) const {
    int n = 0;
    for (int c = 1; c <= 4; ++c)
        if (c != own) n += static_cast<int>(v.find_in_field(c).size());
    // The drop being aimed with shows in the highlight colour; on someone
    // else's turn it is theirs.
    const int turn = v.lit_turn_marker();
    if (turn != 0 && turn != own) n += static_cast<int>(v.find_in_field(colour::highlight).size());
    return n;
}

void TurnPlayer::send_at(std::uint64_t ms, KeyEvent::Kind kind, std::uint8_t key) {
    if (ms * kMilli <= now_ + 1) {
        keys_.send_soon(kind, key);
        return;
    }
    // send_soon rounds up to the whole millisecond, which is then exactly `ms`.
    keys_.send_soon_at(ms * kMilli - 1, kind, key);
}

// One degree for sure. While the drop pulses, the pulse's timer holds the
// aiming loop up until each second frame starts; its key senses then fall
// 0.03, 5.07, 10.1 ... ms after such a frame, and 2.5, 7.5 ... ms after the
// frame between. A hold from 1-2 ms to 6-7 ms after any frame start therefore
// spans exactly one sense.
void TurnPlayer::turn_one_degree(std::uint8_t key) {
    const std::uint64_t down = (now_ + 2 * kMilli - 1) / kMilli;
    send_at(down, KeyEvent::down, key);
    send_at(down + kAimPassMs, KeyEvent::up, key);
    busy_until_ = (down + kAimPassMs) * kMilli + 6 * kMilli;
}

void TurnPlayer::press(std::uint8_t key, int hold_ms, Nanos settle) {
    const std::uint64_t down = (now_ + kMilli - 1) / kMilli;
    send_at(down, KeyEvent::down, key);
    send_at(down + static_cast<std::uint64_t>(hold_ms), KeyEvent::up, key);
    busy_until_ = (down + static_cast<std::uint64_t>(hold_ms)) * kMilli + settle;
}

const Field& TurnPlayer::flight_view(View& v) {
    const Screen& s = v.screen();
    const Field& seen = v.field();
    const bool whole = flight_from_ != &v || v.version() < flight_version_;
    for (int y = 0; y < pc98::kScreenHeight; ++y)
        if (whole || flight_marked_[static_cast<std::size_t>(y)] || v.row_version(y) > flight_version_)
            flight_.copy_row(seen, y);
    flight_from_ = &v;
    flight_version_ = v.version();
    flight_marked_.reset();
    Field& f = flight_;
    const auto mark = [&](Point p, int c) {
        if (!on_screen(p)) return;
        f.set(p.x, p.y, c);
        flight_marked_.set(static_cast<std::size_t>(p.y));
    };
    for (const Point p : v.find_in_field(colour::highlight)) mark(p, player_);
    for (const Point p : v.find(colour::marker, 0, 0, kMarkerRight, kMarkerBottom)) {
        // Walls come in whole 8 x 8 blocks: a marker on one hides a wall pixel.
        int walls = 0;
        for (int y = p.y & ~7; y < (p.y & ~7) + 8; ++y)
            for (int x = p.x & ~7; x < (p.x & ~7) + 8; ++x) walls += s.at(x, y) >= colour::wall_first;
        int under = 0;
        if (walls >= 32) {
            under = 9;
        } else if (clean_) {
            const int c = clean_->at(p.x, p.y);
            if (c <= 4) under = c;
        }
        mark(p, under);
    }
    return f;
}

void TurnPlayer::frame(Nanos now, View& v) {
    now_ = now;
    if (v.winner_shown()) {
        if (!closing_sent_) {
            closing_sent_ = true;
            // The shot that won the match counts like any other.
            if (phase_ == Phase::flight) end_turn(v);
            for (int c = 1; c <= 4; ++c)
                if (v.first(c, kFieldLeft, kFieldTop, kFieldRight, kFieldBottom))
                    stats_.winner = stats_.winner ? -1 : c;
            if (settings_.press_closing_key) keys_.send_soon(KeyEvent::type, 13);
        }
        return;
    }
    const bool aiming_shown = v.highlight().has_value();
    if (!aiming_shown && !v.marker() && (!clean_ || clean_version_ != v.version())) {
        if (clean_ && clean_from_ == &v && v.version() > clean_version_) {
            // Only the rows that changed since the last clean picture.
            for (int b = 0; b < pc98::kBands; ++b) {
                if (v.band_version(b) <= clean_version_) continue;
                for (int y = b * pc98::kRowsPerBand; y < (b + 1) * pc98::kRowsPerBand; ++y)
                    if (v.row_version(y) > clean_version_) clean_->copy_row(v.screen(), y);
            }
        } else {
            clean_ = v.screen();
            clean_from_ = &v;
        }
        clean_version_ = v.version();
    }
    if (aiming_shown && clean_) {
        // The drop being aimed with had its player's colour before it lit up.
        const Point h = *v.highlight();
        v.learn_turn(clean_->at(h.x, h.y));
    }
    if (phase_ == Phase::idle) {
        const int p = v.lit_turn_marker();
        if (p != 0 && aiming_shown) {
            ++stats_.turns;
            if (settings_.seats.of(p) != Level::none) {
                begin_turn(p, v);
            } else {
                phase_ = Phase::flight;  // someone else's turn: wait for its end
                player_ = p;
            }
        }
        return;
    }
    if (now_ < busy_until_) return;
    act(v);
}

void TurnPlayer::begin_turn(int player, View& v) {
    player_ = player;
    turn_started_ = now_;
    phase_ = Phase::think;
    deadline_ = now_ + static_cast<Nanos>(200 + rng_.below(300)) * kMilli;
    aim_.reset();
    seen_selected_.clear();
    gauge_.start_turn();
    stopped_len_ = -1;
    stable_frames_ = 0;
    SeatStats& st = seat_stats();
    ++st.turns;
    enemies_before_ = count_enemies(v, player);
    // Drawn from the seat's own generator, after the shared one's draw
    // above, so no other seat's draws move.
    slip_ = draw_slip(level(), slip_rng_[static_cast<std::size_t>(player - 1)]);
    deadline_ += slip_.think;
    const Point sel = *v.highlight();
    if (level() == Level::random) {
        drop_ = sel;
        target_angle_ = rng_.below(360);
        target_power_ = 1 + rng_.below(255);
        free_line_ = false;
        return;
    }
    flight_view(v);
    planning_ = true;
    make_plan(false, settings_.poll);
}

void TurnPlayer::make_plan(bool finish, const std::function<void()>& poll) {
    // Nothing draws from the generator before the plan does, so when it is
    // made does not matter.
    if (!finish && !memory_.threats.update(flight_, poll, kPlanDropsPerFrame)) return;
    PlanOptions o;
    o.poll = poll;
    o.memory = &memory_;
    const PlanResult plan = plan_shot(flight_, player_, rng_, o);
    planning_ = false;
    drop_ = plan.shot.drop;
    target_angle_ = plan.shot.angle;
    target_power_ = plan.shot.power;
    free_line_ = plan.straight_free;
    if (free_line_) ++seat_stats().free_turns;
}

void TurnPlayer::settle() {
    // The run is over: nothing is left to stop.
    if (planning_) make_plan(true, {});
}

void TurnPlayer::act(View& v) {
    if (planning_) make_plan(phase_ != Phase::think || now_ >= deadline_, settings_.poll);
    const bool overdue = now_ - turn_started_ > kTurnBudget;
    switch (phase_) {
        case Phase::idle: break;
        case Phase::think:
            if (now_ >= deadline_) phase_ = Phase::select;
            break;
        case Phase::select: {
            const auto sel = v.highlight();
            if (!sel) break;  // between drops
            if (*sel == drop_ || overdue) {
                phase_ = Phase::aim;
                break;
            }
            if (std::count(seen_selected_.begin(), seen_selected_.end(), *sel) >= 2) {
                // The planned drop cannot be chosen (it shares a pixel, or
                // was never drawn); plan again for the one at hand.
                drop_ = *sel;
                if (level() != Level::random) {
                    PlanOptions o;
                    o.only = *sel;
                    o.poll = settings_.poll;
                    o.memory = &memory_;
                    const PlanResult plan = plan_shot(flight_view(v), player_, rng_, o);
                    target_angle_ = plan.shot.angle;
                    target_power_ = plan.shot.power;
                }
                phase_ = Phase::aim;
                break;
            }
            seen_selected_.push_back(*sel);
            press(pc98::key::kp2, 10, kSelectSettle);
            break;
        }
        case Phase::aim: aim_step(v); break;
        case Phase::pause:
            if (now_ >= deadline_) phase_ = Phase::fire;
            break;
        case Phase::fire:
            if (!v.highlight()) {
                phase_ = Phase::gauge;
                break;
            }
            press(pc98::key::kp5, 10, 200 * kMilli);
            break;
        case Phase::gauge:
            if (overdue) {
                press(pc98::key::kp5, 2, 0);
                growing_target_ = true;
                phase_ = Phase::stopping;
                break;
            }
            gauge_step(v);
            break;
        case Phase::stopping: {
            const int len = v.gauge_length();
            if (len == stopped_len_) {
                if (++stable_frames_ == 2) {
                    const int got = growing_target_ ? len : len - 1;
                    SeatStats& st = seat_stats();
                    ++st.gauge_shots;
                    st.gauge_abs_error += std::abs(got - target_power_);
                    // The slip was meant: only the timer's own error is learnt.
                    gauge_.learn(got, aimed_power());
                    phase_ = Phase::flight;
                }
            } else {
                stopped_len_ = len;
                stable_frames_ = 0;
            }
            break;
        }
        case Phase::flight:
            // The turn ends when its marker goes out.
            if (v.lit_turn_marker() != player_) end_turn(v);
            break;
    }
}

void TurnPlayer::aim_step(View& v) {
    const auto sel = v.highlight();
    if (!sel) return;
    const AimMove move = aim_.next(*sel, v.marker(), aimed_angle(), now_ - turn_started_ > kTurnBudget);
    switch (move.kind) {
        case AimMove::wait: return;
        case AimMove::done:
            phase_ = Phase::pause;
            deadline_ = now_ + static_cast<Nanos>(400 + rng_.below(400)) * kMilli;
            return;
        case AimMove::turn: break;
    }
    const std::uint8_t key = move.by > 0 ? pc98::key::kp4 : pc98::key::kp6;
    const int n = std::abs(move.by);
    if (n == 1) return turn_one_degree(key);
    // Six senses in every two frames, give or take one at either end of the hold.
    const int hold = static_cast<int>((static_cast<Nanos>(n) * 2 * kFrame + 6 * kMilli - 1) / (6 * kMilli));
    press(key, hold, 6 * kMilli);
}

void TurnPlayer::gauge_step(View& v) {
    const auto press = gauge_.sight(now_, kFrame, v.gauge_length(), aimed_power());
    if (!press) return;
    send_at(press->ms, KeyEvent::down, pc98::key::kp5);
    send_at(press->ms + 2, KeyEvent::up, pc98::key::kp5);
    busy_until_ = (press->ms + 3) * kMilli;
    growing_target_ = press->growing;
    phase_ = Phase::stopping;
    stopped_len_ = -1;
    stable_frames_ = 0;
}

void TurnPlayer::end_turn(View& v) {
    if (level() != Level::none && phase_ == Phase::flight && gauge_.watched()) {
        SeatStats& st = seat_stats();
        const int broken = enemies_before_ - count_enemies(v, player_);
        if (broken > 0) {
            ++st.breaking_shots;
            st.broken += broken;
            if (free_line_) ++st.free_breaks;
        }
    }
    phase_ = Phase::idle;
    gauge_.start_turn();
}

}  // namespace bot
