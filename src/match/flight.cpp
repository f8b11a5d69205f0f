#include "src/match/flight.h"

#include <cstdio>

#include "src/app/lifecycle.h"
#include "src/app/options.h"
#include "src/board/board.h"
#include "src/board/patterns.h"
#include "src/gfx/font.h"
#include "src/gfx/patterns.h"
#include "src/gfx/planes.h"
#include "src/input/keys.h"
#include "src/input/quit_prompt.h"
#include "src/match/aiming.h"
#include "src/match/angle_tables.h"
#include "src/match/match_state.h"
#include "src/platform/delay.h"
#include "src/sound/beeper.h"

namespace gloobix {

namespace {

// Shift_JIS: "でわでわお幸せに(^^)"
constexpr const char kFarewellInFlight[] = "\x82\xC5\x82\xED\x82\xC5\x82\xED\x82\xA8\x8D\x4B\x82\xB9\x82\xC9(^^)";

bool is_wall(ColourIndex c) { return c >= 8; }
bool is_open(ColourIndex c) { return c <= 4; }

// Every living drop of the enemy on (tx, ty) breaks, each with its message,
// count update and sound.
void break_drops_at(ColourIndex enemy_colour, std::int16_t tx, std::int16_t ty) {
    PlayerRecord& enemy = match.players[enemy_colour - 1];
    for (int j = 0; j < drops_per_player; ++j) {
        DropSlot& slot = enemy.drops[j];
        if (slot.x != tx || slot.y != ty || slot.alive != 1) continue;
        slot.alive = 0;
        --enemy.drops_left;
        std::snprintf(text_buffer, sizeof text_buffer, "Oh, Player-%u's drop has broken !",
                      static_cast<unsigned>(enemy_colour));
        put_text(kMessageColumn, kMessageRow, kTextColour, text_buffer, kOpaque);
        const auto count_row = static_cast<std::int16_t>(3 * enemy_colour + 14);
        if (enemy.drops_left == 0) {
            put_pattern8(kCountColumn, count_row, no_drops_mark);
        } else {
            std::snprintf(text_buffer, sizeof text_buffer, "%2u", static_cast<unsigned>(enemy.drops_left));
            put_text(kCountColumn, count_row, kTextColour, text_buffer, kOpaque);
        }
        play_tune("c1d1", 2, 20);
    }
}

// The new angle when a bounce rule fires, or -1000 when none does. Probes of
// colour 5-7 are neither open nor wall, so no rule takes them.
int bounce_angle(int angle, ColourIndex x_probe, ColourIndex y_probe, ColourIndex target) {
    if (is_wall(x_probe) && is_open(y_probe)) return 180 - angle;
    if (is_open(x_probe) && is_wall(y_probe)) return 360 - angle;
    if (is_wall(x_probe) && is_wall(y_probe)) return angle + 180;
    if (is_open(x_probe) && is_open(y_probe) && is_wall(target)) return angle + 180;
    return -1000;
}

}  // namespace

void fly_drop() {
    PlayerRecord& shooter = match.players[match.current_player];
    DropSlot& drop = shooter.drops[shooter.selected];
    const ColourIndex own = shooter.colour;

    play_tune("c1c2", 2, 10);
    put_pixel(drop.x, drop.y, 0);

    std::int16_t tx = drop.x;
    std::int16_t ty = drop.y;
    bool stepped = false;
    // A drop standing inside a wall and fired along an axis would bounce on
    // the first step of every leg for ever. From an open pixel two such
    // bounces in a row cannot happen (walls come in whole 8 x 8 blocks), so
    // ending the flight there changes no flight that can end by its steps.
    bool last_was_first_step_bounce = false;
    bool stuck = false;

    for (int i = 1; i <= match.shot_power; ++i) {
        const std::int32_t c = cos_deg(match.shot_angle);
        const std::int32_t s = sin_deg(match.shot_angle);
        const std::int32_t before_x = ((i - 1) * c) >> 8;
        const std::int32_t before_y = ((i - 1) * s) >> 8;
        const std::int32_t after_x = (i * c) >> 8;
        const std::int32_t after_y = (i * s) >> 8;
        const auto bx = static_cast<std::int16_t>(drop.x + before_x);
        const auto by = static_cast<std::int16_t>(drop.y - before_y);
        const std::int32_t dx = after_x - before_x;
        const std::int32_t dy = before_y - after_y;
        tx = static_cast<std::int16_t>(bx + dx);
        ty = static_cast<std::int16_t>(by + dy);

        ColourIndex x_probe = get_pixel(tx, by);
        ColourIndex y_probe = get_pixel(bx, ty);
        const ColourIndex target = get_pixel(tx, ty);
        if (dx == 0) x_probe = 0;
        if (dy == 0) y_probe = 0;

        con_flush();
        const bool shown_here = target != own && target <= player_count;
        if (shown_here) put_pixel(tx, ty, own);
        if (shown_here && target >= 1) {
            break_drops_at(target, tx, ty);
        } else {
            platform::delay(match.step_delay);
        }

        const int bounced = bounce_angle(match.shot_angle, x_probe, y_probe, target);
        if (bounced != -1000) {
            drop.x = bx;
            drop.y = by;
            play_tune("c1d1", 1, 10);
            match.shot_angle = normalise_angle(bounced);
            match.shot_power = static_cast<std::int16_t>(match.shot_power - i + 1);
            const bool first_step = i == 1;
            stuck = first_step && last_was_first_step_bounce;
            last_was_first_step_bounce = first_step;
            i = 0;  // the next step is step 1 of the new leg
            stepped = false;
        } else {
            last_was_first_step_bounce = false;
            stepped = true;
        }

        if ((key_sense(kGroupKp0) & kMaskKp0) && confirm_quit() == kQuitAnswerQuit) {
            quit_game(kFarewellInFlight);
        }

        if (shown_here) put_pixel(tx, ty, 0);
        if (stuck) break;
    }

    if (stepped) {
        drop.x = tx;
        drop.y = ty;
    }
    put_pixel(drop.x, drop.y, own);
}

}  // namespace gloobix
