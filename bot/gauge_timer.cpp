#include "bot/gauge_timer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "bot/screen_layout.h"

namespace bot {

namespace {
using pc98::kMilli;
using pc98::Nanos;
// From drawing a gauge column to sensing the key: the 1 ms wait and the flush.
constexpr Nanos kSenseLag = 1030 * pc98::kMicro;
}  // namespace

void GaugeTimer::start_turn() {
    seen_.clear();
    sweep_ = 0;
    last_len_ = 0;
}

void GaugeTimer::learn(int got, int power) {
    bias_ns_ -= 0.25 * (got - power) * static_cast<double>(step_time_);
    bias_ns_ = std::clamp(bias_ns_, -3.0 * kMilli, 3.0 * kMilli);
}

// q steps after its start (q counts on across reversals) the bar stands at q
// in the first sweep, 510 - q in the second, q - 510 in the third, and so on.
std::optional<GaugeTimer::Press> GaugeTimer::sight(Nanos now, Nanos frame, int len, int power) {
    if (seen_.empty() && len == 0) return std::nullopt;  // not begun yet
    if (!seen_.empty()) {
        // The bar turns at either end, and a frame can span the turn: 241
        // then 252 may be 11 steps up or 14 up and 3 down. Take the reading
        // nearer to the steps a frame holds.
        const bool grows = sweep_ % 2 == 0;
        const double expected = static_cast<double>(now - seen_.back().t) / static_cast<double>(step_time_);
        const int same = grows ? len - last_len_ : last_len_ - len;
        const int turned = grows ? (kGaugeMax - last_len_) + (kGaugeMax - len) : last_len_ + len;
        if (same < 0 || std::abs(turned - expected) < std::abs(same - expected)) ++sweep_;
    }
    last_len_ = len;
    const int q = sweep_ % 2 == 0 ? 510 * (sweep_ / 2) + len : 510 * ((sweep_ + 1) / 2) - len;
    seen_.push_back({now, q});
    // Two sightings bound the pace: between them the bar made at least
    // q_j - q_i - 1 and at most q_j - q_i + 1 steps. The pace never changes,
    // so what one turn allows is kept and narrowed by the next.
    double lo = kPaceLo, hi = kPaceHi;
    const Seen& last = seen_.back();
    for (const Seen& v : seen_) {
        const int dq = last.q - v.q;
        const auto dt = static_cast<double>(last.t - v.t);
        if (dt <= 0) continue;
        lo = std::max(lo, dt / (dq + 1));
        if (dq > 1) hi = std::min(hi, dt / (dq - 1));
    }
    if (seen_.size() < 2) return std::nullopt;  // the pace is not known yet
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
    for (const Seen& v : seen_) {
        t0_lo = std::max(t0_lo, static_cast<double>(v.t) - (v.q + 1) * T);
        t0_hi = std::min(t0_hi, static_cast<double>(v.t) - v.q * T);
        mid_sum += static_cast<double>(v.t) - (v.q + 0.5) * T;
    }
    const double t0 = t0_lo <= t0_hi ? (t0_lo + t0_hi) / 2 : mid_sum / static_cast<double>(seen_.size());
    const int p = power;
    for (int k = 0; k < 8; ++k) {
        const bool grows = k % 2 == 0;
        if (!grows && (p > 253 || p < 0)) continue;
        const int qs = grows ? 510 * (k / 2) + p : 510 * ((k + 1) / 2) - 1 - p;
        if (qs < q + 3) continue;
        const double when = t0 + qs * T + static_cast<double>(kSenseLag) - T / 2 + bias_ns_;
        if (when < static_cast<double>(now) + 1.5 * kMilli) continue;
        if (when > static_cast<double>(now + frame) + 1.0 * kMilli) return std::nullopt;  // look again next frame
        return Press{static_cast<std::uint64_t>(std::llround(when / static_cast<double>(kMilli))), grows};
    }
    return std::nullopt;
}

}  // namespace bot
