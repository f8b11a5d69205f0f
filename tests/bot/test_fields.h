#pragma once
// Fields drawn by hand for the computer player's search tests.
#include <string>

#include "bot/flight.h"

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

struct Fixture {
    std::string name;
    Field field;
};

}  // namespace bot::test_fields
