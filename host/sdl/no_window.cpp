#include "host/sdl/window_frontend.h"

namespace host::sdl {

// Built when SDL2 is not there: every run must be headless.
std::unique_ptr<Frontend> make_window_frontend() { return nullptr; }

}  // namespace host::sdl
