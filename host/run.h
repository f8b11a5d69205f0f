#pragma once
// The program as a host process: options, the machine, the game, the exit.

namespace host {

int run(int argc, char** argv);

// A headless run stops by itself this long (virtual) after the last key
// event it was given, when nothing else stops it.
constexpr unsigned long long kIdleStopMs = 10ull * 60 * 1000;

}  // namespace host
