/*
 * Keeps the game's fixed pictures as rows of colour digits, converts them through from_picture
 * into four bit planes and gathers the results in one table. The named references are aliases for
 * table entries, chosen by the indices in the header, so table and enum must keep the same order.
 */
#include "src/board/patterns.h"

#include <cstddef>

namespace gloobix {

namespace {

// The patterns are written here as they look: one hexadecimal colour digit
// per pixel, leftmost first, top row first. They are turned into plane
// bytes when the program is built, so the table stays plain data.
constexpr std::uint8_t colour_of(char digit) {
    // Letters must be lowercase: 'c' gives 12, but 'A' would take the digit branch and give 17,
    // which no longer fits four planes.
    return static_cast<std::uint8_t>(digit >= 'a' ? digit - 'a' + 10 : digit - '0');
}

template <std::size_t Rows, std::size_t Chars>
constexpr PlanePattern from_picture(const char (&picture)[Rows][Chars]) {
    // Each row is a string literal, so Chars includes its NUL: [33] means 32 pixels.
    constexpr int width = static_cast<int>(Chars) - 1;
    constexpr int height = static_cast<int>(Rows);
    // Rows must fill whole bytes, and all four planes together must fit the data array; a 32x8
    // picture needs 4 * 32 = 128 bytes. A picture that breaks either rule stops the build.
    static_assert(width % 8 == 0 && width * height / 8 * 4 <= kPatternDataBytes);
    PlanePattern p{static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height), {}};
    constexpr int plane_bytes = width / 8 * height;
    for (int plane = 0; plane < 4; ++plane) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if ((colour_of(picture[y][x]) >> plane & 1) == 0) continue;
                // Planes follow one another, each stored row by row. In a 32x8 picture, plane 3 of
                // pixel x = 9, y = 1 is in byte 3 * 32 + 1 * 4 + 1 = 101, under mask 0x80 >> 1 =
                // 0x40, since the leftmost pixel is the top bit.
                const int at = plane * plane_bytes + y * (width / 8) + x / 8;
                p.data[at] = static_cast<std::uint8_t>(p.data[at] | 0x80 >> (x % 8));
            }
        }
    }
    return p;
}

// clang-format off
constexpr char kBlank32[8][33] = {
    "00000000000000000000000000000000", "00000000000000000000000000000000",
    "00000000000000000000000000000000", "00000000000000000000000000000000",
    "00000000000000000000000000000000", "00000000000000000000000000000000",
    "00000000000000000000000000000000", "00000000000000000000000000000000",
};

// Four copies of the kPlain block side by side, so a plain wall block looks the same as the frame.
// In the game palette 8, 9 and a are light, middle and dark grey, which lights each block from the
// top left.
constexpr char kFrame[8][33] = {
    "88888888888888888888888888888888",
    "8999999a8999999a8999999a8999999a",
    "8999999a8999999a8999999a8999999a",
    "8999999a8999999a8999999a8999999a",
    "8999999a8999999a8999999a8999999a",
    "8999999a8999999a8999999a8999999a",
    "8999999a8999999a8999999a8999999a",
    "8aaaaaaa8aaaaaaa8aaaaaaa8aaaaaaa",
};

constexpr char kBlank8[8][9] = {
    "00000000", "00000000", "00000000", "00000000",
    "00000000", "00000000", "00000000", "00000000",
};

constexpr char kPlain[8][9] = {
    "88888888",
    "8999999a",
    "8999999a",
    "8999999a",
    "8999999a",
    "8999999a",
    "8999999a",
    "8aaaaaaa",
};

constexpr char kInset[8][9] = {
    "88888888",
    "8999999a",
    "89aaaa9a",
    "89a9989a",
    "89a9989a",
    "89a8889a",
    "8999999a",
    "8aaaaaaa",
};

constexpr char kRaised[8][9] = {
    "88888888",
    "8999999a",
    "8988889a",
    "89899a9a",
    "89899a9a",
    "898aaa9a",
    "8999999a",
    "8aaaaaaa",
};

constexpr char kNoDrops[8][17] = {
    "0000000000000000",
    "0ccccccc0ccccccc",
    "0ccccccc0ccccccc",
    "0ccdddcc0ccdddcc",
    "0ccdddcc0ccdddcc",
    "0ccccccc0ccccccc",
    "0ccccccc0ccccccc",
    "0000000ccc000000",
};
// clang-format on

}  // namespace

// The order must match BuiltinPattern: two swapped entries would still build, but each name would
// then show the other's picture.
const PlanePattern builtin_patterns[builtin_pattern_count] = {
    from_picture(kBlank32),  // field_tile
    from_picture(kFrame),    // frame_tile
    from_picture(kBlank8),   // panel_tile
    from_picture(kPlain),    // wall_block_plain
    from_picture(kInset),    // wall_block_inset
    from_picture(kRaised),   // wall_block_raised
    from_picture(kNoDrops),  // no_drops_mark
};

const PlanePattern& field_tile = builtin_patterns[field_tile_index];
const PlanePattern& frame_tile = builtin_patterns[frame_tile_index];
const PlanePattern& panel_tile = builtin_patterns[panel_tile_index];
const PlanePattern& wall_block_plain = builtin_patterns[wall_block_plain_index];
const PlanePattern& wall_block_inset = builtin_patterns[wall_block_inset_index];
const PlanePattern& wall_block_raised = builtin_patterns[wall_block_raised_index];
const PlanePattern& no_drops_mark = builtin_patterns[no_drops_mark_index];

}  // namespace gloobix
