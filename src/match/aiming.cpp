/*
 * Lets the current player choose a drop and an angle, and returns when the shot is fired or the
 * game is quit. The outer loop draws the highlight and the aiming marker; the inner loop polls
 * held keys until something changes. Each change first puts back the pixel under the marker, then
 * alters the selection or angle, and the outer loop draws afresh. The choice is left in the
 * player's selected drop and match.shot_angle, where fly_drop picks it up.
 */
#include "src/match/aiming.h"

#include "src/app/options.h"
#include "src/gfx/palette.h"
#include "src/gfx/planes.h"
#include "src/input/keys.h"
#include "src/input/quit_prompt.h"
#include "src/match/angle_tables.h"
#include "src/match/match_state.h"
#include "src/platform/bios.h"
#include "src/platform/delay.h"

namespace gloobix {

namespace {

constexpr ColourIndex kMarkerColour = 5;
constexpr std::uint16_t kPulseTicks = 3;  // 30 ms

// Walks backwards with wrap-around. It ends only if the player has a living drop; with a single
// one it comes round to that same drop.
void step_to_previous_living(PlayerRecord& p) {
    do {
        if (--p.selected < 0) p.selected = static_cast<std::int8_t>(drops_per_player - 1);
    } while (!p.drops[p.selected].alive);
}

void step_to_next_living(PlayerRecord& p) {
    do {
        if (++p.selected >= drops_per_player) p.selected = 0;
    } while (!p.drops[p.selected].alive);
}

// The pulse handler only ever sees a drop already drawn in colour 11 and an
// entry 11 already at full colour: both happen before the timer is armed.
void start_highlight(const PlayerRecord& p) {
    // Set before the timer is armed, so the handler's first tick already finds the pulse active.
    match.pulse_active = 1;
    // Entry 11 starts from the player's own colour in the live table, so the drop keeps its look
    // when it changes index.
    const PaletteEntry full = palette.entries[p.colour];
    wait_vertical_retrace();
    set_palette_entry(full, kHighlightEntry);
    const DropSlot& d = p.drops[p.selected];
    put_pixel(d.x, d.y, kHighlightEntry);
    platform::bios_timer_arm(kPulseTicks, platform::far_address(pulse_tick));
}

}  // namespace

std::int16_t normalise_angle(int angle) {
    // The remainder keeps the sign of a negative angle, so 360 is added: -1 gives 359 and -179
    // gives 181.
    if (angle < 0) return static_cast<std::int16_t>(angle % 360 + 360);
    if (angle > 359) return static_cast<std::int16_t>(angle % 360);
    return static_cast<std::int16_t>(angle);
}

int aim_shot() {
    PlayerRecord& p = match.players[match.current_player];
    int result = 0;
    bool highlight = false;
    con_flush();
    // The drop selected last may have been broken since. The caller must make sure the player has
    // one left, or this search never ends.
    while (!p.drops[p.selected].alive) {
        if (++p.selected >= drops_per_player) p.selected = 0;
    }

    while (result == 0) {
        // Turning the angle leaves the flag set, so the running pulse is not restarted for every
        // degree.
        if (!highlight) {
            highlight = true;
            start_highlight(p);
        }
        bool redraw = false;
        const DropSlot& d = p.drops[p.selected];
        // The marker sits 16 pixels from the drop. Sine and cosine are scaled by 256, so at 90
        // degrees the offset is 256 * 16 >> 8 = 16, subtracted because y grows downwards.
        const auto mx = static_cast<std::int16_t>(d.x + ((cos_deg(match.shot_angle) * 16) >> 8));
        const auto my = static_cast<std::int16_t>(d.y - ((sin_deg(match.shot_angle) * 16) >> 8));
        // Read before the marker is drawn, so that board, wall or drop pixels beneath it can be
        // put back.
        const ColourIndex saved = get_pixel(mx, my);
        put_pixel(mx, my, kMarkerColour);

        while (!redraw) {
            con_flush();
            const std::uint8_t k8 = key_sense(8);
            const std::uint8_t k9 = key_sense(9);
            platform::delay(5);

            if ((k8 & kMaskKp8) || (k9 & kMaskKp2)) {
                // The drop is redrawn and the marker restored before the pulse
                // is told to stop; its pending tick then writes entry 11 once more.
                put_pixel(mx, my, saved);
                put_pixel(d.x, d.y, p.colour);
                match.pulse_active = 0;
                highlight = false;
                redraw = true;
                if (k8 & kMaskKp8) {
                    // Here d still refers to the old drop, so its redraw above must come before
                    // the selection moves.
                    step_to_previous_living(p);
                } else {
                    step_to_next_living(p);
                }
                platform::delay(50);
            } else if (k8 & kMaskKp4) {
                put_pixel(mx, my, saved);
                redraw = true;
                match.shot_angle = normalise_angle(match.shot_angle + 1);
            } else if (k9 & kMaskKp6) {
                put_pixel(mx, my, saved);
                redraw = true;
                match.shot_angle = normalise_angle(match.shot_angle - 1);
            } else if (k8 & kMaskKp5) {
                put_pixel(mx, my, saved);
                put_pixel(d.x, d.y, p.colour);
                match.pulse_active = 0;
                result = kAimFire;
                redraw = true;
                platform::delay(150);
            } else if (k9 & kMaskKp0) {
                // Going on leaves redraw false: marker and pulse stay as they are and polling
                // continues.
                if (confirm_quit() == kQuitAnswerQuit) {
                    result = kAimQuit;
                    redraw = true;
                }
            }
        }
    }
    return result;
}

}  // namespace gloobix
