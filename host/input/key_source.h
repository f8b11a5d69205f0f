#pragma once
// Whatever presses the machine's keys: the person at a window or a page, a
// key script, the computer players, a player at another machine. The run
// attaches each source to its own key feed once the machine is reset; from
// then on every key the source makes goes through that feed, so that a
// recording holds them all.
#include <cstdint>
#include <functional>
#include <string>

#include "machine/machine.h"

namespace host::input {

class KeyFeed;

// What a source is lent when the run starts.
struct SourceHookup {
    pc98::Machine& machine;
    KeyFeed& feed;
    std::uint16_t seed = 0;  // the run's seed, when the run fixed one
    // The run's stop check, for long work between the machine's moments: it
    // ends the run by throwing, as the front end's pacing does.
    std::function<void()> poll_stop;
};

class KeySource {
public:
    virtual ~KeySource() = default;
    // Hooks the source on; it may schedule keys and watch the machine's frames.
    virtual void attach(const SourceHookup& run) = 0;
    // Once the run is over: writes what the source keeps (figures, say);
    // empty, or the line naming the output that could not be written.
    virtual std::string finish() { return ""; }
};

}  // namespace host::input
