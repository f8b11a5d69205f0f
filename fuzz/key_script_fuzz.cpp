// Key scripts: any text gives events in time order or an error naming a line.
#include <cstdlib>
#include <string>

#include "host/input/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const host::input::KeyScriptResult r = host::input::parse_key_script(text);
    if (!r.error.empty() && r.error.rfind("line ", 0) != 0) std::abort();
    for (std::size_t i = 1; i < r.script.events.size(); ++i) {
        if (r.script.events[i].ms < r.script.events[i - 1].ms) std::abort();
    }
    return 0;
}
