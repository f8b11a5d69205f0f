#pragma once
// The web page's front end: the machine runs in slices, each up to the
// moment the page's animation frame stands for, and gives the browser its
// turn between them, so the page never blocks. A hidden tab gets no
// animation frames, so its machine waits; on its return the clocks are tied
// anew rather than the missed time rushed through. Headless (for tests and
// figures) the slices follow each other as fast as the browser lets them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/run/frontend.h"

namespace host::web {

// `covered_ms` (may be unset) says how far a shared match's log reaches: a
// paced machine far behind it (a page that joined late) runs unpaced and
// silent until it is near, then ties the clocks anew.
std::unique_ptr<Frontend> make_web_frontend(std::function<std::uint64_t()> covered_ms = {});

// Who the run's shared match has connected and their round trips, as its
// room was last shown to the page's front end ("you 3 ms, the host 12 ms");
// empty before that, and from the start of each run.
const std::string& shown_peers();

}  // namespace host::web
