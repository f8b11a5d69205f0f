#include "host/process/terminal.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace host {

namespace {

constexpr char kShowCursor[] = "\x1B[?25h";
constexpr char kHideCursor[] = "\x1B[?25l";

volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_cursor_hidden = 0;

void show_cursor_now() {
    if (g_cursor_hidden && isatty(STDOUT_FILENO)) {
        // Only async-signal-safe calls here; a short write is let go.
        ssize_t n = write(STDOUT_FILENO, kShowCursor, sizeof kShowCursor - 1);
        (void)n;
        g_cursor_hidden = 0;
    }
}

extern "C" void on_stop_signal(int sig) {
    if (g_signal == 0) {
        g_signal = sig;  // the run ends at the machine's next moment
        return;
    }
    // A second signal: the run did not get there, so end now. Nothing is
    // left to close: the recording is written through event by event and
    // the WAV's header follows its data every second, so both are valid
    // files as they stand.
    show_cursor_now();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

void install_stop_signals() {
    g_signal = 0;
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
}

void check_stop_signal() {
    if (g_signal != 0) throw StopRequest{g_signal};
}

namespace {

// A library that ends the process itself (the display's, when its
// connection is lost) still leaves the terminal its cursor.
void restore_terminal_at_exit() { restore_terminal(); }

}  // namespace

void note_console_output(const std::string& text) {
    static const bool at_exit = std::atexit(restore_terminal_at_exit) == 0;
    (void)at_exit;
    const auto hide = text.rfind(kHideCursor);
    const auto show = text.rfind(kShowCursor);
    if (hide == std::string::npos && show == std::string::npos) return;
    if (show == std::string::npos) {
        g_cursor_hidden = 1;
    } else if (hide == std::string::npos) {
        g_cursor_hidden = 0;
    } else {
        g_cursor_hidden = hide > show ? 1 : 0;
    }
}

void restore_terminal() {
    std::fflush(stdout);
    show_cursor_now();
}

void die_by_signal(int sig) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    std::_Exit(128 + sig);
}

}  // namespace host
