// Key sources attached by the session: each run has its own key feed, and a
// source added from outside presses keys and reports its outputs as the
// options' own sources do.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/headless/headless_frontend.h"
#include "host/input/key_feed.h"
#include "host/input/key_source.h"
#include "host/run/session.h"
#include "tests/support/host_process.h"

namespace {

std::shared_ptr<pc98::MemoryFileStore> font_only() {
    auto files = std::make_shared<pc98::MemoryFileStore>();
    std::ifstream in(GLOOBIX_BUILD_DIR "/gloob.fnt", std::ios::binary);
    files->put("gloob.fnt", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    return files;
}

struct Ended {
    std::vector<std::string> notes;
    bool output_failed = false;
};

Ended run(host::Session& session, const host::HostOptions& o) {
    Ended e;
    session.set_notes([&e](const std::string& line) { e.notes.push_back(line); });
    auto frontend = host::headless::make_headless_frontend();
    EXPECT_EQ(frontend->open(o), "");
    EXPECT_EQ(session.start(*frontend, [](std::string_view) {}, {font_only(), nullptr}), "");
    session.play();
    session.finish();
    e.output_failed = session.output_failed();
    return e;
}

// A run's idle stop counts from its own last key, not from the keys of a
// run before it in the same process.
TEST(KeySources, EachRunCountsFromItsOwnKeys) {
    host::HostOptions o;
    o.headless = true;
    o.seed = 5;
    o.report_time = true;
    {
        host::HostOptions first = o;
        first.until = 1000;
        host::Session earlier(first, {"gloobix"});
        earlier.use_key_script({std::nullopt, {{500000, host::input::KeyEvent::down, pc98::key::kp5}}});
        run(earlier, first);
    }
    host::Session later(o, {"gloobix"});
    const Ended e = run(later, o);
    ASSERT_EQ(e.notes.size(), 2u);
    EXPECT_EQ(e.notes[1], "gloobix: virtual time " + std::to_string(host::kIdleStopMs) + " ms");
}

// Presses keypad 5 at a moment of its own; its outputs fail at the end.
class Peer : public host::input::KeySource {
public:
    void attach(const host::input::SourceHookup& run) override {
        host::input::KeyFeed& feed = run.feed;
        run.machine.clock.schedule(1000 * pc98::kMilli + 3, pc98::EventKind::observer,
                                   [&feed] { feed.send_soon(host::input::KeyEvent::down, pc98::key::kp5); });
    }
    std::string finish() override { return "--peer: the other end went away"; }
};

TEST(KeySources, AnAddedSourcePressesThroughTheRunsFeedAndReportsItsOutputs) {
    testing_support::GameDir dir;
    host::HostOptions o;
    o.headless = true;
    o.seed = 5;
    o.until = 2000;
    o.record = dir.path("rec.txt");
    host::Session session(o, {"gloobix"});
    session.add_key_source(std::make_unique<Peer>());
    const Ended e = run(session, o);
    EXPECT_EQ(dir.read("rec.txt"), "# recorded by gloobix\nseed 5\n1001 down kp5\n");
    EXPECT_TRUE(e.output_failed);
    EXPECT_EQ(e.notes, (std::vector<std::string>{"gloobix: --peer: the other end went away"}));
}

}  // namespace
