#pragma once
#include <cstdint>

namespace gloobix {

constexpr int kAimFire = 1;
constexpr int kAimQuit = 2;

int aim_shot();

// A value from 0 to 359 stays; others are brought into that range.
std::int16_t normalise_angle(int angle);

}  // namespace gloobix
