#pragma once
// When to press fire for a power: the gauge's steps follow one another at a
// steady pace that the player does not know but watches. Each frame's
// reading of the bar is a sighting; every pair of sightings bounds the step
// time, and what one turn shows is kept for the next.
#include <cstdint>
#include <optional>
#include <vector>

#include "machine/clock.h"

namespace bot {

class GaugeTimer {
public:
    // A guess at the gauge's step time before it has been watched.
    static constexpr pc98::Nanos kStepGuess = 1040 * pc98::kMicro;
    // What any gauge step could take: its 1 ms wait and a little more.
    static constexpr double kPaceLo = 1000.0 * pc98::kMicro, kPaceHi = 1200.0 * pc98::kMicro;

    struct Press {
        std::uint64_t ms;  // the moment the key goes down
        bool growing;      // the bar is growing at that moment (else shrinking)
    };

    // A new turn: its bar has not been seen.
    void start_turn();
    // The bar's length `len` seen at `now`, one frame (`frame`) before the
    // next look: the press that stops it at `power`, when that falls before
    // the next look.
    std::optional<Press> sight(pc98::Nanos now, pc98::Nanos frame, int len, int power);
    // The bar stopped at `got` where `power` was wanted: learn the lag
    // between the press and the game's sense of it.
    void learn(int got, int power);

    bool watched() const { return !seen_.empty(); }
    pc98::Nanos step_time() const { return step_time_; }
    double bias_ns() const { return bias_ns_; }

private:
    struct Seen {
        pc98::Nanos t;
        int q;  // steps made since the gauge started
    };
    std::vector<Seen> seen_;
    int sweep_ = 0, last_len_ = 0;
    pc98::Nanos step_time_ = kStepGuess;
    double pace_lo_ = kPaceLo, pace_hi_ = kPaceHi;  // what the step time is known to lie within, ns
    double bias_ns_ = 0;
};

}  // namespace bot
