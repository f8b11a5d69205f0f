#pragma once
// The round: wall bitmap and the players' start cells and colours.
#include <cstdint>

namespace gloobix {

constexpr int kBoardColumns = 60;
constexpr int kBoardRows = 40;
constexpr int kBitmapRowBytes = 8;

struct StartRecord {
    std::uint8_t cell_x;  // screen byte column of the start cell
    std::uint8_t cell_y;  // screen cell row of the start cell
    std::uint8_t blue;
    std::uint8_t red;
    std::uint8_t green;
};

struct BoardBitmap {
    std::uint8_t rows[kBoardRows][kBitmapRowBytes];
};

extern BoardBitmap board_bitmap;
extern StartRecord start_records[4];

constexpr std::int16_t kRoundLoaded = 0;
constexpr std::int16_t kRoundNotOpened = 1;
constexpr std::int16_t kRoundBadMagic = 2;  // also a file cut short or a start cell off the playfield
constexpr int kRoundFileSize = 355;
// A round file starts with these bytes (the NUL is not part of it).
constexpr char kRoundMagic[] = "GLOOBROUNDDATA\x1A";
constexpr int kRoundMagicSize = 15;
static_assert(sizeof(kRoundMagic) == kRoundMagicSize + 1);

std::int16_t load_round(const char* name);

// Whether board cell (c, r) is a wall in the bitmap.
bool board_wall(const BoardBitmap& bitmap, int c, int r);

}  // namespace gloobix
