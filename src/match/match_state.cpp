/*
 * Defines the zeroed match state and the shared message buffer.
 */
#include "src/match/match_state.h"

namespace gloobix {

MatchState match{};
char text_buffer[kTextBufferSize] = {};

}  // namespace gloobix
