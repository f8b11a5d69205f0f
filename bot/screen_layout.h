#pragma once
// Where things stand on the match screen and what their colours mean, as a
// person learns it by looking: the computer player and the soak's checks
// read the picture by these.
namespace bot {

// The playfield's pixel bounds, inclusive.
constexpr int kFieldLeft = 8, kFieldTop = 8, kFieldRight = 487, kFieldBottom = 327;
// Where the power gauge's bar grows from, and its first pixel row.
constexpr int kGaugeX = 128, kGaugeY = 360, kGaugeMax = 255;

namespace colour {
constexpr int marker = 5, gauge = 6, text = 7, wall_first = 8, highlight = 11, turn = 14, winner = 15;
}

}  // namespace bot
