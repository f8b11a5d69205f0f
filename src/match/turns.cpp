/*
 * Runs the turns until one player has drops left, then shows the winner. A turn passes through
 * shared match state: aim_shot sets drop and angle, run_power_gauge sets the power, and fly_drop
 * uses all three and updates the drop counts. Those counts decide both who gets a turn and when
 * the match ends.
 */
#include "src/match/turns.h"

#include <cstdio>

#include "src/app/lifecycle.h"
#include "src/app/options.h"
#include "src/board/board.h"
#include "src/board/patterns.h"
#include "src/gfx/font.h"
#include "src/gfx/patterns.h"
#include "src/input/keys.h"
#include "src/match/aiming.h"
#include "src/match/flight.h"
#include "src/match/match_state.h"
#include "src/match/power_gauge.h"
#include "src/sound/beeper.h"

namespace gloobix {

namespace {

// Shift_JIS: "でわでわお幸せに(^^)\n"; the line feed is the turn cycle's own.
constexpr const char kFarewellWhileAiming[] = "\x82\xC5\x82\xED\x82\xC5\x82\xED\x82\xA8\x8D\x4B\x82\xB9\x82\xC9(^^)\n";

// The only player left with drops, or 0 while two or more have some.
std::uint8_t sole_survivor() {
    int living = 0;
    std::uint8_t who = 0;
    for (int p = 0; p < player_count; ++p) {
        if (match.players[p].drops_left != 0) {
            ++living;
            who = static_cast<std::uint8_t>(p + 1);
        }
    }
    // The winner is numbered from 1, which leaves 0 free to mean that there is no winner yet.
    return living == 1 ? who : 0;
}

}  // namespace

std::int16_t show_winner(std::uint8_t winner) {
    for (int row = kStatusBoxFirstRow; row <= kStatusBoxLastRow; ++row) {
        // Columns advance by 4 because put_pattern32 writes four-byte units: 1, 5, ... 57 makes 15
        // tiles a row.
        for (int col = 1; col <= 57; col += 4) {
            put_pattern32(static_cast<std::int16_t>(col), static_cast<std::int16_t>(row), frame_tile);
        }
    }
    std::snprintf(text_buffer, sizeof text_buffer, "  CONGRATULATIONS!  ");
    put_text(21, 44, kWinnerColour, text_buffer, kOpaque);
    std::snprintf(text_buffer, sizeof text_buffer, "      Player-%u won !!!      ", static_cast<unsigned>(winner));
    put_text(17, 46, kWinnerColour, text_buffer, kOpaque);
    // The wait for a key starts after this call.
    play_tune("D2C2F1. F2. F2. D2C2F1. F2. F2. ", 0, 120);
    // No flush first: a key typed during the tune ends the wait at once.
    return con_getch_raw();
}

std::int16_t play_match() {
    for (;;) {
        // The gauge moves on from the power it finds and fly_drop uses power up, so each turn must
        // start at 0. Angle 90 points straight up.
        match.shot_power = 0;
        match.shot_angle = 90;
        PlayerRecord& player = match.players[match.current_player];
        // A player without drops is passed over; aim_shot would search for a living drop for ever.
        if (player.drops_left != 0) {
            const auto marker_row = static_cast<std::int16_t>(kPlayerLineRowBase + 3 * match.current_player);
            put_char(kTurnMarkerColumn, marker_row, kTurnMarkerColour, kTurnMarkerChar, kOpaque);
            if (aim_shot() == kAimQuit) quit_game(kFarewellWhileAiming);
            // Clears the message line before the flight, which may write a broken-drop message
            // there that then stays into the next turn.
            put_text(kMessageColumn, kMessageRow, 0, blank_line, kOpaque);
            run_power_gauge();
            fly_drop();
            put_text(kGaugeClearColumn, kGaugeRow, 0, blank_line, kOpaque);
            put_char(kTurnMarkerColumn, marker_row, kTurnMarkerColour, kBlankChar, kOpaque);
        }
        // Tested after the flight and before the turn moves on, so a winning shot ends the match
        // at once.
        if (const std::uint8_t winner = sole_survivor()) return show_winner(winner);
        match.current_player = static_cast<std::uint8_t>(match.current_player + 1);
        // The index wraps at the number of players in this match, not at the size of the array.
        if (match.current_player >= player_count) match.current_player = 0;
    }
}

}  // namespace gloobix
