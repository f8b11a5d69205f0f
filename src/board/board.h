#pragma once
// The match screen: frame, playfield, status box and side panel, and the
// places other parts of the game write into.
#include <cstdint>

namespace gloobix {

// Byte column and cell row of the fixed places.
constexpr int kMessageColumn = 2, kMessageRow = 47;
constexpr int kTurnMarkerColumn = 65, kPlayerLineRowBase = 16;  // row 16 + 3k
constexpr int kCountColumn = 75, kCountLineRowBase = 17;        // row 17 + 3k
constexpr int kGaugeClearColumn = 16, kGaugeRow = 45;
constexpr int kGaugeLeftPixel = 128, kGaugeTopPixel = 360, kGaugeBottomPixel = 367;
constexpr int kQuitPromptColumn = 65, kQuitPromptRow = 33;
constexpr int kStatusBoxFirstRow = 44, kStatusBoxLastRow = 48;

constexpr char kTurnMarkerChar = 64;  // '@'
constexpr char kBlankChar = 32;
constexpr std::uint8_t kTextColour = 7;
constexpr std::uint8_t kTurnMarkerColour = 14;
constexpr std::uint8_t kWinnerColour = 15;

// 40 blanks: clears the message and gauge rows.
extern const char blank_line[41];

extern const char* const credit_rows[4];

void draw_board();

}  // namespace gloobix
