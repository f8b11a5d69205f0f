#pragma once
// No window and no sound device: the machine runs as fast as the host can.
#include <functional>
#include <memory>

#include "host/run/frontend.h"

namespace host::headless {

// `poll_stop` is called as virtual time passes; it throws StopRequest when
// the run is to end (a process's signals, say).
std::unique_ptr<Frontend> make_headless_frontend(std::function<void()> poll_stop);

}  // namespace host::headless
