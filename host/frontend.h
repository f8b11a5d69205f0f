#pragma once
// What the program is shown on: nothing (headless) or a window with sound.
// A frontend hooks itself onto the machine's frames and pacing.
#include <memory>
#include <string>

#include "host/options.h"
#include "machine/machine.h"

namespace host {

// The window was closed: the machine is switched off.
struct WindowClosed {
    int status;
};

// The status a run ends with when its window is closed: as for a quit, the
// match was left unfinished. Nothing more happens on the machine: no fade,
// no farewell, as when it is switched off.
constexpr int kWindowClosedStatus = 1;

class Frontend {
public:
    virtual ~Frontend() = default;
    // Returns an empty string, or why it cannot open.
    virtual std::string open(const HostOptions& options) = 0;
    // Hooks onto the machine once it is reset.
    virtual void attach(pc98::Machine& m) = 0;
    virtual void close() = 0;
};

std::unique_ptr<Frontend> make_headless_frontend();
// nullptr when the build has no window support.
std::unique_ptr<Frontend> make_window_frontend();

}  // namespace host
