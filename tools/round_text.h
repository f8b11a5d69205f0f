#pragma once
// Rounds as text maps and as the 355-byte files the game reads.
//
// A text map, line by line:
//   ; a comment (only outside the map block), blank lines are ignored
//   colour N blue=B red=R green=G     one per player 1-4, intensities 0-15
//   map                               then exactly 40 rows of 60 cells:
//     '#' wall, '.' open, '1'-'4' the players' start cells (open)
//   end                               closes the map block
// Colour lines may stand before or after the map block, keys in any order.
// '#' draws walls, so comments use ';' and are never mistaken for a row.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace round_text {

constexpr int kColumns = 60;
constexpr int kRows = 40;
constexpr int kPlayers = 4;
constexpr std::size_t kFileSize = 355;
constexpr std::size_t kMagicSize = 15;
constexpr std::size_t kBitmapOffset = kMagicSize;
constexpr std::size_t kRecordsOffset = kBitmapOffset + kRows * 8;
extern const char kMagic[kMagicSize + 1];

struct Colour {
    std::uint8_t blue = 0, red = 0, green = 0;
    bool operator==(const Colour&) const = default;
};

// The round as a person thinks of it: board cells (0-59, 0-39).
struct Round {
    bool wall[kRows][kColumns] = {};
    int start_column[kPlayers] = {};
    int start_row[kPlayers] = {};
    Colour colour[kPlayers];
};

// Where a text map was rejected; line and column count from 1.
struct TextError {
    int line = 0;
    int column = 0;
    std::string message;
};

struct ParseResult {
    std::optional<Round> round;
    TextError error;  // meaningful when round is empty
};

ParseResult parse_text(std::string_view text);
std::string format_text(const Round& round);

std::vector<std::uint8_t> encode(const Round& round);

struct DecodeResult {
    std::optional<Round> round;
    std::string error;               // when round is empty
    std::vector<std::string> notes;  // things accepted but worth saying
};

// Only rounds that a text map can say are accepted, so that decoding and
// encoding again gives the same bytes.
DecodeResult decode(std::span<const std::uint8_t> bytes);

}  // namespace round_text
