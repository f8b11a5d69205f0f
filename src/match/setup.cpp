/*
 * Prepares a match: player colours, starting drops, the board and an opening shuffle. place_drops
 * only fills the records; shuffle_drops then draws the drops and sends each living one through
 * fly_drop with random power and angle, using the same match fields as a real turn. The shuffle
 * can therefore break drops before the first turn. It ends by resetting the turn state that
 * play_match starts from.
 */
#include "src/match/setup.h"

#include <cstdio>

#include "src/app/options.h"
#include "src/board/board.h"
#include "src/board/round.h"
#include "src/gfx/font.h"
#include "src/gfx/palette.h"
#include "src/gfx/planes.h"
#include "src/match/flight.h"
#include "src/match/match_state.h"
#include "src/platform/clib.h"

namespace gloobix {

void place_drops() {
    for (int p = 0; p < player_count; ++p) {
        PlayerRecord& player = match.players[p];
        const StartRecord& start = start_records[p];
        for (int j = 0; j < drops_per_player; ++j) {
            DropSlot& d = player.drops[j];
            // Drops stand two pixels apart in rows of four inside one 8 x 8 cell. Drop 5 gets
            // offsets (3, 3) and drop 15 gets (7, 7), so 16 drops still fit.
            d.x = static_cast<std::int16_t>(8 * start.cell_x + 2 * (j % 4) + 1);
            d.y = static_cast<std::int16_t>(8 * start.cell_y + 2 * (j / 4) + 1);
            d.alive = 1;
        }
        player.selected = 0;
        player.drops_left = drops_per_player;
        // Colours start at 1 because 0 is background. Flight code turns a hit pixel back into a
        // player index by subtracting 1.
        player.colour = static_cast<std::uint8_t>(p + 1);
    }
}

void shuffle_drops() {
    match.step_delay = 1;
    for (int p = 0; p < player_count; ++p) {
        const PlayerRecord& player = match.players[p];
        // All drops are drawn before any flies, since a flight finds its victims by pixel colour.
        for (int j = 0; j < drops_per_player; ++j) put_pixel(player.drops[j].x, player.drops[j].y, player.colour);
    }
    std::snprintf(text_buffer, sizeof text_buffer, "Shuffling drops ...");
    put_text(kMessageColumn, kMessageRow, kTextColour, text_buffer, kOpaque);

    // Drop 0 of every player flies first, then drop 1 of every player, ...
    for (int j = 0; j < drops_per_player; ++j) {
        for (int k = 0; k < player_count; ++k) {
            PlayerRecord& player = match.players[k];
            if (!player.drops[j].alive) continue;  // broken by an earlier shuffle flight: no draws
            match.current_player = static_cast<std::uint8_t>(k);
            player.selected = static_cast<std::int8_t>(j);
            // Power is drawn before angle; swapping the two changes the outcome for a given random
            // sequence. Power 0 gives no flight steps and the drop stays where it is.
            match.shot_power = static_cast<std::int16_t>(platform::c_rand() % 256);
            match.shot_angle = static_cast<std::int16_t>(platform::c_rand() % 360);
            const auto marker_row = static_cast<std::int16_t>(kPlayerLineRowBase + 3 * k);
            put_char(kTurnMarkerColumn, marker_row, kTurnMarkerColour, kTurnMarkerChar, kOpaque);
            fly_drop();
            put_char(kTurnMarkerColumn, marker_row, kTurnMarkerColour, kBlankChar, kOpaque);
        }
    }

    put_text(kMessageColumn, kMessageRow, 0, blank_line, kOpaque);
    // Drop 0 may already be broken; aim_shot moves on to a living one.
    for (int p = 0; p < player_count; ++p) match.players[p].selected = 0;
    match.current_player = 0;
    match.step_delay = 5;
}

void setup_match() {
    constexpr PaletteEntry black{0, 0, 0};
    // With every entry black the board is drawn unseen, and fade_in then reveals it.
    for (std::uint8_t i = 0; i < 16; ++i) set_palette_entry(black, i);
    for (int p = 0; p < player_count; ++p) {
        const StartRecord& start = start_records[p];
        // Entry p + 1 matches the colour index place_drops gives player p, and start_highlight
        // later reads it from this table.
        palette.entries[p + 1] = PaletteEntry{start.green, start.red, start.blue};
    }
    place_drops();
    draw_board();
    fade_in(palette);
    shuffle_drops();
}

}  // namespace gloobix
