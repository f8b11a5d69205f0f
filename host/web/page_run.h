#pragma once
// The page's run: the same session as the process's, lent the page's own
// files, console text and front end. It knows no browser itself (the front
// end does), so it can be tried natively too.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/web/page_files.h"

namespace host::web {

// The DOS files the game may open (page_files.h), put by the page into each
// module before its one run.
std::shared_ptr<PageFiles>& page_files();
// The console's text of the last run, as the terminal would show it.
std::string& page_console();

// Runs the program with `args` (program name first); returns the status
// the process would end with.
int run_page(std::vector<std::string> args);

}  // namespace host::web
