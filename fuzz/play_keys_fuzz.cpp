// Key scripts played through the whole program, headless, for a few seconds
// of virtual time: no input ends in a crash, an overrun or a hang, and the
// recording of the run reads back as the events the machine was given.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "host/headless/headless_frontend.h"
#include "host/input/key_script.h"
#include "host/run/session.h"
#include "machine/disk.h"

namespace {

const std::string& font() {
    static const std::string bytes = [] {
        std::ifstream in(GLOOBIX_FONT_FILE, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }();
    return bytes;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool same(const host::input::KeyEvent& a, const host::input::KeyEvent& b) {
    return a.ms == b.ms && a.kind == b.kind && a.value == b.value;
}

// Past the shuffle of a 3-player match, into the first turns.
constexpr std::uint64_t kPlayMs = 6000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    host::input::KeyScriptResult parsed = host::input::parse_key_script(text);
    if (!parsed.error.empty()) return 0;
    const host::input::KeyScript script = parsed.script;

    static const std::string record = "/tmp/gloobix-play-keys-fuzz-" + std::to_string(::getpid()) + ".keys";
    host::HostOptions o;
    o.headless = true;
    o.until = kPlayMs;
    o.record = record;
    if (!script.seed) o.seed = 1;  // the same run for the same input
    host::Session session(o, {"gloobix", "/P3", "/D2"});
    session.use_key_script(script);
    auto frontend = host::headless::make_headless_frontend();
    if (!frontend->open(o).empty()) std::abort();
    auto files = std::make_shared<pc98::MemoryFileStore>();
    files->put("gloob.fnt", font());
    if (!session.start(*frontend, [](std::string_view) {}, {files, nullptr}).empty()) std::abort();
    session.play();
    const pc98::Nanos end = pc98::machine().clock.now();
    session.finish();
    if (session.output_failed()) std::abort();

    // What was played is what was recorded: the events due before the end,
    // in order, and nothing else.
    const host::input::KeyScriptResult back = host::input::parse_key_script(read_all(record));
    std::remove(record.c_str());
    if (!back.error.empty() || !back.script.seed) std::abort();
    if (script.seed && *back.script.seed != *script.seed) std::abort();
    if (back.script.events.size() > script.events.size()) std::abort();
    for (std::size_t i = 0; i < back.script.events.size(); ++i) {
        if (!same(back.script.events[i], script.events[i])) std::abort();
    }
    const std::size_t n = back.script.events.size();
    if (n < script.events.size() && script.events[n].ms * pc98::kMilli < end) std::abort();
    return 0;
}
