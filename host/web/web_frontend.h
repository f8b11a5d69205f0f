#pragma once
// The web page's front end: the machine runs in slices, each up to the
// moment the page's animation frame stands for, and gives the browser its
// turn between them, so the page never blocks. A hidden tab gets no
// animation frames, so its machine waits; on its return the clocks are tied
// anew rather than the missed time rushed through. Headless (for tests and
// figures) the slices follow each other as fast as the browser lets them.
#include <memory>

#include "host/run/frontend.h"

namespace host::web {

std::unique_ptr<Frontend> make_web_frontend();

}  // namespace host::web
