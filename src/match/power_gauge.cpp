#include "src/match/power_gauge.h"

#include "src/board/board.h"
#include "src/input/keys.h"
#include "src/match/match_state.h"
#include "src/platform/delay.h"

namespace gloobix {

void draw_vline(std::int16_t x, std::int16_t y_top, std::int16_t y_bottom, ColourIndex colour) {
    for (std::int16_t y = y_top; y <= y_bottom; ++y) {
        put_mask(static_cast<std::int16_t>(x >> 3), y, static_cast<std::uint8_t>(0x80 >> (x & 7)), colour);
    }
}

// The bar grows to 255 columns and shrinks back, again and again, until
// keypad 5 is seen; the position after the last move is the shot's power.
void run_power_gauge() {
    std::int8_t direction = 1;
    for (;;) {
        for (int n = 0; n < 255; ++n) {
            draw_vline(static_cast<std::int16_t>(match.shot_power + kGaugeLeftPixel), kGaugeTopPixel, kGaugeBottomPixel,
                       static_cast<ColourIndex>(3 * direction + 3));
            match.shot_power = static_cast<std::int16_t>(match.shot_power + direction);
            platform::delay(1);
            con_flush();
            if (key_sense(kGroupKp5) & kMaskKp5) return;
        }
        direction = static_cast<std::int8_t>(-direction);
        match.shot_power = static_cast<std::int16_t>(match.shot_power + direction);
    }
}

}  // namespace gloobix
