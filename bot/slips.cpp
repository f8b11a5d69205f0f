/*
 * Draws a turn's random errors within bounds set by level, and works out where a mistimed press
 * leaves the gauge.
 */
#include "bot/slips.h"

namespace bot {

namespace {
// Two even draws added: a triangle over [-most, most], peaked at none.
int hand(int most, XorShift& rng) { return most == 0 ? 0 : rng.below(most + 1) + rng.below(most + 1) - most; }
}  // namespace

SlipBounds slip_bounds(Level l) {
    switch (l) {
        case Level::normal: return {2, 6, 400};
        case Level::easy: return {8, 24, 1200};
        case Level::full:
        case Level::random:
        case Level::none: break;
    }
    return {};
}

Slip draw_slip(Level l, XorShift& rng) {
    const SlipBounds b = slip_bounds(l);
    Slip s;
    if (b.aim_degrees == 0 && b.gauge_steps == 0 && b.think_ms == 0) return s;  // nothing drawn
    // The order of the draws is part of the result: swapping them changes what a given seed plays.
    s.aim = hand(b.aim_degrees, rng);
    s.gauge = hand(b.gauge_steps, rng);
    s.think = static_cast<pc98::Nanos>(rng.below(b.think_ms + 1)) * pc98::kMilli;
    return s;
}

int slipped_power(int power, int late) {
    int p = power + late;
    // Folds back at the top: 250 pressed 12 late gives 262, then 510 - 262 = 248.
    if (p > 255) p = 510 - p;
    return p < 1 ? 1 : p;
}

XorShift slip_generator(std::uint16_t seed, int player) {
    // Both multipliers are odd, so with one seed different players get different starting numbers.
    return XorShift(0xBB67AE85u ^ (std::uint32_t{seed} * 2246822519u) ^
                    (static_cast<std::uint32_t>(player) * 0x9E3779B9u));
}

}  // namespace bot
