#pragma once
// All state of the one match of a run.
#include <cstdint>

namespace gloobix {

constexpr int kMaxPlayers = 4;
constexpr int kMaxDrops = 16;

struct DropSlot {
    std::int16_t x;
    std::int16_t y;
    std::uint8_t alive;
};

struct PlayerRecord {
    DropSlot drops[kMaxDrops];
    std::int8_t selected;
    std::uint8_t drops_left;
    std::uint8_t colour;
};

struct MatchState {
    std::uint8_t current_player;
    PlayerRecord players[kMaxPlayers];
    std::int16_t shot_angle;
    std::uint8_t step_delay;
    // Read by the pulse handler between any two instructions; one byte,
    // written only whole.
    volatile std::uint8_t pulse_active;
    std::int16_t shot_power;
};

extern MatchState match;

constexpr int kTextBufferSize = 40;
extern char text_buffer[kTextBufferSize];

}  // namespace gloobix
