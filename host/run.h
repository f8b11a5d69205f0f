#pragma once
// The program as a host process: options, the machine, the game, the exit.

namespace host {

int run(int argc, char** argv);

// A headless run stops by itself this long (virtual) after the last key
// event it was given, when nothing else stops it.
constexpr unsigned long long kIdleStopMs = 10ull * 60 * 1000;
// A headless match with computer players that has not ended after this long
// (virtual) is stuck; it is stopped.
constexpr unsigned long long kCpuStopMs = 4ull * 60 * 60 * 1000;

}  // namespace host
