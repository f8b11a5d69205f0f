#pragma once
// A person's kind of error, for the levels a person can beat: the aim a few
// degrees off what was meant, the gauge stopped a few steps early or late,
// and more time taken to think. Each turn draws one slip from the seat's own
// generator, so a match stays a pure function of the run's seed and the
// other seats draw exactly what they would without it.
#include <cstdint>

#include "bot/generator.h"
#include "bot/seats.h"
#include "machine/clock.h"

namespace bot {

// The most a level's slips can be, either way. Full and random make none.
struct SlipBounds {
    int aim_degrees = 0;  // the aim set off the planned angle by up to this
    int gauge_steps = 0;  // the bar stopped up to this many steps (about 1 ms each) early or late
    int think_ms = 0;     // thinking takes up to this much longer than full's 200-500 ms
};

SlipBounds slip_bounds(Level l);

struct Slip {
    int aim = 0;    // degrees, > 0 anticlockwise
    int gauge = 0;  // steps, > 0 late
    pc98::Nanos think = 0;
};

// One turn's slip, within the level's bounds: small slips are likelier than
// large ones, as with a hand.
Slip draw_slip(Level l, XorShift& rng);

// The power the bar stops at when a press meant for `power` comes `late`
// steps late (early when < 0): past either end the bar has turned back.
int slipped_power(int power, int late);

// The seat's own generator for its slips, from the run's seed.
XorShift slip_generator(std::uint16_t seed, int player);

}  // namespace bot
