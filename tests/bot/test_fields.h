#pragma once
// Fields drawn by hand for the computer player's search tests.
#include <string>

#include "bot/flight.h"
#include "bot/generator.h"

namespace bot::test_fields {

// An empty playfield closed by the frame.
inline Field framed() {
    Field f;
    for (int y = 0; y < pc98::kScreenHeight; ++y)
        for (int x = 0; x < pc98::kScreenWidth; ++x)
            if (x < kFieldLeft || x > kFieldRight || y < kFieldTop || y > kFieldBottom) f.set(x, y, 9);
    return f;
}

inline void block(Field& f, int left, int top, int right, int bottom, int c = 8) {
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) f.set(x, y, c);
}

// The frame opened to the screen's edge at the left and the right: flights
// may leave the field there.
inline void open_frame_sides(Field& f) {
    block(f, 0, 100, 7, 107, 0);
    block(f, 488, 300, 639, 307, 0);
}

// `blocks` wall blocks of the three wall colours at random places of the field.
inline void strew_walls(Field& f, XorShift& rng, int blocks) {
    for (int n = 0; n < blocks; ++n) {
        const int bx = 1 + rng.below(60), by = 1 + rng.below(40);
        block(f, bx * 8, by * 8, bx * 8 + 7, by * 8 + 7, 8 + rng.below(3));
    }
}

// A corridor a pixel wide winding row by row from the field's top left
// corner, down to `bottom` (below it the field is open): some 77,000 steps
// long over the whole field.
inline Field winding_corridor(int bottom = kFieldBottom) {
    Field f = framed();
    for (int y = kFieldTop + 1, k = 0; y <= bottom; y += 2, ++k)
        block(f, kFieldLeft + k % 2, y, kFieldRight - (k + 1) % 2, y);
    return f;
}

struct Fixture {
    std::string name;
    Field field;
};

}  // namespace bot::test_fields
