#pragma once
// Display timing of the 640 x 400 mode (24.8 kHz monitor): 440 lines of
// 40.28 us, 400 shown and 40 blank. The vertical-blank status bit (port 60h
// bit 5, and the same bit of port A0h) is high for the 40 blank lines, which
// open each frame.
#include <cstdint>

#include "machine/clock.h"

namespace pc98 {

constexpr Nanos kLineTime = 40280;             // 848 dots at 21.0526 MHz
constexpr Nanos kFrameTime = 440 * kLineTime;  // 17.7232 ms, 56.42 Hz
constexpr Nanos kBlankTime = 40 * kLineTime;   // 1.6112 ms

class DisplayStatus {
public:
    void reset();

    static bool in_vertical_blank(Nanos t) { return t % kFrameTime < kBlankTime; }
    // Start of the frame (its blank) at or after t.
    static Nanos next_frame_start(Nanos t) { return (t + kFrameTime - 1) / kFrameTime * kFrameTime; }

    std::uint8_t text_status(Nanos t) const;      // port 60h
    std::uint8_t graphics_status(Nanos t) const;  // port A0h: bit 3 while drawing
    // The first moment after t at which either status may read otherwise:
    // the blank's start or end, or the end of a drawing.
    Nanos next_change(Nanos t) const;

    // The graphics controller reports itself busy until this time; the game
    // never starts a drawing of its own, so only tests set it.
    void set_busy_until(Nanos t) { busy_until_ = t; }

    // BIOS graphics state (INT 18h AH=42h, 40h, 41h).
    std::uint8_t graphics_mode = 0;
    bool graphics_mode_set = false;
    bool graphics_shown = false;

private:
    Nanos busy_until_ = 0;
};

}  // namespace pc98
