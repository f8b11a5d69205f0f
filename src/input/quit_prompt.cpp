/*
 * Shows the quit question and blocks until one of two held keys answers it: Return quits, keypad 0
 * goes on. Keys are sensed, not read as characters, so typed input is flushed on every pass. The
 * caller acts on the answer; nothing is shut down here.
 */
#include "src/input/quit_prompt.h"

#include "src/gfx/font.h"
#include "src/input/keys.h"
#include "src/platform/delay.h"

namespace gloobix {

namespace {
constexpr std::int16_t kPromptColumn = 65;
constexpr std::int16_t kPromptRow = 33;
constexpr ColourIndex kPromptColour = 7;
constexpr int kAnswerUndecided = 2;
}  // namespace

int confirm_quit() {
    platform::delay(50);
    put_text(kPromptColumn, kPromptRow, kPromptColour, " QUIT? (Y/N) ", kOpaque);
    int answer = kAnswerUndecided;
    while (answer == kAnswerUndecided) {
        con_flush();
        const std::uint8_t group3 = key_sense(kGroupReturn);
        const std::uint8_t group9 = key_sense(kGroupKp0);
        if (group3 & kMaskReturn) answer = kQuitAnswerQuit;
        // Tested second, so that keypad 0 wins when both keys are held.
        if (group9 & kMaskKp0) answer = kQuitAnswerGoOn;
    }
    // The blanks match the prompt's length and overwrite it; what was on the screen beneath is not
    // restored.
    put_text(kPromptColumn, kPromptRow, kPromptColour, "             ", kOpaque);
    platform::delay(50);
    return answer;
}

}  // namespace gloobix
