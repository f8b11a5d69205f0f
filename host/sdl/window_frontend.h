#pragma once
// The window with sound; nullptr when the build has no window support.
#include <memory>

#include "host/run/frontend.h"

namespace host::sdl {

std::unique_ptr<Frontend> make_window_frontend();

}  // namespace host::sdl
