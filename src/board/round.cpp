#include "src/board/round.h"

#include <cstring>

#include "src/platform/clib.h"

namespace gloobix {

BoardBitmap board_bitmap{};

// The round a match gets when no round file is named or none can be read:
// an empty playfield with the four start cells near its corners.
StartRecord start_records[4] = {
    {6, 6, 15, 0, 10},
    {55, 35, 0, 15, 10},
    {6, 35, 10, 0, 15},
    {55, 6, 15, 15, 3},
};

namespace {

constexpr int kMagicSize = kRoundMagicSize;
static_assert(kMagicSize + sizeof(BoardBitmap) + 4 * 5 == kRoundFileSize);

}  // namespace

std::int16_t load_round(const char* name) {
    platform::CFile* f = platform::c_fopen_read(name);
    if (f == nullptr) return kRoundNotOpened;

    for (int i = 0; i < kMagicSize; ++i) {
        if (platform::c_fgetc(f) != static_cast<unsigned char>(kRoundMagic[i])) {
            platform::c_fclose(f);
            return kRoundBadMagic;
        }
    }

    // The round is read into a copy and put in force only once all of it has
    // arrived: a file cut short after its magic is answered like a wrong
    // magic, and the built-in round stays whole rather than half replaced.
    std::uint8_t body[kRoundFileSize - kMagicSize];
    for (std::uint8_t& b : body) {
        const int c = platform::c_fgetc(f);
        if (c == platform::kEof) {
            platform::c_fclose(f);
            return kRoundBadMagic;
        }
        b = static_cast<std::uint8_t>(c);
    }
    platform::c_fclose(f);

    StartRecord starts[4];
    const std::uint8_t* rec = body + sizeof board_bitmap.rows;
    for (StartRecord& s : starts) {
        // The file counts start cells from the playfield's first cell, the
        // screen from its own; the byte wraps as it always did.
        s.cell_x = static_cast<std::uint8_t>(rec[0] + 1);
        s.cell_y = static_cast<std::uint8_t>(rec[1] + 1);
        s.blue = rec[2];
        s.red = rec[3];
        s.green = rec[4];
        rec += 5;
        // Drops placed off the playfield are never drawn and can never be
        // hit, so the match could not end. The player count is not known
        // here, and a round file is one round whatever the count, so every
        // record is held to the playfield, used or not.
        if (s.cell_x < 1 || s.cell_x > kBoardColumns || s.cell_y < 1 || s.cell_y > kBoardRows) return kRoundBadMagic;
    }

    std::memcpy(board_bitmap.rows, body, sizeof board_bitmap.rows);
    std::memcpy(start_records, starts, sizeof start_records);
    return kRoundLoaded;
}

bool board_wall(const BoardBitmap& bitmap, int c, int r) {
    // Columns 60-63 have bits in the bitmap but no place on the screen.
    if (c < 0 || c >= kBoardColumns || r < 0 || r >= kBoardRows) return false;
    return (bitmap.rows[r][c / 8] >> (7 - c % 8) & 1) != 0;
}

}  // namespace gloobix
