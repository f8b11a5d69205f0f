#pragma once
// SDL is loaded only when a window is wanted: the program does not link to
// it, and a headless run never maps it or the libraries it pulls in. Every
// SDL function the window uses is defined here as a stand-in that calls the
// library's own, found by name once it is loaded.
#include <string>

namespace host::sdl {

// Loads SDL if it is not loaded yet; an empty string, or why it cannot be.
std::string load_sdl();

}  // namespace host::sdl
