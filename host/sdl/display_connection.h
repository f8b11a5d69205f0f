#pragma once
// The window system's connection, for a wait that wakes when it speaks.
#include <SDL.h>

namespace host::sdl {

// The file descriptor of the X display connection `window` is drawn
// through; -1 on any other window system.
int display_connection(SDL_Window* window);

}  // namespace host::sdl
