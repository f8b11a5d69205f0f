/*
 * Declares match set-up; setup_match runs the other two itself.
 */
#pragma once

namespace gloobix {

void setup_match();
void place_drops();
void shuffle_drops();

}  // namespace gloobix
