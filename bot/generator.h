#pragma once
// A small generator of the players' own, so that the game's sequence is
// never touched.
#include <cstdint>

namespace bot {

struct XorShift {
    std::uint32_t state;
    explicit XorShift(std::uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

}  // namespace bot
