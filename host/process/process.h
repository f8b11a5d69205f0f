#pragma once
// The program as a POSIX process: the command line, standard output, the
// terminal, signals and the exit status, around one session.

namespace host {

int run(int argc, char** argv);

}  // namespace host
