/*
 * Declares the blocking quit prompt and its two possible answers.
 */
#pragma once

namespace gloobix {

// Quitting is 0, so compare the result with these constants instead of testing it for truth.
constexpr int kQuitAnswerQuit = 0;
constexpr int kQuitAnswerGoOn = 1;

int confirm_quit();

}  // namespace gloobix
