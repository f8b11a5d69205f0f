#include "host/sdl/window_frontend.h"

namespace host::sdl {

// Built when SDL2 is not there: every run must be headless.
std::unique_ptr<Window> make_window(WindowMemory*) { return nullptr; }

}  // namespace host::sdl
