#pragma once
// The host terminal's side of a run: whatever way the program ends, the
// terminal gets its cursor back; SIGINT and SIGTERM end the run at the
// machine's next moment, so that files are closed as on any other ending.
#include <string>

#include "host/run/frontend.h"

namespace host {

void install_stop_signals();
// Throws StopRequest when a signal has asked the run to end.
void check_stop_signal();

// Tells what the console translation has done to the terminal's cursor.
void note_console_output(const std::string& terminal_text);
// Shows the cursor again if the console left it hidden and standard output
// is a terminal.
void restore_terminal();

// Ends the process by the signal, as if it had not been caught.
[[noreturn]] void die_by_signal(int signal);

}  // namespace host
