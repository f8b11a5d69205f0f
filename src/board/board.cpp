/*
 * Paints the whole match screen in layers, each one over the last: frame, open regions, texts,
 * player lines and finally the round's wall blocks. It reads the player count, the players'
 * records and the board bitmap, so these must be in place before the call, and without a selected
 * font no text appears. Player lines are built in the shared text_buffer, which loses what it
 * held.
 */
#include "src/board/board.h"

#include <cstdio>

#include "src/app/options.h"
#include "src/board/patterns.h"
#include "src/board/round.h"
#include "src/gfx/font.h"
#include "src/gfx/patterns.h"
#include "src/match/match_state.h"
#include "src/platform/clib.h"

namespace gloobix {

const char blank_line[41] = "                                        ";

namespace {

constexpr char kCredit0[] = " Made in 2026  ";
constexpr char kCredit1[] = " 2 to 4 players";
constexpr char kCredit2[] = " Aim, fire and ";
constexpr char kCredit3[] = "  bounce home! ";
// Fifteen characters and the NUL: put_text moves one column per character, so a credit row fills
// the panel's columns 64-78 exactly.
static_assert(sizeof kCredit0 == 16 && sizeof kCredit1 == 16 && sizeof kCredit2 == 16 && sizeof kCredit3 == 16);

constexpr std::uint8_t kOpaqueMode = kOpaque;
constexpr std::uint8_t kColourSampleCode = 16;

constexpr int kFrameLastRow = 49, kFrameLastTileColumn = 76;
constexpr int kPanelFirstColumn = 64, kPanelLastColumn = 78;
constexpr int kPlayfieldFirstTileColumn = 1, kPlayfieldLastTileColumn = 57;
constexpr int kColourSampleColumn = 75;

void text(int col, int row, const char* s) {
    put_text(static_cast<std::int16_t>(col), static_cast<std::int16_t>(row), kTextColour, s, kOpaqueMode);
}

// Tiles start at columns 1, 5, ... 57 and are four columns wide, so fifteen of them cover columns
// 1-60, the board's full width.
void field_rows(int first, int last) {
    for (int row = first; row <= last; ++row)
        for (int col = kPlayfieldFirstTileColumn; col <= kPlayfieldLastTileColumn; col += 4)
            put_pattern32(static_cast<std::int16_t>(col), static_cast<std::int16_t>(row), field_tile);
}

void panel_rows(int first, int last) {
    for (int row = first; row <= last; ++row)
        for (int col = kPanelFirstColumn; col <= kPanelLastColumn; ++col)
            put_pattern8(static_cast<std::int16_t>(col), static_cast<std::int16_t>(row), panel_tile);
}

}  // namespace

const char* const credit_rows[4] = {kCredit0, kCredit1, kCredit2, kCredit3};

void draw_board() {
    // Everything starts as frame; the open regions are then cut out of it,
    // so whatever is not playfield, status box or panel stays solid wall.
    for (int row = 0; row <= kFrameLastRow; ++row)
        for (int col = 0; col <= kFrameLastTileColumn; col += 4)
            put_pattern32(static_cast<std::int16_t>(col), static_cast<std::int16_t>(row), frame_tile);
    // Rows 0, 41-43 and 49 are left alone and stay frame, as do columns 61-63 and 79.
    field_rows(1, kBoardRows);
    field_rows(kStatusBoxFirstRow, kStatusBoxLastRow);
    panel_rows(1, kBoardRows);
    panel_rows(kStatusBoxFirstRow, kStatusBoxLastRow);

    text(65, 42, "(Wobblecraft)");
    text(64, 6, "    Gloobix    ");
    text(64, 8, "     Ver 1.00  ");
    text(64, 37, credit_rows[0]);
    text(64, 39, credit_rows[1]);
    text(64, 45, credit_rows[2]);
    text(64, 47, credit_rows[3]);
    text(64, 14, " <Drops>       ");
    // Ends in column 15, just before the gauge, whose left pixel 128 is column 16.
    text(1, 45, " Power Gauge : ");

    for (int k = 0; k < player_count && k < kMaxPlayers; ++k) {
        const PlayerRecord& player = match.players[k];
        // The blank between the brackets is character 11, so it falls in column 64 + 11 = 75,
        // where the colour sample goes. The sample is drawn after the text, which would otherwise
        // overwrite it.
        std::snprintf(text_buffer, sizeof text_buffer, "  Player-%u( )  ", static_cast<unsigned>(k + 1));
        text(kPanelFirstColumn, kPlayerLineRowBase + 3 * k, text_buffer);
        // The number starts at column 75 too, which is kCountColumn; two digits are enough for the
        // limit of 16 drops.
        std::snprintf(text_buffer, sizeof text_buffer, "      Left:%2u ", static_cast<unsigned>(player.drops_left));
        text(kPanelFirstColumn, kCountLineRowBase + 3 * k, text_buffer);
        put_char(kColourSampleColumn, static_cast<std::int16_t>(kPlayerLineRowBase + 3 * k), player.colour,
                 kColourSampleCode, kOpaqueMode);
    }

    // One draw per wall block and none for open cells: the shuffle that
    // follows takes its numbers from where this leaves the generator.
    static const PlanePattern* const blocks[3] = {&wall_block_plain, &wall_block_inset, &wall_block_raised};
    for (int r = 0; r < kBoardRows; ++r) {
        for (int c = 0; c < kBoardColumns; ++c) {
            if (!board_wall(board_bitmap, c, r)) continue;
            // Board cells count from 0 but the frame takes the first row and column, so cell (0,
            // 0) is drawn at (1, 1).
            put_pattern8(static_cast<std::int16_t>(c + 1), static_cast<std::int16_t>(r + 1),
                         *blocks[platform::c_rand() % 3]);
        }
    }
}

}  // namespace gloobix
