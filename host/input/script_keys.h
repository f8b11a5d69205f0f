#pragma once
// A key script as a key source: its events at their times, all scheduled
// when the run starts.
#include <utility>

#include "host/input/key_feed.h"
#include "host/input/key_source.h"

namespace host::input {

class ScriptKeys : public KeySource {
public:
    explicit ScriptKeys(KeyScript script) : script_(std::move(script)) {}
    void attach(const SourceHookup& run) override { run.feed.schedule(script_); }

private:
    KeyScript script_;
};

}  // namespace host::input
