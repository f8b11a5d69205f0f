#include "host/media/beeper_synth.h"

#include <algorithm>
#include <cmath>

namespace host::media {

namespace {

constexpr double kGateSeconds = 0.001;
// A pole at about 5 Hz: the lowest tone the counter makes (37.5 Hz for a
// divisor of 65536) keeps its shape, a half-started wave loses its offset.
constexpr double kDcPoleHz = 5.0;
// Tones this close to half the sample rate cannot be drawn; the beeper's
// highest divisors make sounds far above hearing there, so silence is true.
constexpr double kHighestIncrement = 0.45;

// The correction of a unit step at phase t, spread over one sample each
// side of the edge.
double poly_blep(double t, double dt) {
    if (t < dt) {
        const double x = t / dt;
        return x + x - x * x - 1.0;
    }
    if (t > 1.0 - dt) {
        const double x = (t - 1.0) / dt;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

}  // namespace

BeeperSynth::BeeperSynth(double counter_clock, std::uint16_t divisor, int sample_rate)
    : counter_clock_(counter_clock), sample_rate_(sample_rate) {
    apply(pc98::Beeper::Change{0, divisor, false});
}

pc98::Nanos BeeperSynth::sample_time(std::uint64_t n) const {
    // Exact for any run shorter than a few thousand years of samples.
    return n * 1000000000ull / static_cast<std::uint64_t>(sample_rate_);
}

std::uint64_t BeeperSynth::first_sample_at(pc98::Nanos t) const {
    // The first n with sample_time(n) >= t: n * 1e9 / rate >= t, rounded up.
    const auto rate = static_cast<std::uint64_t>(sample_rate_);
    return (t * rate + 999999999ull) / 1000000000ull;
}

void BeeperSynth::apply(const pc98::Beeper::Change& c) {
    const double counts = c.divisor == 0 ? 65536.0 : c.divisor;
    const double inc = counter_clock_ / counts / sample_rate_;
    increment_ = inc < kHighestIncrement ? inc : 0.0;
    gate_ = c.sounding;
}

double BeeperSynth::next_value() {
    const double env_step = 1.0 / (kGateSeconds * sample_rate_);
    envelope_ = gate_ ? std::min(1.0, envelope_ + env_step) : std::max(0.0, envelope_ - env_step);
    double wave = 0.0;
    if (increment_ > 0.0) {
        const double dt = increment_;
        double half = phase_ + 0.5;
        if (half >= 1.0) half -= 1.0;
        wave = (phase_ < 0.5 ? 1.0 : -1.0) + poly_blep(phase_, dt) - poly_blep(half, dt);
        phase_ += dt;
        if (phase_ >= 1.0) phase_ -= 1.0;
    }
    const double in = envelope_ * kBeeperLevel * wave;
    const double r = 1.0 - 2.0 * 3.14159265358979323846 * kDcPoleHz / sample_rate_;
    double out = in - last_in_ + r * last_out_;
    // Let a silence settle to true zeros instead of an endless tail.
    if (envelope_ == 0.0 && std::fabs(out) < 1e-6) out = 0.0;
    last_in_ = in;
    last_out_ = out;
    return out;
}

void BeeperSynth::render(const std::vector<pc98::Beeper::Change>& changes, pc98::Nanos until,
                         std::vector<std::int16_t>& out) {
    // Each change holds the whole state, so the one in force at the first
    // sample is found again by time whatever the caller has trimmed.
    std::size_t i = 0;
    const pc98::Nanos start = sample_time(next_sample_);
    while (i < changes.size() && changes[i].at <= start) ++i;
    if (i > 0) apply(changes[i - 1]);
    for (pc98::Nanos t = start; t < until; t = sample_time(++next_sample_)) {
        while (i < changes.size() && changes[i].at <= t) apply(changes[i++]);
        if (!gate_ && envelope_ == 0.0 && last_in_ == 0.0 && last_out_ == 0.0) {
            // Closed and settled: next_value() would give zeros up to the next
            // change and only move the wave on, so only the wave is moved.
            const pc98::Nanos limit = i < changes.size() ? std::min(until, changes[i].at) : until;
            const std::uint64_t end = first_sample_at(limit);
            if (end > next_sample_) {
                for (std::uint64_t n = next_sample_; increment_ > 0.0 && n < end; ++n) {
                    phase_ += increment_;
                    if (phase_ >= 1.0) phase_ -= 1.0;
                }
                out.resize(out.size() + static_cast<std::size_t>(end - next_sample_), 0);
                next_sample_ = end - 1;
                continue;
            }
        }
        const double v = std::clamp(next_value() * 32767.0, -32768.0, 32767.0);
        out.push_back(static_cast<std::int16_t>(std::lround(v)));
    }
}

}  // namespace host::media
