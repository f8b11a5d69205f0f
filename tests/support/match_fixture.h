#pragma once
// A match screen in miniature for tests of the match rules: the playfield
// closed by wall pixels, optional wall blocks, a blank font, fresh state.
#include <cstdint>

namespace testing_support {

// Fresh machine and match state with the given players and drops, a font
// whose glyphs are solid cells (the blank stays blank), and the frame around the playfield drawn in
// colour 8 (x 8-487, y 8-327 stay open).
void fresh_match(int players, int drops);

// An 8 x 8 wall block in colour 9 with its top-left pixel at (x, y).
void wall_block(int x, int y);

// Puts drop j of player p (0-based) at (x, y), alive and drawn.
void place_drop(int p, int j, int x, int y);

}  // namespace testing_support
