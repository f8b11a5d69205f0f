#pragma once
// No window and no sound device: the machine runs as fast as the host can.
#include <memory>

#include "host/run/frontend.h"

namespace host::headless {

// The run's stop check, when it lends one, is called as virtual time passes.
std::unique_ptr<Frontend> make_headless_frontend();

}  // namespace host::headless
