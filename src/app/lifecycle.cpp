#include "src/app/lifecycle.h"

#include "src/app/hooks.h"
#include "src/app/options.h"
#include "src/input/keys.h"
#include "src/platform/clib.h"
#include "src/platform/dos.h"

namespace gloobix {

namespace {

constexpr const char kScreenSetUp[] = "\x1B[2J\x1B[m\x1B[>1h\x1B[>5h";
constexpr const char kScreenRestore[] = "\x1B[2J\x1B[m\x1B[>1l\x1B[>\x1B[>5l";
constexpr const char kLineEnd[] = "\n\r";
constexpr const char kYellow[] = "\x1B[33m";
constexpr const char kNormal[] = "\x1B[m";

// Shift_JIS: "また遊んでね(^^)"
constexpr const char kFarewellFinished[] = "\x82\xDC\x82\xBD\x97\x56\x82\xF1\x82\xC5\x82\xCB(^^)";

}  // namespace

const char* const credit_line = "Gloobix Ver 1.00 -- a drop game for two to four players";

void write_exit_banner(const char* farewell) {
    con_puts(kScreenRestore);
    con_puts(kLineEnd);
    con_puts(kYellow);
    con_puts(credit_line);
    con_puts(kLineEnd);
    con_puts(kNormal);
    con_puts(kLineEnd);
    con_puts(farewell);
    con_puts(kLineEnd);
}

// Restoration on the way out, in the order the machine must see it.
static void restore_machine() {
    unhook_all();
}

void quit_game(const char* message) {
    restore_machine();
    write_exit_banner(message);
    platform::dos_exit(1);
}

int main(int argc, char** argv) {
    parse_options(argc, argv);
    platform::c_srand(static_cast<unsigned>(platform::c_time() & 0xFFFF));
    con_puts(kScreenSetUp);
    clear_hook_flags();
    hook_copy_key(1);
    hook_stop_key(1);
    hook_ctrl_c(1);

    restore_machine();
    write_exit_banner(kFarewellFinished);
    return 0;
}

}  // namespace gloobix
