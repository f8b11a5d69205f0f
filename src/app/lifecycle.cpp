#include "src/app/lifecycle.h"

#include "src/app/hooks.h"
#include "src/app/options.h"
#include "src/board/round.h"
#include "src/gfx/font.h"
#include "src/gfx/palette.h"
#include "src/gfx/planes.h"
#include "src/input/keys.h"
#include "src/match/match_state.h"
#include "src/match/setup.h"
#include "src/match/turns.h"
#include "src/platform/clib.h"
#include "src/platform/delay.h"
#include "src/platform/dos.h"
#include "src/sound/beeper.h"

namespace gloobix {

namespace {

constexpr const char kScreenSetUp[] = "\x1B[2J\x1B[m\x1B[>1h\x1B[>5h";
constexpr const char kScreenRestore[] = "\x1B[2J\x1B[m\x1B[>1l\x1B[>\x1B[>5l";
constexpr const char kLineEnd[] = "\n\r";
constexpr const char kYellow[] = "\x1B[33m";
constexpr const char kNormal[] = "\x1B[m";

// Shift_JIS: "また遊んでね(^^)"
constexpr const char kFarewellFinished[] = "\x82\xDC\x82\xBD\x97\x56\x82\xF1\x82\xC5\x82\xCB(^^)";
// Shift_JIS: "gloob.fnt がないよ(^^;"
constexpr const char kFarewellNoFont[] = "gloob.fnt \x82\xAA\x82\xC8\x82\xA2\x82\xE6(^^;";

constexpr std::uint16_t kPulsePeriodMs = 30;

// The fade comes first, while the hooks still hold; the banner only once
// graphics are off.
void restore_machine() {
    fade_out(palette);
    unhook_all();
    graphics_close();
    beep_default_tone();
}

constexpr const char kCreditLine[] = "Gloobix Ver 1.00  (c) 2026 the Gloobix developers";

void write_exit_banner(const char* farewell) {
    con_puts(kScreenRestore);
    con_puts(kLineEnd);
    con_puts(kYellow);
    con_puts(kCreditLine);
    con_puts(kLineEnd);
    con_puts(kNormal);
    con_puts(kLineEnd);
    con_puts(farewell);
    con_puts(kLineEnd);
}

}  // namespace

void quit_game(const char* message) {
    // A tick still armed runs once more, finds the flag clear and stops, so
    // nothing writes the palette while it fades.
    match.pulse_active = 0;
    platform::delay(kPulsePeriodMs);
    restore_machine();
    write_exit_banner(message);
    platform::dos_exit(1);
}

int main(int argc, char** argv) {
    FontImage font;

    parse_options(argc, argv);
    platform::c_srand(static_cast<unsigned>(platform::c_time() & 0xFFFF));
    con_puts(kScreenSetUp);
    graphics_open();
    clear_hook_flags();
    hook_copy_key(1);
    hook_stop_key(1);
    hook_ctrl_c(1);
    load_round(round_name);
    if (load_font("gloob.fnt", font) == 0) quit_game(kFarewellNoFont);
    select_font(font);
    setup_match();
    play_match();

    restore_machine();
    write_exit_banner(kFarewellFinished);
    return 0;
}

}  // namespace gloobix
