#pragma once
// The page's run: the same session as the process's, lent the page's own
// files, console text and front end. It knows no browser itself (the front
// end does), so it can be tried natively too.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/run/session.h"
#include "host/web/page_files.h"

namespace host::web {

// The DOS files the game may open (page_files.h), put by the page into each
// module before its one run.
std::shared_ptr<PageFiles>& page_files();
// The console's text of the last run, as the terminal would show it.
std::string& page_console();

// How the page plays across machines: its shared matches, and how far the
// room's log reaches (0 outside one), so that a follower far behind it runs
// unpaced until it has caught up. Unset: the run cannot.
struct PageNet {
    std::function<std::unique_ptr<SharedMatch>()> shared_match;
    std::function<std::uint64_t()> covered_ms;
};

// Runs the program with `args` (program name first); returns the status
// the process would end with.
int run_page(std::vector<std::string> args, const PageNet& net = {});

}  // namespace host::web
