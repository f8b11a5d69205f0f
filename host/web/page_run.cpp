#include "host/web/page_run.h"

#include <iostream>
#include <utility>

#include "host/run/session.h"
#include "host/web/web_frontend.h"

namespace host::web {

std::shared_ptr<PageFiles>& page_files() {
    static auto store = std::make_shared<PageFiles>([](const std::string& line) { std::cerr << line << "\n"; });
    return store;
}

std::string& page_console() {
    static std::string text;
    return text;
}

int run_page(std::vector<std::string> args, const PageNet& net) {
    page_console().clear();
    Lent lent;
    lent.console = [](std::string_view text) { page_console().append(text); };
    // The page has no GIF library and no signals; its lines go to the
    // page's error stream.
    lent.files = [] { return LentFiles{page_files(), nullptr}; };
    lent.frontend = [&net](const HostOptions&) { return make_web_frontend(net.covered_ms); };
    lent.shared_match = net.shared_match;
    return run_session(std::move(args), lent).status;
}

}  // namespace host::web
