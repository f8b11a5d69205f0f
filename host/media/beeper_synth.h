#pragma once
// The beeper's sound as samples: a square wave of counter clock / divisor,
// gated by port 37h, rendered from the machine's time-stamped beeper changes
// so that the samples depend on virtual time alone. The edges are
// band-limited (polyBLEP) so that high notes do not alias, the gate opens and
// closes over a millisecond so that it does not click, and a gentle DC
// blocker takes out the thump of a wave that starts or stops half-way.
#include <cstdint>
#include <vector>

#include "machine/beeper.h"

namespace host::media {

constexpr int kSampleRate = 48000;

class BeeperSynth {
public:
    BeeperSynth(double counter_clock, std::uint16_t divisor, int sample_rate = kSampleRate);

    // Appends the samples whose moments fall before `until`; the changes
    // must hold every change after the last call's `until` (the one in force
    // then may have been kept or dropped).
    void render(const std::vector<pc98::Beeper::Change>& changes, pc98::Nanos until, std::vector<std::int16_t>& out);

    // Virtual time of the next sample to render.
    pc98::Nanos next_sample_time() const { return sample_time(next_sample_); }
    std::uint64_t samples_rendered() const { return next_sample_; }
    int sample_rate() const { return sample_rate_; }

private:
    pc98::Nanos sample_time(std::uint64_t n) const;
    std::uint64_t first_sample_at(pc98::Nanos t) const;
    void apply(const pc98::Beeper::Change& c);
    double next_value();

    double counter_clock_;
    int sample_rate_;
    std::uint64_t next_sample_ = 0;
    double phase_ = 0.0;      // of the square wave, 0-1, high for the first half
    double increment_ = 0.0;  // phase per sample; 0 when the tone cannot be played
    bool gate_ = false;
    double envelope_ = 0.0;
    double last_in_ = 0.0, last_out_ = 0.0;  // DC blocker
};

// Amplitude of the square wave at full envelope, of full scale.
constexpr double kBeeperLevel = 0.3;

}  // namespace host::media
