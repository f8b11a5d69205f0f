/*
 * Sets up the global match state and screen that tests of the match rules start from. fresh_match
 * has to come first: it resets the machine, chooses the palette mode, zeroes the match, selects
 * the test font and draws the frame. wall_block and place_drop then add to what it left, and
 * place_drop draws in the colour that fresh_match gave the player.
 */
#include "tests/support/match_fixture.h"

#include <cstring>

#include "machine/machine.h"
#include "src/app/options.h"
#include "src/gfx/font.h"
#include "src/gfx/planes.h"
#include "src/match/match_state.h"
#include "tests/support/fresh_machine.h"

namespace testing_support {

namespace {
gloobix::FontImage cell_font;
}

void fresh_match(int players, int drops) {
    fresh_machine();
    choose_16_colours();
    std::memset(&gloobix::match, 0, sizeof gloobix::match);
    gloobix::player_count = static_cast<std::uint8_t>(players);
    gloobix::drops_per_player = static_cast<std::uint8_t>(drops);
    std::memset(&cell_font, 0, sizeof cell_font);
    // Every glyph but the blank is a solid cell, so text shows as filled cells.
    cell_font.bytes[0] = 8;
    // Two size bytes precede the glyphs, eight bytes each: 'A' (65) starts at 2 + 8 * 65 = 522.
    cell_font.bytes[1] = 8;
    for (int c = 0; c < 256; ++c) {
        if (c != ' ') std::memset(cell_font.bytes + 2 + 8 * c, 0xFF, 8);
    }
    gloobix::select_font(cell_font);
    for (int p = 0; p < players; ++p) gloobix::match.players[p].colour = static_cast<std::uint8_t>(p + 1);
    // Colour 8 is plane 3 alone: the frame is every byte outside the playfield.
    auto& plane3 = pc98::machine().gvram.plane(0, 3);
    for (int y = 0; y < 400; ++y) {
        for (int col = 0; col < 80; ++col) {
            const bool playfield = col >= 1 && col <= 60 && y >= 8 && y <= 327;
            if (!playfield) plane3[static_cast<std::size_t>(y * 80 + col)] = 0xFF;
        }
    }
}

void wall_block(int x, int y) {
    for (int dy = 0; dy < 8; ++dy) {
        for (int dx = 0; dx < 8; ++dx) {
            gloobix::put_pixel(static_cast<std::int16_t>(x + dx), static_cast<std::int16_t>(y + dy), 9);
        }
    }
}

void place_drop(int p, int j, int x, int y) {
    gloobix::PlayerRecord& player = gloobix::match.players[p];
    player.drops[j] = gloobix::DropSlot{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 1};
    // Every call counts, so placing the same slot twice raises drops_left by two.
    ++player.drops_left;
    gloobix::put_pixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), player.colour);
}

}  // namespace testing_support
