#include "bot/players.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <vector>

#include "bot/planner.h"
#include "bot/vision.h"
#include "files/atomic_file.h"
#include "host/input/excerpt.h"
#include "host/input/key_feed.h"

namespace bot {

bool Seats::any() const {
    return std::any_of(level.begin(), level.end(), [](Level l) { return l != Level::none; });
}

SeatListResult parse_seat_list(const std::string& list) {
    SeatListResult r;
    if (list.empty()) {
        r.error = "needs a list of players, e.g. 2,4 or all";
        return r;
    }
    std::size_t pos = 0;
    while (true) {
        const std::size_t comma = list.find(',', pos);
        const std::string entry = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        const std::size_t colon = entry.find(':');
        const std::string who = entry.substr(0, colon);
        Level level = Level::full;
        if (colon != std::string::npos) {
            const std::string name = entry.substr(colon + 1);
            if (name == "random") {
                level = Level::random;
            } else if (name == "full") {
                level = Level::full;
            } else {
                r.error = "unknown level \"" + host::input::excerpt(name) + "\" (expected random or full)";
                return r;
            }
        }
        if (who == "all") {
            if (list != entry) {
                r.error = "\"all\" stands alone";
                return r;
            }
            r.seats.level.fill(level);
            return r;
        }
        if (who.size() != 1 || who[0] < '1' || who[0] > '4') {
            r.error = who.empty() ? "an empty entry in the list"
                                  : "\"" + host::input::excerpt(who) + "\" is not a player from 1 to 4";
            return r;
        }
        Level& seat = r.seats.level[static_cast<std::size_t>(who[0] - '1')];
        if (seat != Level::none) {
            r.error = "player " + who + " is listed twice";
            return r;
        }
        seat = level;
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return r;
}

namespace {

using host::input::key_feed;
using host::input::KeyEvent;
using pc98::kMilli;
using pc98::Nanos;

constexpr Nanos kFrame = pc98::kFrameTime;
// The aiming loop senses the keys a little more than every 5 ms: a key held
// for 5n ms turns the aim n degrees, now and then one fewer.
constexpr int kAimPassMs = 5;
// After a change of drop the game waits 50 ms and then for a retrace.
constexpr Nanos kSelectSettle = 80 * kMilli;
// A guess at the gauge's step time before it has been watched.
constexpr Nanos kGaugeStepGuess = 1040 * pc98::kMicro;
// What any gauge step could take: its 1 ms wait and a little more.
constexpr double kPaceLo = 1000.0 * pc98::kMicro, kPaceHi = 1200.0 * pc98::kMicro;
// From drawing a gauge column to sensing the key: the 1 ms wait and the flush.
constexpr Nanos kGaugeSenseLag = 1030 * pc98::kMicro;
// Turns that drag on this long are cut short by firing as things stand.
constexpr Nanos kTurnBudget = 60ull * 1000 * kMilli;

enum class Phase { idle, think, select, aim, pause, fire, gauge, stopping, flight };

struct SeatStats {
    long turns = 0, breaking_shots = 0, broken = 0, free_turns = 0, free_breaks = 0;
    long gauge_shots = 0, gauge_abs_error = 0;
};

class Players : public ComputerPlayers {
public:
    Players(pc98::Machine& m, const Settings& s)
        : m_(m), settings_(s), rng_(0x6A09E667u ^ (std::uint32_t{s.seed} * 2654435761u)) {
        m.add_frame_listener([this](pc98::Machine&) { on_frame(); });
    }

    std::string write_stats() override;

private:
    void on_frame();
    void begin_turn(int player, const Screen& s);
    void act(const Screen& s);
    void press(std::uint8_t key, int hold_ms, Nanos settle);
    void turn_one_degree(std::uint8_t key);
    void send_at(std::uint64_t ms, KeyEvent::Kind kind, std::uint8_t key);
    void aim_step(const Screen& s);
    void gauge_step(const Screen& s);
    void end_turn(const Screen& s);
    Field flight_view(const Screen& s) const;

    pc98::Machine& m_;
    Settings settings_;
    XorShift rng_;

    Phase phase_ = Phase::idle;
    int player_ = 0;  // the seat whose turn is being played
    Nanos now_ = 0;
    Nanos busy_until_ = 0;
    Nanos deadline_ = 0;
    Nanos turn_started_ = 0;
    std::optional<Screen> clean_;  // the last picture without a marker or highlight

    // The turn's plan.
    Point drop_;
    int target_angle_ = 90;
    int target_power_ = 1;
    int enemies_before_ = 0;
    bool free_line_ = false;
    int select_presses_ = 0;
    std::vector<Point> seen_selected_;

    // What the aim is known to be: an arc lo..hi (unwrapped), the nominal end
    // being the one the last press moved towards.
    int lo_ = 90, hi_ = 90, last_dir_ = 1;

    // The gauge as watched during this turn.
    struct Seen {
        Nanos t;
        int q;  // steps made since the gauge started
    };
    std::vector<Seen> gauge_seen_;
    int sweep_ = 0, last_len_ = 0;
    bool growing_target_ = true;
    int stopped_len_ = -1, stable_frames_ = 0;
    Nanos step_time_ = kGaugeStepGuess;
    double pace_lo_ = kPaceLo, pace_hi_ = kPaceHi;  // what the gauge's step time is known to lie within, ns
    double bias_ns_ = 0;
    bool closing_sent_ = false;
    int winner_ = 0;
    std::array<SeatStats, 4> stats_{};
    long match_turns_ = 0;
};

int count_enemies(const Screen& s, int own) {
    int n = 0;
    for (int c = 1; c <= 4; ++c)
        if (c != own) n += static_cast<int>(s.find_in_field(c).size());
    // The drop being aimed with shows in the highlight colour; on someone
    // else's turn it is theirs.
    const int turn = lit_turn_marker(s);
    if (turn != 0 && turn != own) n += static_cast<int>(s.find_in_field(colour::highlight).size());
    return n;
}

std::optional<Point> highlight(const Screen& s) {
    return s.first(colour::highlight, kFieldLeft, kFieldTop, kFieldRight, kFieldBottom);
}
// The marker stands within 16 pixels of a drop, so it may lie on the frame.
constexpr int kMarkerRight = kFieldRight + 16, kMarkerBottom = kFieldBottom + 16;
std::optional<Point> marker(const Screen& s) { return s.first(colour::marker, 0, 0, kMarkerRight, kMarkerBottom); }

bool on_screen(Point p) { return p.x >= 0 && p.x < pc98::kScreenWidth && p.y >= 0 && p.y < pc98::kScreenHeight; }

void Players::send_at(std::uint64_t ms, KeyEvent::Kind kind, std::uint8_t key) {
    if (ms * kMilli <= now_ + 1) {
        key_feed().send_soon(kind, key);
        return;
    }
    // send_soon rounds up to the whole millisecond, which is then exactly `ms`.
    m_.clock.schedule(ms * kMilli - 1, pc98::EventKind::observer, [kind, key] { key_feed().send_soon(kind, key); });
}

// One degree for sure. While the drop pulses, the pulse's timer holds the
// aiming loop up until each second frame starts; its key senses then fall
// 0.03, 5.07, 10.1 ... ms after such a frame, and 2.5, 7.5 ... ms after the
// frame between. A hold from 1-2 ms to 6-7 ms after any frame start therefore
// spans exactly one sense.
void Players::turn_one_degree(std::uint8_t key) {
    const std::uint64_t down = (now_ + 2 * kMilli - 1) / kMilli;
    send_at(down, KeyEvent::down, key);
    send_at(down + kAimPassMs, KeyEvent::up, key);
    busy_until_ = (down + kAimPassMs) * kMilli + 6 * kMilli;
}

void Players::press(std::uint8_t key, int hold_ms, Nanos settle) {
    const std::uint64_t down = (now_ + kMilli - 1) / kMilli;
    send_at(down, KeyEvent::down, key);
    send_at(down + static_cast<std::uint64_t>(hold_ms), KeyEvent::up, key);
    busy_until_ = (down + static_cast<std::uint64_t>(hold_ms)) * kMilli + settle;
}

Field Players::flight_view(const Screen& s) const {
    Field f(s);
    for (const Point p : s.find_in_field(colour::highlight)) f.set(p.x, p.y, player_);
    for (const Point p : s.find(colour::marker, 0, 0, kMarkerRight, kMarkerBottom)) {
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
        f.set(p.x, p.y, under);
    }
    return f;
}

void Players::on_frame() {
    now_ = m_.clock.now();
    const Screen s = Screen::capture(m_);
    if (winner_shown(s)) {
        if (!closing_sent_) {
            closing_sent_ = true;
            // The shot that won the match counts like any other.
            if (phase_ == Phase::flight) end_turn(s);
            for (int c = 1; c <= 4; ++c)
                if (!s.find_in_field(c).empty()) winner_ = winner_ ? -1 : c;
            if (settings_.press_closing_key) key_feed().send_soon(KeyEvent::type, 13);
        }
        return;
    }
    const bool aiming_shown = highlight(s).has_value();
    if (!aiming_shown && !marker(s)) clean_ = s;
    if (phase_ == Phase::idle) {
        const int p = lit_turn_marker(s);
        if (p != 0 && aiming_shown) {
            ++match_turns_;
            if (settings_.seats.level[static_cast<std::size_t>(p - 1)] != Level::none) {
                begin_turn(p, s);
            } else {
                phase_ = Phase::flight;  // someone else's turn: wait for its end
                player_ = p;
            }
        }
        return;
    }
    if (now_ < busy_until_) return;
    act(s);
}

void Players::begin_turn(int player, const Screen& s) {
    player_ = player;
    turn_started_ = now_;
    phase_ = Phase::think;
    deadline_ = now_ + static_cast<Nanos>(200 + rng_.below(300)) * kMilli;
    lo_ = hi_ = 90;
    last_dir_ = 1;
    select_presses_ = 0;
    seen_selected_.clear();
    gauge_seen_.clear();
    sweep_ = 0;
    last_len_ = 0;
    stopped_len_ = -1;
    stable_frames_ = 0;
    SeatStats& st = stats_[static_cast<std::size_t>(player - 1)];
    ++st.turns;
    enemies_before_ = count_enemies(s, player);
    const Point sel = *highlight(s);
    if (settings_.seats.level[static_cast<std::size_t>(player - 1)] == Level::random) {
        drop_ = sel;
        target_angle_ = rng_.below(360);
        target_power_ = 1 + rng_.below(255);
        free_line_ = false;
        return;
    }
    const Field f = flight_view(s);
    const PlanResult plan = plan_shot(f, player, rng_);
    drop_ = plan.shot.drop;
    target_angle_ = plan.shot.angle;
    target_power_ = plan.shot.power;
    free_line_ = plan.straight_free;
    if (free_line_) ++st.free_turns;
}

void Players::act(const Screen& s) {
    const bool overdue = now_ - turn_started_ > kTurnBudget;
    switch (phase_) {
        case Phase::idle: break;
        case Phase::think:
            if (now_ >= deadline_) phase_ = Phase::select;
            break;
        case Phase::select: {
            const auto sel = highlight(s);
            if (!sel) break;  // between drops
            if (*sel == drop_ || overdue) {
                phase_ = Phase::aim;
                break;
            }
            if (std::count(seen_selected_.begin(), seen_selected_.end(), *sel) >= 2) {
                // The planned drop cannot be chosen (it shares a pixel, or
                // was never drawn); plan again for the one at hand.
                drop_ = *sel;
                if (settings_.seats.level[static_cast<std::size_t>(player_ - 1)] == Level::full) {
                    PlanOptions o;
                    o.only = *sel;
                    const PlanResult plan = plan_shot(flight_view(s), player_, rng_, o);
                    target_angle_ = plan.shot.angle;
                    target_power_ = plan.shot.power;
                }
                phase_ = Phase::aim;
                break;
            }
            seen_selected_.push_back(*sel);
            ++select_presses_;
            press(pc98::key::kp2, 10, kSelectSettle);
            break;
        }
        case Phase::aim: aim_step(s); break;
        case Phase::pause:
            if (now_ >= deadline_) phase_ = Phase::fire;
            break;
        case Phase::fire:
            if (!highlight(s)) {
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
            gauge_step(s);
            break;
        case Phase::stopping: {
            const int len = gauge_length(s);
            if (len == stopped_len_) {
                if (++stable_frames_ == 2) {
                    const int got = growing_target_ ? len : len - 1;
                    SeatStats& st = stats_[static_cast<std::size_t>(player_ - 1)];
                    ++st.gauge_shots;
                    st.gauge_abs_error += std::abs(got - target_power_);
                    // Learn the lag between our press and the game's sense.
                    bias_ns_ -= 0.25 * (got - target_power_) * static_cast<double>(step_time_);
                    bias_ns_ = std::clamp(bias_ns_, -3.0 * kMilli, 3.0 * kMilli);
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
            if (lit_turn_marker(s) != player_) end_turn(s);
            break;
    }
}

void Players::aim_step(const Screen& s) {
    const auto sel = highlight(s);
    if (!sel) return;
    const auto mk = marker(s);
    // Where the marker stands at an angle; off the screen it stands nowhere.
    auto spot = [&](int a) {
        const Point off = marker_offset(a);
        const Point at{sel->x + off.x, sel->y + off.y};
        return on_screen(at) ? std::optional<Point>(at) : std::nullopt;
    };
    auto fits = [&](int a) { return spot(a) == mk; };
    int lo = lo_, hi = hi_;
    while (lo <= hi && !fits(lo)) ++lo;
    while (hi >= lo && !fits(hi)) --hi;
    if (lo > hi) {
        // Lost count: start again from the angles the marker allows, nearest
        // to where the aim was thought to be.
        const int guess = last_dir_ > 0 ? hi_ : lo_;
        std::optional<int> best;
        for (int d = 0; d <= 180 && !best; ++d) {
            if (fits(guess + d)) {
                best = guess + d;
            } else if (fits(guess - d)) {
                best = guess - d;
            }
        }
        if (!best) return;  // nothing fits: the picture is not settled yet
        lo = hi = *best;
        while (fits(lo - 1) && hi - lo < 360) --lo;
        while (fits(hi + 1) && hi - lo < 360) ++hi;
    }
    lo_ = lo;
    hi_ = hi;
    const int mid = (lo_ + hi_) / 2;
    int diff = normalise_angle(target_angle_ - mid);
    if (diff > 180) diff -= 360;
    const int t = mid + diff;  // the target, unwrapped next to what we know
    // Adjacent angles can share a marker pixel. An aim not known exactly
    // becomes known on stepping into the target's run of such angles from
    // outside, one degree at a time.
    int r0 = t, r1 = t;
    while (r0 > t - 180 && spot(r0 - 1) == spot(t)) --r0;
    while (r1 < t + 180 && spot(r1 + 1) == spot(t)) ++r1;
    const int dir = t - r0 <= r1 - t ? 1 : -1;
    auto done = [&] {
        phase_ = Phase::pause;
        deadline_ = now_ + static_cast<Nanos>(400 + rng_.below(400)) * kMilli;
    };
    if (now_ - turn_started_ > kTurnBudget) return done();
    auto turn = [&](int by) {  // by > 0 turns anticlockwise
        const int n = std::abs(by);
        const std::uint8_t key = by > 0 ? pc98::key::kp4 : pc98::key::kp6;
        last_dir_ = by > 0 ? 1 : -1;
        if (n == 1) {
            lo_ += by;
            hi_ += by;
            return turn_one_degree(key);
        }
        // Six senses in every two frames, give or take one at either end of the hold.
        const int hold = static_cast<int>((static_cast<Nanos>(n) * 2 * kFrame + 6 * kMilli - 1) / (6 * kMilli));
        lo_ += by > 0 ? n - 2 : -(n + 1);
        hi_ += by > 0 ? n + 1 : -(n - 2);
        press(key, hold, 6 * kMilli);
    };
    if (lo_ == hi_) {
        // Known exactly: single degrees keep it so.
        const int gap = t - lo_;
        if (gap == 0) return done();
        // A long hold is not counted exactly: it must stop short of the run.
        const int to_run = gap > 0 ? r0 - lo_ : lo_ - r1;
        if (to_run > 4) return turn(gap > 0 ? to_run - 3 : 3 - to_run);
        return turn(gap > 0 ? 1 : -1);
    }
    const bool outside = dir > 0 ? hi_ < r0 : lo_ > r1;
    if (outside) {
        const int gap = dir > 0 ? r0 - hi_ : lo_ - r1;
        // Far off: cover most of the way in one hold, then close in by single degrees.
        if (gap > 4) return turn(dir * (gap - 3));
        return turn(dir);
    }
    // Inside the run, or not known to be outside it: back off past its edge.
    const int back = dir > 0 ? hi_ - r0 + 3 : r1 - lo_ + 3;
    turn(-dir * std::min(back, 40));
}

// The gauge's steps follow one another at a steady pace: q steps after its
// start (q counts on across reversals) the bar stands at q in the first
// sweep, 510 - q in the second, q - 510 in the third, and so on.
void Players::gauge_step(const Screen& s) {
    const int len = gauge_length(s);
    if (gauge_seen_.empty() && len == 0) return;  // not begun yet
    if (!gauge_seen_.empty()) {
        // The bar turns at either end, and a frame can span the turn: 241
        // then 252 may be 11 steps up or 14 up and 3 down. Take the reading
        // nearer to the steps a frame holds.
        const bool grows = sweep_ % 2 == 0;
        const double expected = static_cast<double>(now_ - gauge_seen_.back().t) / static_cast<double>(step_time_);
        const int same = grows ? len - last_len_ : last_len_ - len;
        const int turned = grows ? (kGaugeMax - last_len_) + (kGaugeMax - len) : last_len_ + len;
        if (same < 0 || std::abs(turned - expected) < std::abs(same - expected)) ++sweep_;
    }
    last_len_ = len;
    const int q = sweep_ % 2 == 0 ? 510 * (sweep_ / 2) + len : 510 * ((sweep_ + 1) / 2) - len;
    gauge_seen_.push_back({now_, q});
    // Two sightings bound the pace: between them the bar made at least
    // q_j - q_i - 1 and at most q_j - q_i + 1 steps. The pace never changes,
    // so what one turn allows is kept and narrowed by the next.
    double lo = kPaceLo, hi = kPaceHi;
    const Seen& last = gauge_seen_.back();
    for (const Seen& v : gauge_seen_) {
        const int dq = last.q - v.q;
        const auto dt = static_cast<double>(last.t - v.t);
        if (dt <= 0) continue;
        lo = std::max(lo, dt / (dq + 1));
        if (dq > 1) hi = std::min(hi, dt / (dq - 1));
    }
    if (gauge_seen_.size() < 2) return;  // the pace is not known yet
    if (lo <= hi) {
        // What this turn shows, narrowed by what earlier turns showed where
        // the two agree; where they do not, this turn's sightings win.
        const double known_lo = std::max(lo, pace_lo_), known_hi = std::min(hi, pace_hi_);
        if (known_lo <= known_hi) {
            lo = known_lo;
            hi = known_hi;
        }
        pace_lo_ = lo;
        pace_hi_ = hi;
        step_time_ = static_cast<Nanos>((lo + hi) / 2);
    }
    const double T = static_cast<double>(step_time_);
    // Each sighting bounds the moment of step 0; take the middle of what all allow.
    double t0_lo = -1e300, t0_hi = 1e300, mid_sum = 0;
    for (const Seen& v : gauge_seen_) {
        t0_lo = std::max(t0_lo, static_cast<double>(v.t) - (v.q + 1) * T);
        t0_hi = std::min(t0_hi, static_cast<double>(v.t) - v.q * T);
        mid_sum += static_cast<double>(v.t) - (v.q + 0.5) * T;
    }
    const double t0 = t0_lo <= t0_hi ? (t0_lo + t0_hi) / 2 : mid_sum / static_cast<double>(gauge_seen_.size());
    const int p = target_power_;
    for (int k = 0; k < 8; ++k) {
        const bool grows = k % 2 == 0;
        if (!grows && (p > 253 || p < 0)) continue;
        const int qs = grows ? 510 * (k / 2) + p : 510 * ((k + 1) / 2) - 1 - p;
        if (qs < q + 3) continue;
        const double when = t0 + qs * T + static_cast<double>(kGaugeSenseLag) - T / 2 + bias_ns_;
        if (when < static_cast<double>(now_) + 1.5 * kMilli) continue;
        if (when > static_cast<double>(now_ + kFrame) + 1.0 * kMilli) return;  // look again next frame
        const auto ms = static_cast<std::uint64_t>(std::llround(when / static_cast<double>(kMilli)));
        send_at(ms, KeyEvent::down, pc98::key::kp5);
        send_at(ms + 2, KeyEvent::up, pc98::key::kp5);
        busy_until_ = (ms + 3) * kMilli;
        growing_target_ = grows;
        phase_ = Phase::stopping;
        stopped_len_ = -1;
        stable_frames_ = 0;
        return;
    }
}

void Players::end_turn(const Screen& s) {
    if (settings_.seats.level[static_cast<std::size_t>(player_ - 1)] != Level::none && phase_ == Phase::flight &&
        !gauge_seen_.empty()) {
        SeatStats& st = stats_[static_cast<std::size_t>(player_ - 1)];
        const int broken = enemies_before_ - count_enemies(s, player_);
        if (broken > 0) {
            ++st.breaking_shots;
            st.broken += broken;
            if (free_line_) ++st.free_breaks;
        }
    }
    phase_ = Phase::idle;
    gauge_seen_.clear();
}

std::string Players::write_stats() {
    if (settings_.stats_file.empty()) return "";
    std::ostringstream out;
    out << "winner " << winner_ << "\n";
    out << "turns " << match_turns_ << "\n";
    for (int k = 0; k < 4; ++k) {
        const Level l = settings_.seats.level[static_cast<std::size_t>(k)];
        if (l == Level::none) continue;
        const SeatStats& st = stats_[static_cast<std::size_t>(k)];
        out << "player " << k + 1 << " level " << (l == Level::full ? "full" : "random") << " turns " << st.turns
            << " breaking_shots " << st.breaking_shots << " broken " << st.broken << " free_turns " << st.free_turns
            << " free_breaks " << st.free_breaks << " gauge_shots " << st.gauge_shots << " gauge_abs_error "
            << st.gauge_abs_error << "\n";
    }
    const files::Written w = files::write_whole(settings_.stats_file, out.str());
    return w.ok() ? "" : w.reason.empty() ? "cannot be written" : w.reason;
}

}  // namespace

std::unique_ptr<ComputerPlayers> start_computer_players(pc98::Machine& m, const Settings& settings) {
    return std::make_unique<Players>(m, settings);
}

}  // namespace bot
