#pragma once
// Program entry, the normal end and the quitting end.

namespace gloobix {

// The program's entry, called with the command line as DOS gave it.
int main(int argc, char** argv);

// Restores the machine, prints the exit banner with `message` as the
// farewell and ends the program with status 1.
[[noreturn]] void quit_game(const char* message);

}  // namespace gloobix
