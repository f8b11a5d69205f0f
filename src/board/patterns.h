/*
 * Lets drawing code reach a built-in pattern either by its index in one table or by a named
 * reference to the same entry.
 */
#pragma once
// The built-in plane patterns: tiles, wall blocks and the no-drops mark.
#include "src/gfx/patterns.h"

namespace gloobix {

enum BuiltinPattern {
    field_tile_index,
    frame_tile_index,
    panel_tile_index,
    wall_block_plain_index,
    wall_block_inset_index,
    wall_block_raised_index,
    no_drops_mark_index,
    // Must stay last: its value, now 7, is the size of the table.
    builtin_pattern_count
};

extern const PlanePattern builtin_patterns[builtin_pattern_count];

extern const PlanePattern& field_tile;
extern const PlanePattern& frame_tile;
extern const PlanePattern& panel_tile;
extern const PlanePattern& wall_block_plain;
extern const PlanePattern& wall_block_inset;
extern const PlanePattern& wall_block_raised;
extern const PlanePattern& no_drops_mark;

}  // namespace gloobix
